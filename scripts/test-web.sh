#!/usr/bin/env bash
# Builds the web page and drives it in headless chromium (tests/web/test_page.py),
# checking it against the command line, which is built when missing.
# Optional argument: where to save a screenshot of the page (docs/web-page.png).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-web.sh
if [ ! -x build/release/quorvan ]; then
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j"$(nproc)" --target quorvan
fi
# Debian's python, which has Debian's selenium (not a python earlier on PATH).
/usr/bin/python3 tests/web/test_page.py build/web build/release/quorvan "$@"

#!/usr/bin/env bash
# Builds the Python module from the optimised build's CMake target
# (quorvan_python: the engine of that build, with its flags; the package is
# laid out in build/release/python/quorvan) and the command line it is compared
# with, and runs the module's tests with Debian's Python (its numpy, pytest and
# statsmodels). Works unattended (CI=true, no standard input).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUORVAN_PYTHON=ON -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build build/release -j"$(nproc)" --target quorvan quorvan_python

# From build/, with build/release/python on the path, so that the built
# module is imported, not python/quorvan (which has no binary).
# pytest's exit status 5 (no test collected) is a failure too.
status=0
(cd build && PYTHONPATH="$PWD/release/python" QUORVAN_PROGRAM="$PWD/release/quorvan" \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider ../python/tests) || status=$?
if [ "$status" -eq 5 ]; then echo "test-python: no test was collected"; exit 1; fi
# The README's command lines and Python examples, run as written.
PYTHONPATH="$PWD/build/release/python" python3 scripts/check-readme-examples.py README.md build/release \
  --python /usr/bin/python3 || status=1
exit "$status"

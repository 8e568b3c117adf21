#!/usr/bin/env bash
# Builds QUORVAN (installing what the build needs) and starts it; arguments
# are passed on (the first one names the transcript when the typed name is blank).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-dependencies.sh" >&2
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" -j"$(nproc)" --target quorvan >/dev/null
exec "$root/build/release/quorvan" "$@"

#!/usr/bin/env bash
# Builds QUORVAN (installing what the build needs) and starts it; arguments
# are passed on (the first one names the transcript when the typed name is blank).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-dependencies.sh" >&2
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" -j"$(nproc)" --target quorvan >/dev/null
# Say where the program is, and how to call it by its name, before it starts.
echo "quorvan is $root/build/release/quorvan; to call it as quorvan from anywhere:" >&2
echo "  cmake --install $root/build/release --prefix \"\$HOME/.local\"   (puts it in ~/.local/bin)" >&2
exec "$root/build/release/quorvan" "$@"

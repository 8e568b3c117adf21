#!/usr/bin/env bash
# Regenerates the pictures of the README's "Power curves" section (and the
# boundaries of its sequential designs): the
# command line draws each plot as SVG, and rsvg-convert turns it into a PNG
# 800 pixels wide under docs/.
#   scripts/render-examples.sh [QUORVAN]   (default: build/release/quorvan, built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
quorvan=${1:-build/release/quorvan}
if [ ! -x "$quorvan" ]; then
  scripts/install-dependencies.sh
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j"$(nproc)" --target quorvan
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$quorvan" --test anova --groups 4 --f 0.2,0.25,0.4 --power 0.8 --plot "$scratch/target-search.svg" >/dev/null
"$quorvan" --test paired --plot-against effect --effect-range 0.1:1 --size 20,40,80 \
  --plot "$scratch/power-against-effect.svg"
"$quorvan" --test binomial --p0 0.65 --p1 0.8 --alternative greater --sizes 20:120 \
  --plot "$scratch/sawtooth.svg" >/dev/null
"$quorvan" --test sequential --looks 4 --spending ld-obf --futility ld-obf --alternative greater --level 0.025 \
  --design-power 0.9 --plot-against information --plot "$scratch/sequential-boundaries.svg"

mkdir -p docs
for name in target-search power-against-effect sawtooth sequential-boundaries; do
  rsvg-convert --width 800 --output "docs/$name.png" "$scratch/$name.svg"
  echo "docs/$name.png"
done

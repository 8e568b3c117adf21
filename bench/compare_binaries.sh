#!/usr/bin/env bash
# Times the same questions through two QUORVAN binaries, in one run on one
# machine, taken in turn so that both see the same drift of the machine's
# speed: the 1000-row one-way table (the README's table benchmark) and the
# large designs of the README's figures. Prints the best of `runs` elapsed
# times of each, in seconds, and the ratio new/old.
#
#   bench/compare_binaries.sh OLD-BINARY NEW-BINARY [runs]
#
# Build the old binary from an earlier commit, for example:
#   git worktree add /tmp/old REV && cmake -S /tmp/old -B /tmp/old/build -DQUORVAN_TESTS=OFF &&
#   cmake --build /tmp/old/build --target quorvan
set -euo pipefail
cd "$(dirname "$0")/.."
old=$1
new=$2
runs=${3:-5}

launcher_dir=$(mktemp -d)
trap 'rm -rf "$launcher_dir"' EXIT
c++ -O2 -o "$launcher_dir/process_time" bench/tools/process_time.cpp

questions=(
  "1000-row one-way table|--test anova --groups 4 --delta 0.0625 --sizes 2:1001"
  "generic F, df1 = 10^6, power 0.8|--test ftest --df1 1000000 --c1 1 --c0 0 --c 1 --power 0.8"
  "generic F, df1 = 10^7, power 0.8|--test ftest --df1 10000000 --c1 1 --c0 0 --c 1 --power 0.8"
  "paired t-test, level 0.001, sd 0.001, one row|--test paired --difference 1 --sd 0.001 --level 0.001 --sizes 2:2"
  "correlation search, rho 0.01, power 0.9|--test correlation --rho 0.01 --power 0.9"
  "correlation search, rho 0.005, power 0.9|--test correlation --rho 0.005 --power 0.9"
)
printf '%-48s %12s %12s %8s\n' question old new new/old
for entry in "${questions[@]}"; do
  name=${entry%%|*}
  read -r -a arguments <<<"${entry#*|}"
  best_old=inf
  best_new=inf
  for ((i = 0; i < runs; i++)); do
    for which in old new; do
      binary=$old
      [ "$which" = new ] && binary=$new
      seconds=$("$launcher_dir/process_time" 1 "$binary" "${arguments[@]}" | awk '{print $1}')
      if [ "$which" = old ]; then
        best_old=$(awk -v a="$best_old" -v b="$seconds" 'BEGIN { print (b < a ? b : a) }')
      else
        best_new=$(awk -v a="$best_new" -v b="$seconds" 'BEGIN { print (b < a ? b : a) }')
      fi
    done
  done
  printf '%-48s %12s %12s %8.2f\n' "$name" "$best_old" "$best_new" "$(awk -v a="$best_old" -v b="$best_new" 'BEGIN { print b / a }')"
done

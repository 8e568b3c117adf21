#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang++ and libFuzzer (in build/fuzz,
# with AddressSanitizer and UndefinedBehaviorSanitizer) and runs each one for
# the given number of seconds (default 60), as many at a time as there are
# cores.
#
#   scripts/fuzz.sh [seconds-per-target]
#
# The committed seeds in fuzz/corpus/<target>/ are read, never written; the
# inputs a run finds go to build/fuzz/corpus/<target>/ and are kept for the
# next run. A crash, a sanitizer report, a failed check of a target or an
# input that runs past 10 seconds fails the script: the input is saved under
# build/fuzz/artifacts/<target>/ and replayed, so that its report is shown.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
# Absolute paths: the session target changes directory while a session runs,
# and a timeout or crash is reported from inside it.
build="$PWD/build/fuzz"

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVAN_FUZZ=ON -DQUORVAN_TESTS=OFF >/dev/null
# Only the fuzz targets and the libraries they link (not the command line).
targets=()
for source in fuzz/*_fuzzer.cpp; do targets+=("$(basename "$source" .cpp)"); done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null

# Runs one target for the given time; its libFuzzer log is $build/<target>.log.
fuzz_target() {
  local target=$1
  local corpus="$build/corpus/$target" artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  rm -f "$artifacts"*
  # The readers split input into 4096-byte blocks: longer inputs cross them.
  local max_len=4096
  [ "$target" = answer_readers_fuzzer ] && max_len=12000
  # The targets' own messages (end-of-input notices) are closed off with
  # -close_fd_mask=2; libFuzzer's report stays, and a failing input is replayed below.
  "$build/fuzz/$target" "$corpus" "$PWD/fuzz/corpus/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len="$max_len" -close_fd_mask=2 -artifact_prefix="$artifacts" \
    -print_final_stats=1 >"$build/$target.log" 2>&1
}

# A libFuzzer process uses one core: the targets run as many at a time as
# there are cores, each still for its whole time; their results are reported
# in the targets' order once all have ended.
running=()
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n || true; done
  (status=0; fuzz_target "$target" || status=$?; echo "$status" >"$build/$target.status") &
  running+=($!)
done
wait "${running[@]}" || true

failed=0
passed_targets=0
failed_targets=0
for target in "${targets[@]}"; do
  log="$build/$target.log"
  artifacts="$build/artifacts/$target/"
  if [ "$(cat "$build/$target.status")" = 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
    echo "$target: $runs executions in ${time:-$seconds} s, no failure"
    passed_targets=$((passed_targets + 1))
  else
    failed=1
    failed_targets=$((failed_targets + 1))
    echo "$target: FAILED"
    tail -n 20 "$log"
    for input in "$artifacts"*; do
      [ -f "$input" ] || continue
      echo "--- replaying $input"
      "$build/fuzz/$target" -timeout=10 "$input" 2>&1 | tail -n 40 || true
    done
  fi
done
echo "fuzz: $passed_targets passed, $failed_targets failed"
exit "$failed"

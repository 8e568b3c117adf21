#!/usr/bin/env bash
# Checks that each layer includes only what it may (scripts/check-layers.sh),
# builds the engine alone as a host that links it would, then builds QUORVAN
# and runs every test twice: in the optimised build and under
# AddressSanitizer and UndefinedBehaviorSanitizer; the tests of the work shared
# between threads run a third time under ThreadSanitizer. Then clang-tidy checks the
# program's sources (its checks are listed in .clang-tidy), the Python module
# is built and tested (scripts/test-python.sh), and each fuzz
# target runs for 15 seconds from its seeds (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
jobs=$(nproc)

scripts/check-layers.sh

cmake -S . -B build/engine-only -DCMAKE_BUILD_TYPE=Release -DQUORVAN_FRONT_ENDS=OFF >/dev/null
cmake --build build/engine-only -j"$jobs"

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUORVAN_BENCHMARKS=ON >/dev/null
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVAN_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

# The work shared between threads (the executors, the rows of tables, the
# correlation densities, stopping, fork) under ThreadSanitizer.
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVAN_TSAN=ON >/dev/null
cmake --build build/tsan -j"$jobs" --target executor_test rows_ahead_test table_stop_test correlation_test
TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir build/tsan --output-on-failure -j"$jobs" -R '^(Executor|RowsAhead|TableStop|SizesWithoutATest|CorrelationFastPath)\.'

run-clang-tidy -quiet -j "$jobs" -p build/release "$PWD/(app|cli|dialogue|render|plot|power|distributions|executor)/" >build/clang-tidy.log 2>&1 ||
  { grep -E 'warning:|error:' build/clang-tidy.log; echo "clang-tidy: failed (whole output in build/clang-tidy.log)"; exit 1; }
echo "clang-tidy: no warning"

scripts/test-python.sh
scripts/test-web.sh
scripts/fuzz.sh 15

#!/usr/bin/env bash
# Checks that each layer includes only what it may (scripts/check-layers.sh),
# builds QUORVAN (with its benchmarks and its Python module) and runs every
# test twice: in the optimised build and under AddressSanitizer and
# UndefinedBehaviorSanitizer; the tests of the work shared between threads run
# a third time under ThreadSanitizer. The web page's module is built by
# emscripten from the engine alone (the build a host that links the engine
# makes). Then clang-tidy checks the program's sources, the Python module's
# and the page module's (its checks are listed in .clang-tidy), the Python
# module is tested (scripts/test-python.sh) beside the page
# (scripts/test-web.sh), and each fuzz target runs for 15 seconds from its
# seeds (scripts/fuzz.sh). Each step prints its time, and the whole run its
# total.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
jobs=$(nproc)
# A test that hangs fails after this many seconds rather than stalling the run.
test_timeout=900

# Each step runs to its end in a process of its own (so that its first
# failing command ends it), prints its time, and the run goes on to the next
# one: a failure is reported with the others at the end, with status 1.
started=$SECONDS
failed=()
step() {
  local name=$1
  shift
  local start=$SECONDS status=0
  "$@" &
  wait $! || status=$?
  if ((status)); then failed+=("$name"); fi
  echo "== $name: $((SECONDS - start)) s$( ((status)) && echo ", FAILED")"
}

release() {
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUORVAN_BENCHMARKS=ON -DQUORVAN_PYTHON=ON \
    -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
  cmake --build build/release -j"$jobs"
  ctest --test-dir build/release --output-on-failure -j"$jobs" --timeout "$test_timeout"
}

# The benchmarks are left out: they run no test.
sanitize() {
  cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVAN_SANITIZE=ON >/dev/null
  cmake --build build/sanitize -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/sanitize --output-on-failure -j"$jobs" --timeout "$test_timeout"
}

# The work shared between threads (the executors, the rows of tables, the
# correlation densities, stopping, fork) under ThreadSanitizer: only the
# programs that hold those tests are built.
thread_sanitize() {
  cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVAN_TSAN=ON >/dev/null
  cmake --build build/tsan -j"$jobs" --target executor_test rows_ahead_test table_stop_test correlation_test
  TSAN_OPTIONS=halt_on_error=1 \
    ctest --test-dir build/tsan --output-on-failure -j"$jobs" --timeout "$test_timeout" \
    -R '^(Executor|RowsAhead|TableStop|SizesWithoutATest|CorrelationFastPath)\.'
}

# The native sources against the optimised build's compile_commands.json; the
# page's module against the WebAssembly build's, whose em++ commands clang-tidy
# reads as clang's, with emscripten's headers after the host's.
clang_tidy() {
  local log=build/clang-tidy.log
  {
    run-clang-tidy -quiet -j "$jobs" -p build/release \
      "$PWD/(app|cli|dialogue|render|plot|power|distributions|executor|python/src)/" &&
    run-clang-tidy -quiet -j "$jobs" -p build/wasm \
      -extra-arg=-idirafter/usr/share/emscripten/cache/sysroot/include "$PWD/web/module/"
  } >"$log" 2>&1 ||
    { grep -E 'warning:|error:' "$log"; echo "clang-tidy: failed (whole output in $log)"; return 1; }
  echo "clang-tidy: no warning"
}

# A step that leaves the cores mostly idle (the page's tests wait on the
# browser) runs beside the next ones: its output is kept in build/<log> and
# shown, with its time, when it is waited for.
beside=()
step_beside() {
  local name=$1 log=build/$2.log
  shift 2
  mkdir -p build
  (failed=(); step "$name" "$@"; ((${#failed[@]} == 0))) >"$log" 2>&1 &
  beside+=("$!:$log:$name")
}
wait_beside() {
  local entry pid log name
  for entry in "${beside[@]}"; do
    IFS=: read -r pid log name <<<"$entry"
    wait "$pid" || failed+=("$name")
    cat "$log"
  done
  beside=()
}

step "layers" scripts/check-layers.sh
step "optimised build and tests" release
step "web page's module (WebAssembly)" scripts/build-web.sh
step "sanitizer build and tests" sanitize
step "thread sanitizer build and tests" thread_sanitize
step "clang-tidy" clang_tidy
step_beside "web page" test-web scripts/test-web.sh
step "Python module" scripts/test-python.sh
wait_beside
step "fuzzing" scripts/fuzz.sh 15
echo "== all checks: $((SECONDS - started)) s"
if ((${#failed[@]})); then
  printf 'failed: %s\n' "${failed[@]}"
  exit 1
fi

#!/usr/bin/env bash
# Times QUORVAN's 1000-row F-test power table against R computing the same
# rows, in one run on one machine:
#   - the table as a whole QUORVAN process (start, command line, 1000 rows, end):
#     the one-way analysis of variance with 4 groups, sizes N = 2..1001 per
#     group, average squared effect 0.0625 (noncentrality 0.25·N), level 0.05;
#   - R's loop over the same rows inside one R process (its start not counted):
#     the critical value qf(0.95, 3, 4(N - 1)) and the power
#     pf(critical, 3, 4(N - 1), 0.25·N, lower.tail = FALSE).
# Each is timed several times (elapsed time) and the best run is kept, which
# is the least disturbed by other work on the machine. Prints both and the
# ratio QUORVAN/R (below 1: QUORVAN is faster), and for scale the time of an
# empty static program, which the whole-process figure includes.
#
#   bench/f_table_vs_r.sh [quorvan-binary] [runs]
#
# The binary defaults to build/release/quorvan; runs to 10. R (Debian's
# r-base-core) is installed with apt-get when Rscript is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
quorvan=${1:-build/release/quorvan}
runs=${2:-10}

if [ ! -x "$quorvan" ]; then
  echo "no QUORVAN binary at $quorvan (build it, or pass its path)" >&2
  exit 1
fi
if ! command -v Rscript >/dev/null; then
  echo "installing r-base-core for the comparison..." >&2
  apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq r-base-core >&2
fi

# The table through the command line: the same rows at level 0.05 (the
# decimal, as R's 0.95 quantile), average squared effect 0.0625 with 4 groups.
table=(--test anova --groups 4 --delta 0.0625 --sizes 2:1001 --level 0.05)
output=$("$quorvan" "${table[@]}")
rows=$(printf '%s\n' "$output" | grep -cE '^ +[0-9]+ +[.0-9]+$' || true)
if [ "$rows" -ne 1000 ]; then
  echo "expected 1000 table rows from $quorvan, found $rows" >&2
  exit 1
fi

# The whole process is timed by a lean launcher (bench/tools/process_time.cpp,
# built here): from its start to its end, without the time a shell takes to
# fork itself.
launcher_dir=$(mktemp -d)
trap 'rm -rf "$launcher_dir"' EXIT
c++ -O2 -o "$launcher_dir/process_time" bench/tools/process_time.cpp
# For scale, the least a process costs here: a static program that does nothing.
echo 'int main() { return 0; }' >"$launcher_dir/empty.cpp"
c++ -O2 -static -o "$launcher_dir/empty" "$launcher_dir/empty.cpp"
best_of_runs() { "$launcher_dir/process_time" "$runs" "$@"; }
r_loop() {
  Rscript --vanilla -e '
n <- 2:1001; df1 <- 3; df2 <- 4 * (n - 1); ncp <- 0.0625 * 4 * n
rows <- function() {
  power <- numeric(length(n))
  for (i in seq_along(n)) {
    critical <- qf(0.95, df1, df2[i])
    power[i] <- pf(critical, df1, df2[i], ncp[i], lower.tail = FALSE)
  }
  power
}
best <- Inf
for (run in 1:'"$runs"') {
  start <- Sys.time(); rows(); best <- min(best, as.numeric(Sys.time() - start, units = "secs"))
}
cat(round(best * 1e6), "\n")'
}

# Three rounds of each, taken in turn, so that both meet the machine in the
# same states (one R process's best differs from another's by up to half);
# the best of all runs of each is kept.
least() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }
best_us=
r_best_us=
for _ in 1 2 3; do
  best_us=$(least "$best_us" "$(best_of_runs "$quorvan" "${table[@]}")")
  r_best_us=$(least "$r_best_us" "$(r_loop)")
done
empty_us=$(best_of_runs "$launcher_dir/empty")

awk -v q="$best_us" -v r="$r_best_us" -v e="$empty_us" -v runs="$runs" 'BEGIN {
  printf "1000-row F-test table (one-way ANOVA, 4 groups, N = 2..1001), best of %d runs\n", runs
  printf "  QUORVAN, whole process:            %8.2f ms\n", q / 1000
  printf "  R, qf + pf(ncp) loop in-process:   %8.2f ms\n", r / 1000
  printf "  ratio QUORVAN / R:                 %8.2f\n", q / r
  printf "  (an empty static program:          %8.2f ms)\n", e / 1000
}'

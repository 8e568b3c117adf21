#!/usr/bin/env bash
# Group-sequential designs side by side with the reference package
# r-cran-rpact (Debian), in one run on one machine: for every design of
# bench/sequential_designs.txt (K = 2 to 10 equally spaced looks; O'Brien-
# Fleming, Pocock, Wang-Tsiatis delta 0.25, and alpha spending of the
# Lan-DeMets O'Brien-Fleming and Pocock types and Hwang-Shih-DeCani
# gamma -4; one-sided 0.025 and two-sided 0.05; power 0.8) both compute the
# efficacy bounds, the inflation factor and the expected sizes under the
# alternative and the null (relative to the fixed design), each in its own
# process and timed inside it (processor time per design, the best of five
# rounds). Prints one line per design with the largest difference and the
# speed ratio, then the largest difference over the table and the ratio of
# the total times.
#
#   bench/sequential_vs_rpact.sh [sequential_designs-binary]
#
# Measured (2 shared cores): all 108 designs within 1e-6 but the two-sided
# Lan-DeMets O'Brien-Fleming type at K = 8, 9, 10, where rpact's second
# bound (4.87702 at K = 10) departs from its own one-sided design at half
# the level (4.876885, which QUORVAN's two-sided and one-sided designs both
# give, as they must up to 1e-12: tests/power/group_sequential_test.cpp);
# elsewhere within 3e-7, and some 80 times faster over the table (18 to
# 1000 times per design).
#
# The binary defaults to build/bench/bench/sequential_designs (configure with
# -DQUORVAN_BENCHMARKS=ON). The package is installed with apt-get when R
# cannot load it.
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/bench/bench/sequential_designs}
designs=bench/sequential_designs.txt

if [ ! -x "$binary" ]; then
  echo "no benchmark binary at $binary (build the sequential_designs target, or pass its path)" >&2
  exit 1
fi
if ! Rscript -e 'suppressMessages(library(rpact))' >/dev/null 2>&1; then
  echo "installing r-cran-rpact for the comparison..." >&2
  apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq r-cran-rpact >&2
fi

ours=$(mktemp)
theirs=$(mktemp)
trap 'rm -f "$ours" "$theirs"' EXIT
"$binary" "$designs" >"$ours"
Rscript bench/sequential_rpact.R "$designs" >"$theirs"

python3 - "$ours" "$theirs" <<'PY'
import sys

def read(path):
    rows = {}
    for line in open(path):
        key, bounds, measures, seconds = (part.strip() for part in line.split('|'))
        rows[key] = ([float(x) for x in bounds.split()], [float(x) for x in measures.split()], float(seconds))
    return rows

ours, theirs = read(sys.argv[1]), read(sys.argv[2])
print('%-32s %12s %12s %10s %10s %8s' % ('design (K family par sides level power)', 'bounds diff', 'IF/ASN diff',
                                          'ours ms', 'rpact ms', 'faster'))
worst = 0.0
total_ours = total_theirs = 0.0
for key, (bounds, measures, seconds) in ours.items():
    their_bounds, their_measures, their_seconds = theirs[key]
    bound_diff = max(abs(a - b) for a, b in zip(bounds, their_bounds))
    measure_diff = max(abs(a - b) for a, b in zip(measures, their_measures))
    worst = max(worst, bound_diff, measure_diff)
    total_ours += seconds
    total_theirs += their_seconds
    print('%-32s %12.2e %12.2e %10.3f %10.3f %8.1f' % (key, bound_diff, measure_diff, 1e3 * seconds,
                                                       1e3 * their_seconds, their_seconds / seconds))
print('largest difference over %d designs: %.2e (bounds, inflation factors, expected sizes)' % (len(ours), worst))
print('total time per pass over the table: QUORVAN %.1f ms, rpact %.1f ms: %.1f times faster'
      % (1e3 * total_ours, 1e3 * total_theirs, total_theirs / total_ours))
PY

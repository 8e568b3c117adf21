// The sample size of a discrete test, whose power is a sawtooth in N: the
// critical counts move in whole steps, so the power can fall as N grows,
// and the first N that reaches a target can be followed by larger ones that
// do not.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace quorvan {

// The two answers of a target: the first N reaching it, and the N from
// which every N up to `bound` reaches it (the settled N; the first N when no
// N after it falls short, empty when the bound itself falls short).
struct SawtoothSizes {
  std::optional<std::int32_t> first;
  std::optional<std::int32_t> settled;
  std::int32_t bound = 0;  // the largest N checked for the settled N
};

// How far the settled N is sought: every N from the first up to twice it
// (and at least 20 more) is tried. Beyond, the power's oscillation is
// smaller than at the first N and lies well above the target in every design
// tried, but it is not proved: the answer states the bound it checked.
inline std::int32_t sawtooth_bound(std::int32_t first, std::int32_t ceiling) {
  const std::int64_t bound = std::max<std::int64_t>(2 * static_cast<std::int64_t>(first), first + 20);
  return static_cast<std::int32_t>(std::min<std::int64_t>(bound, ceiling));
}

// Both answers, N tried one by one from `least` up to `ceiling` for the
// first, then up to sawtooth_bound(first, ceiling) for the settled N.
// `power(n)` may be NaN (never reaches). Cost: one power per N up to the bound.
template <typename Power>
SawtoothSizes sawtooth_sizes(double target, std::int32_t least, std::int32_t ceiling, const Power& power) {
  SawtoothSizes sizes;
  // 64-bit counters: the ceiling may be the largest 32-bit size.
  std::int64_t n = least;
  while (n <= ceiling && !(power(static_cast<std::int32_t>(n)) >= target)) ++n;
  if (n > ceiling) return sizes;
  sizes.first = static_cast<std::int32_t>(n);
  sizes.bound = sawtooth_bound(*sizes.first, ceiling);
  std::int64_t settled = n;
  for (std::int64_t m = n + 1; m <= sizes.bound; ++m) {
    if (!(power(static_cast<std::int32_t>(m)) >= target)) settled = m + 1;
  }
  if (settled <= sizes.bound) sizes.settled = static_cast<std::int32_t>(settled);
  return sizes;
}

}  // namespace quorvan

// The sample size of a discrete test, whose power is a sawtooth in N: the
// critical counts move in whole steps, so the power can fall as N grows,
// and the first N that reaches a target can be followed by larger ones that
// do not.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "power/sized_power.h"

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
// first, then up to sawtooth_bound(first, ceiling) for the settled N: the
// scan of the size searches (scan_reaching, power/sized_power.h), whose
// threads call `power` at once. `power(n)` may be NaN (never reaches).
// Cost: one power per N up to the bound.
template <typename Power>
SawtoothSizes sawtooth_sizes(double target, std::int32_t least, std::int32_t ceiling, const Power& power) {
  const ReachedSizes reached =
      scan_reaching([&](std::int32_t n) { return static_cast<double>(power(n)); }, target, least, ceiling,
                    [&](std::int32_t first) { return sawtooth_bound(first, ceiling); });
  SawtoothSizes sizes{reached.first, reached.sustained};
  if (reached.first) sizes.bound = sawtooth_bound(*reached.first, ceiling);
  return sizes;
}

}  // namespace quorvan

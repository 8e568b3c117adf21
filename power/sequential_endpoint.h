// The sample sizes of a group-sequential trial on an endpoint: the fixed
// design's size, as the endpoint's own test gives it, times the design's
// inflation factor; and the power of the sequential trial at a maximum size.
//
// Sizes: N_max = ⌈IF·N_fixed⌉, where N_fixed is the fixed design's answer
// (an integer: the first group's size N1 of the exact t test or of the test
// of two proportions, or the events ⌈D⌉ of the log-rank test) and IF the
// inflation factor of power/group_sequential.h; the second group has
// ⌈r·N1_max⌉. The size at look k is ⌈t_k·N_max⌉, and the expected size
// N_max times the expected fraction of the design, unrounded.
// Power at a maximum size N: the design's power at the drift
// θ·√(N/N*), N* = IF·N_fixed unrounded, θ the design's drift: the
// information taken proportional to the size, N* carrying the drift at
// which the design has its power. The power at N* is then the design's
// power exactly, and the smallest whole N whose power reaches it is N_max.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "power/group_sequential.h"

namespace quorvan {

struct SequentialSizes {
  std::int64_t fixed;                        // N_fixed (N1 or events)
  std::int64_t maximum;                      // N_max = ⌈IF·N_fixed⌉
  std::optional<std::int64_t> second;        // two groups: ⌈r·N_max⌉
  std::vector<std::int64_t> at_look;         // ⌈t_k·N_max⌉
  double expected_null;                      // N_max·E[N]/N_max under θ = 0
  double expected_alternative;               // … under the design's drift
};

// `ratio` is r for two groups; empty for one (events of a log-rank test).
// A product within 1e-9 of a whole number is taken as it before rounding up.
SequentialSizes inflated_sizes(std::int64_t fixed, std::optional<double> ratio, const SequentialResult& result);

// The power of the design at maximum size N (> 0), as above.
double power_at_maximum(const SequentialDesign& design, const SequentialResult& result, std::int64_t fixed,
                        double size);

// The smallest first-group size at which the exact t test of two groups
// (level and sidedness as given, d > 0) reaches `power`; empty beyond the
// largest sample size.
std::optional<std::int32_t> t_test_fixed_size(double level, bool two_sided, double d, double ratio, double power);

}  // namespace quorvan

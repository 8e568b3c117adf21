#include "power/second_group.h"

#include <cmath>

#include "power/plan.h"
#include "power/proportions_power.h"

namespace quorvan {

std::int32_t largest_first_size(double ratio) {
  if (!(ratio > 0 && std::isfinite(ratio))) return 0;
  // ratio·N1 is monotone in N1, so the last N1 with a second group is found
  // by bisection on second_group_size itself (some 31 steps), which keeps
  // its rounding allowance.
  if (second_group_size(ratio, LARGEST_SAMPLE_SIZE)) return LARGEST_SAMPLE_SIZE;
  std::int32_t with = 0;                       // the largest N1 known to have one (0: none)
  std::int32_t without = LARGEST_SAMPLE_SIZE;  // the smallest N1 known to have none
  while (without - with > 1) {
    const std::int32_t middle = with + (without - with) / 2;
    (second_group_size(ratio, middle) ? with : without) = middle;
  }
  return with;
}

std::optional<std::string> second_group_refusal(double ratio, std::int32_t largest_first) {
  const std::int32_t largest = largest_first_size(ratio);
  if (largest >= largest_first) return std::nullopt;
  return "the second group, N2 = R*N1 rounded up, passes the largest sample size (" +
         std::to_string(LARGEST_SAMPLE_SIZE) + ") at N1 = " + std::to_string(largest + 1);
}

std::optional<double> whole_group_ratio(double ratio, std::int32_t first_size) {
  if (first_size < 1) return std::nullopt;
  const std::optional<std::int32_t> second = second_group_size(ratio, first_size);
  if (!second) return std::nullopt;
  return static_cast<double>(*second) / first_size;
}

}  // namespace quorvan

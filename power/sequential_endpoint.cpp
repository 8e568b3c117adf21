/*
 * Turns the size of a fixed design into the sizes of a group-sequential trial, gives that trial's
 * power at a chosen maximum size, and finds the fixed size of a two-group t test by its own
 * search. Every rounded size goes through whole_above.
 */
#include "power/sequential_endpoint.h"

#include <cmath>

#include "power/plan.h"
#include "power/t_test.h"

namespace quorvan {
namespace {

// Rounds up, but takes a value within a relative 1e-9 of a whole number as that number:
// 2.0000000001 gives 2, while 2.3 gives 3.
std::int64_t whole_above(double x) {
  const double nearest = std::round(x);
  return std::fabs(x - nearest) <= 1e-9 * std::max(1.0, nearest) ? static_cast<std::int64_t>(nearest)
                                                                  : static_cast<std::int64_t>(std::ceil(x));
}

}  // namespace

SequentialSizes inflated_sizes(std::int64_t fixed, std::optional<double> ratio, const SequentialResult& result) {
  SequentialSizes sizes{};
  sizes.fixed = fixed;
  sizes.maximum = whole_above(result.inflation * static_cast<double>(fixed));
  // The second group follows the rounded maximum, not the fixed size.
  if (ratio) sizes.second = whole_above(*ratio * static_cast<double>(sizes.maximum));
  for (const SequentialLook& look : result.looks)
    sizes.at_look.push_back(whole_above(look.timing * static_cast<double>(sizes.maximum)));
  sizes.expected_null = result.expected_null * static_cast<double>(sizes.maximum);
  sizes.expected_alternative = result.expected_alternative * static_cast<double>(sizes.maximum);
  return sizes;
}

double power_at_maximum(const SequentialDesign& design, const SequentialResult& result, std::int64_t fixed,
                        double size) {
  // Left unrounded, so that a size equal to IF·N_fixed leaves the drift unchanged.
  const double calibration = result.inflation * static_cast<double>(fixed);
  return sequential_power(design, result, result.drift * std::sqrt(size / calibration));
}

std::optional<std::int32_t> t_test_fixed_size(double level, bool two_sided, double d, double ratio, double power) {
  // A one-sided request is tested against the `greater` alternative.
  const TTestDesign design{level, TSamples::two, d, two_sided ? Alternative::two_sided : Alternative::greater, ratio};
  const auto reaches = [&](std::int32_t n) { return t_test_power(design, n) >= power; };
  // The power rises with N: double until it is reached, then bisect.
  std::int32_t below = LEAST_T_TEST_SIZE - 1;
  std::int32_t above = LEAST_T_TEST_SIZE;
  // Ends the search empty once `above` passes half the largest sample size, so doubling never
  // overflows int32.
  while (!reaches(above)) {
    if (above > LARGEST_SAMPLE_SIZE / 2) return std::nullopt;
    below = above;
    above *= 2;
  }
  // Keeps `above` reaching the power and `below` falling short (or below the least size) until the
  // two are adjacent.
  while (above - below > 1) {
    const std::int32_t middle = below + (above - below) / 2;
    (reaches(middle) ? above : below) = middle;
  }
  return above;
}

}  // namespace quorvan

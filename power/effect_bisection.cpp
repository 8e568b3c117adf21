/*
 * Finds where a power first reaches a target. detectable_ratio brackets the crossing by doubling
 * steps on the logarithm of the ratio, and bisect_to_power then narrows that bracket.
 */
#include "power/effect_bisection.h"

#include <algorithm>
#include <cmath>

namespace quorvan {

std::optional<double> bisect_to_power(const std::function<bool(double)>& reaches, double near, double far,
                                      double width) {
  if (!reaches(far)) return std::nullopt;
  for (int step = 0; step < 200 && std::fabs(far - near) > width; ++step) {
    const double middle = 0.5 * (near + far);
    (reaches(middle) ? far : near) = middle;
  }
  return far;
}

std::optional<double> detectable_ratio(const std::function<double(double)>& power_at_ratio, double power,
                                       bool upward) {
  const auto reaches = [&](double log_ratio) { return power_at_ratio(std::exp(log_ratio)) >= power; };
  // From 0.01, doubling gives 0.01, 0.02, …, 5.12 and then the clamp to ln 1e4 ≈ 9.21, so at most
  // 11 steps are tried before giving up.
  const double end = std::log(1e4);
  const double side = upward ? 1.0 : -1.0;
  double near = 0.0;
  double far = 0.01;
  while (!reaches(side * far)) {
    if (far >= end) return std::nullopt;
    // The last step that fell short becomes the bracket's near end.
    near = far;
    far = std::min(2.0 * far, end);
  }
  const std::optional<double> found = bisect_to_power(reaches, side * near, side * far, 1e-10);
  return std::exp(*found);  // far reaches, so there is an answer
}

}  // namespace quorvan

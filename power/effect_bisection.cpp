#include "power/effect_bisection.h"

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

}  // namespace quorvan

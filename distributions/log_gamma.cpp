#include "distributions/log_gamma.h"

#include <cmath>
#include <limits>

namespace quorvan {

namespace {

constexpr double SERIES_THRESHOLD = 7.0;  // Stirling's series is used only for y ≥ 7
// Below this the running value x - 1 rounds to -1, so the first factor of the
// shift would be 0 and its logarithm undefined.
constexpr double SMALLEST_SHIFTABLE = 0x1p-54;

}  // namespace

double log_gamma(double x) {
  if (x <= 0.0) {
    return 0.0;
  }
  // Near 0, ln Γ(x) = -ln x - γ·x + O(x²); the γ·x term is below 1e-17 here.
  if (x <= SMALLEST_SHIFTABLE) {
    return -std::log(x);
  }
  // Stirling's series would form ∞ - ∞ at +∞.
  if (x == std::numeric_limits<double>::infinity()) {
    return x;
  }

  double y = x;
  double f = 0.0;  // -ln of the product of the shift factors
  if (y < SERIES_THRESHOLD) {
    f = 1.0;
    double z = y - 1.0;
    for (;;) {
      z = z + 1.0;
      if (z >= SERIES_THRESHOLD) {
        break;
      }
      y = z;
      f = f * z;
    }
    y = y + 1.0;
    f = -std::log(f);
  }

  const double w = 1.0 / (y * y);
  const double s = (((-0.000595238095238 * w   // 1/1680
                      + 0.000793650793651) * w  // 1/1260
                     - 0.002777777777778) * w   // 1/360
                    + 0.083333333333333)        // 1/12
                   / y;
  return s + (y - 0.5) * std::log(y) + f - y + 0.918938533204673;  // ln √(2π)
}

}  // namespace quorvan

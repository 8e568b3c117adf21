#include "distributions/noncentral_f.h"

#include <cmath>
#include <limits>

#include "distributions/incomplete_beta.h"
#include "distributions/poisson_mixture.h"

namespace quorvan {

double noncentral_f_tail(double f, double df1, double df2, double lambda) {
  // A negative or NaN noncentrality is none: no distribution to speak of.
  if (!(lambda >= 0.0)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const double numerator = df1 * f;
  const double y = std::isinf(numerator) ? 1.0 : numerator / (numerator + df2);
  // The central distribution: only w(0) = 1 remains (the sum would form 0·ln 0).
  if (lambda == 0.0) {
    return 1.0 - incomplete_beta(y, df1 / 2.0, df2 / 2.0);
  }
  const double h = lambda / 2.0;
  // The mode is beyond the 32-bit term index: the limit for lambda → ∞.
  if (!poisson_start_fits(h)) {
    return y < 1.0 ? 1.0 : 0.0;
  }
  return sum_poisson_mixture(
      h, 1.0, [&](double k) { return incomplete_beta(y, df1 / 2.0 + k, df2 / 2.0); },
      [](double result, double t) { return result - t; });
}

}  // namespace quorvan

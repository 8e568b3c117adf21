#include "distributions/noncentral_chi_square.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

#include "distributions/routine_failure.h"
#include "distributions/incomplete_gamma.h"
#include "distributions/poisson_mixture.h"

namespace quorvan {

double noncentral_chi_square(double x, double df, double lambda) {
  // A negative or NaN noncentrality is none: no distribution to speak of.
  if (!(lambda >= 0.0)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  // The central distribution: only w(0) = 1 remains (the sum would form 0·ln 0).
  if (lambda == 0.0) {
    return incomplete_gamma(x / 2.0, df / 2.0);
  }
  const double h = lambda / 2.0;
  // The mode is beyond the 32-bit term index: the limit for lambda → ∞.
  if (!poisson_start_fits(h)) {
    return x == std::numeric_limits<double>::infinity() ? 1.0 : 0.0;
  }
  // One term at a time: the gamma ratios are not computed side by side.
  return sum_poisson_mixture(
      h, 0.0, 1,
      [&](std::span<const double> k, std::span<MixtureProbability> out) {
        for (std::size_t j = 0; j < k.size(); ++j) out[j] = {incomplete_gamma(x / 2.0, df / 2.0 + k[j]), 0};
      },
      [](double result, double t) { return result + t; });
}

double chi_square_noncentrality(double x, double df, double p) {
  constexpr double BRACKET_STEP = 80.0;
  constexpr int BISECTION_STEPS = 30;
  constexpr double RELATIVE_WIDTH = 1e-6;
  if (!(df > 0.0 && std::isfinite(df))) {
    throw RoutineFailure(71);
  }
  // An infinite x has probability 1 at every noncentrality: no bracket would close.
  if (!(x >= 0.0 && std::isfinite(x))) {
    throw RoutineFailure(72);
  }
  if (!(p > 0.0)) {
    throw RoutineFailure(73);
  }

  // The probability falls as lambda grows: move up until it is below p.
  double lo = 0.0;
  double hi = BRACKET_STEP;
  for (;;) {
    const double c = noncentral_chi_square(x, df, hi);
    if (p > c) {
      break;
    }
    if (p < c) {
      lo = hi;
    }
    hi = hi + BRACKET_STEP;
  }

  double lambda = hi;
  for (int step = 0; step < BISECTION_STEPS; ++step) {
    lambda = (lo + hi) * 0.5;
    const double c = noncentral_chi_square(x, df, lambda);
    if ((hi - lo) / hi < RELATIVE_WIDTH) {
      break;
    }
    if (p < c) {
      lo = lambda;
    } else {
      hi = lambda;
    }
  }
  return lambda;
}

}  // namespace quorvan

#include "distributions/noncentral_chi_square.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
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

namespace {

constexpr double BRACKET_STEP = 80.0;

// The bracket [lo, hi] of the noncentrality search on the grid 80·j, j ≥ 1:
// hi is the first grid point where the probability is below p; lo is the last
// grid point before it where the probability is above p (a tie, or a NaN,
// keeps the point below), or 0 if there is none.
//
// The probability falls as lambda grows, so the first grid point below p is
// found by doubling j until the probability is below p, then halving the last
// doubling interval: about 2·log2(j) probabilities where climbing one step at
// a time takes j, and (as long as the probabilities on the grid do not rise)
// the same bracket.
struct Bracket {
  double lo;
  double hi;
};

Bracket noncentrality_bracket(double x, double df, double p) {
  const auto probability = [&](std::int64_t j) {
    return noncentral_chi_square(x, df, BRACKET_STEP * static_cast<double>(j));
  };
  // Invariant: p > probability(hi); not so at lo (lo = 0 is lambda = 0, never
  // tried), where the probability is lo_probability.
  std::int64_t lo = 0;
  double lo_probability = 0.0;
  std::int64_t hi = 1;
  for (;;) {
    const double c = probability(hi);
    if (p > c) break;
    lo = hi;
    lo_probability = c;
    hi = 2 * hi;
  }
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    const double c = probability(mid);
    if (p > c) {
      hi = mid;
    } else {
      lo = mid;
      lo_probability = c;
    }
  }
  // lo = hi - 1 now. Below a tie (or a NaN) the bracket's lower end is the
  // grid point before, where the probability is above p.
  while (lo > 0 && !(p < lo_probability)) {
    --lo;
    if (lo > 0) lo_probability = probability(lo);
  }
  return {BRACKET_STEP * static_cast<double>(lo), BRACKET_STEP * static_cast<double>(hi)};
}

}  // namespace

double chi_square_noncentrality(double x, double df, double p) {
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

  const Bracket bracket = noncentrality_bracket(x, df, p);
  double lo = bracket.lo;
  double hi = bracket.hi;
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

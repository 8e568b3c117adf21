/*
 * Computes binomial tails and point probabilities with Boost.Math in double under DoublePolicy.
 * The tails go straight to the regularized incomplete beta and its complement. The vector of
 * probabilities is built outward from the mode by the ratio of neighbouring terms. Every entry
 * point first rejects a p outside [0, 1], or NaN, with RoutineFailure 93.
 */
#include "distributions/binomial.h"

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/special_functions/beta.hpp>

#include "distributions/boost_policy.h"
#include "distributions/routine_failure.h"

namespace quorvan {

namespace {

constexpr double NEGLIGIBLE_SHARE = 1e-30;  // of the mode's probability: where the terms stop

void check_probability(double p) {
  if (!(p >= 0 && p <= 1)) throw RoutineFailure(93);  // NaN too
}

}  // namespace

double binomial_at_least(std::int32_t k, std::int32_t n, double p) {
  check_probability(p);
  if (k <= 0) return 1;
  if (k > n) return 0;
  // I_p(k, n−k+1) is P(X ≥ k); here both shapes are at least 1, since 1 ≤ k ≤ n.
  return boost::math::ibeta(static_cast<double>(k), static_cast<double>(n - k + 1), p, DoublePolicy());
}

double binomial_at_most(std::int32_t k, std::int32_t n, double p) {
  check_probability(p);
  if (k < 0) return 0;
  if (k >= n) return 1;
  return boost::math::ibetac(static_cast<double>(k + 1), static_cast<double>(n - k), p, DoublePolicy());
}

std::vector<double> binomial_probabilities(std::int32_t n, double p) {
  check_probability(p);
  std::vector<double> probabilities(static_cast<std::size_t>(n) + 1, 0.0);
  // The ends of [0, 1] hold all the probability at one count.
  if (p == 0 || p == 1) {
    probabilities[p == 0 ? 0 : static_cast<std::size_t>(n)] = 1;
    return probabilities;
  }
  // The mode is floor((n+1)p), capped at n. For example, n = 10 and p = 0.35 give floor(3.85) = 3.
  const auto mode = static_cast<std::int32_t>(std::min<double>(std::floor((n + 1.0) * p), n));
  const boost::math::binomial_distribution<double, DoublePolicy> distribution(n, p);
  const double peak = boost::math::pdf(distribution, mode);
  const double least = peak * NEGLIGIBLE_SHARE;
  const double odds = p / (1 - p);
  probabilities[static_cast<std::size_t>(mode)] = peak;
  double term = peak;
  // Works upward from the mode; entries past the first term that falls below least stay 0.
  for (std::int32_t k = mode; k < n && term >= least; ++k) {
    term *= static_cast<double>(n - k) / (k + 1) * odds;
    probabilities[static_cast<std::size_t>(k) + 1] = term;
  }
  term = peak;
  for (std::int32_t k = mode; k > 0 && term >= least; --k) {
    // Works downward by the inverse ratio k/(n−k+1)/odds. Here p lies strictly inside (0, 1), so
    // odds is finite and not zero.
    term *= static_cast<double>(k) / (n - k + 1) / odds;
    probabilities[static_cast<std::size_t>(k - 1)] = term;
  }
  return probabilities;
}

}  // namespace quorvan

#include "distributions/binomial.h"

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/special_functions/beta.hpp>

#include "distributions/boost_policy.h"
#include "distributions/routine_failure.h"

namespace quorvan {

namespace {

void check_probability(double p) {
  if (!(p >= 0 && p <= 1)) throw RoutineFailure(93);  // NaN too
}

}  // namespace

double binomial_at_least(std::int32_t k, std::int32_t n, double p) {
  check_probability(p);
  if (k <= 0) return 1;
  if (k > n) return 0;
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
  const boost::math::binomial_distribution<double, DoublePolicy> distribution(n, p);
  std::vector<double> probabilities(static_cast<std::size_t>(n) + 1);
  for (std::int32_t k = 0; k <= n; ++k) probabilities[static_cast<std::size_t>(k)] = boost::math::pdf(distribution, k);
  return probabilities;
}

}  // namespace quorvan

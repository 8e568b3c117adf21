/*
 * Computes F-test powers. noncentral_f_test_power delegates to precise_f_power, while
 * noncentral_f_exceedance takes the critical point from one F and the upper tail from another
 * through Boost; subjects_refusal words the refusal of a size below the least.
 */
#include "power/noncentral_f_test.h"

#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/non_central_f.hpp>
#include <cmath>
#include <exception>

#include "distributions/boost_policy.h"
#include "distributions/precise_f.h"
#include "distributions/routine_failure.h"

namespace quorvan {

double noncentral_f_test_power(double level, const NoncentralFTest& test) {
  return precise_f_power(level, test.df1, test.df2, test.noncentrality);
}

double noncentral_f_exceedance(double level, const NoncentralFTest& reference, const NoncentralFTest& actual) {
  const double critical = precise_f_critical_point(level, reference.df1, reference.df2).f;
  // No statistic exceeds an infinite critical point, so the power is 0, returned before the actual
  // degrees of freedom are checked.
  if (std::isinf(critical)) return 0.0;
  if (!(actual.df1 > 0 && actual.df2 > 0 && std::isfinite(actual.df1 + actual.df2))) throw RoutineFailure(50);
  try {
    if (actual.noncentrality < 1e-30) {  // the central tail, as in precise_f_power
      const boost::math::fisher_f_distribution<double, DoublePolicy> central(actual.df1, actual.df2);
      return boost::math::cdf(boost::math::complement(central, critical));
    }
    const boost::math::non_central_f_distribution<double, DoublePolicy> statistic(actual.df1, actual.df2,
                                                                                  actual.noncentrality);
    return boost::math::cdf(boost::math::complement(statistic, critical));
  } catch (const std::exception&) {
    throw RoutineFailure(41);
  }
}

std::optional<std::string> subjects_refusal(std::int32_t least, std::int32_t subjects) {
  if (subjects >= least) return std::nullopt;
  return "the design needs at least " + std::to_string(least) + " subjects in all";
}

}  // namespace quorvan

#include "distributions/noncentral_t.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <exception>

#include "distributions/routine_failure.h"

namespace quorvan {
namespace {

// Every problem is thrown (never printed); results that overflow or
// underflow come back as their limits. Doubles are computed in double, not
// promoted to long double: five times faster, and within 2e-13 of the
// promoted tails and quantiles over df 1 to 1e7, |delta| to 50, levels to
// 1e-9 (measured by bench/t_tail_precision.cpp).
using Policy = boost::math::policies::policy<
    boost::math::policies::promote_double<false>,
    boost::math::policies::domain_error<boost::math::policies::throw_on_error>,
    boost::math::policies::evaluation_error<boost::math::policies::throw_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::denorm_error<boost::math::policies::ignore_error>>;

bool usable(double df) { return std::isfinite(df) && df > 0.0; }

template <typename Compute>
double guarded(int failure, Compute compute) {
  try {
    return compute();
  } catch (const std::exception&) {
    throw RoutineFailure(failure);
  }
}

}  // namespace

double t_upper_point(double level, double df) {
  if (!usable(df)) throw RoutineFailure(50);
  if (!(level > 0.0 && level < 1.0)) throw RoutineFailure(51);
  return guarded(51, [&] {
    const boost::math::students_t_distribution<double, Policy> t(df);
    return boost::math::quantile(boost::math::complement(t, level));
  });
}

namespace {

double noncentral_t_tail(double t, double df, double delta, bool upper) {
  if (!usable(df)) throw RoutineFailure(50);
  return guarded(41, [&] {
    if (delta == 0.0) {
      const boost::math::students_t_distribution<double, Policy> central(df);
      return upper ? boost::math::cdf(boost::math::complement(central, t)) : boost::math::cdf(central, t);
    }
    const boost::math::non_central_t_distribution<double, Policy> alternative(df, delta);
    return upper ? boost::math::cdf(boost::math::complement(alternative, t)) : boost::math::cdf(alternative, t);
  });
}

}  // namespace

double noncentral_t_upper(double t, double df, double delta) { return noncentral_t_tail(t, df, delta, true); }

double noncentral_t_lower(double t, double df, double delta) { return noncentral_t_tail(t, df, delta, false); }

double chi_square_upper_point(double level, double df) {
  if (!usable(df)) throw RoutineFailure(32);
  if (!(level > 0.0 && level < 1.0)) throw RoutineFailure(31);
  return guarded(31, [&] {
    const boost::math::chi_squared_distribution<double, Policy> central(df);
    return boost::math::quantile(boost::math::complement(central, level));
  });
}

double noncentral_chi_square_upper(double x, double df, double lambda) {
  if (!usable(df)) throw RoutineFailure(32);
  if (!(lambda >= 0.0) || !(x >= 0.0)) throw RoutineFailure(22);
  return guarded(41, [&] {
    if (lambda == 0.0) {
      const boost::math::chi_squared_distribution<double, Policy> central(df);
      return boost::math::cdf(boost::math::complement(central, x));
    }
    const boost::math::non_central_chi_squared_distribution<double, Policy> alternative(df, lambda);
    return boost::math::cdf(boost::math::complement(alternative, x));
  });
}

}  // namespace quorvan

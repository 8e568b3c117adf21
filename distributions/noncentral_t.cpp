#include "distributions/noncentral_t.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <exception>

#include "distributions/boost_policy.h"
#include "distributions/routine_failure.h"

namespace quorvan {
namespace {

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
    const boost::math::students_t_distribution<double, DoublePolicy> t(df);
    return boost::math::quantile(boost::math::complement(t, level));
  });
}

namespace {

double noncentral_t_tail(double t, double df, double delta, bool upper) {
  if (!usable(df)) throw RoutineFailure(50);
  return guarded(41, [&] {
    if (delta == 0.0) {
      const boost::math::students_t_distribution<double, DoublePolicy> central(df);
      return upper ? boost::math::cdf(boost::math::complement(central, t)) : boost::math::cdf(central, t);
    }
    const boost::math::non_central_t_distribution<double, DoublePolicy> alternative(df, delta);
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
    const boost::math::chi_squared_distribution<double, DoublePolicy> central(df);
    return boost::math::quantile(boost::math::complement(central, level));
  });
}

namespace {

double noncentral_chi_square_tail(double x, double df, double lambda, bool upper) {
  if (!usable(df)) throw RoutineFailure(32);
  if (!(lambda >= 0.0) || !(x >= 0.0)) throw RoutineFailure(22);
  return guarded(41, [&] {
    if (lambda == 0.0) {
      const boost::math::chi_squared_distribution<double, DoublePolicy> central(df);
      return upper ? boost::math::cdf(boost::math::complement(central, x)) : boost::math::cdf(central, x);
    }
    const boost::math::non_central_chi_squared_distribution<double, DoublePolicy> alternative(df, lambda);
    return upper ? boost::math::cdf(boost::math::complement(alternative, x)) : boost::math::cdf(alternative, x);
  });
}

}  // namespace

double noncentral_chi_square_upper(double x, double df, double lambda) {
  return noncentral_chi_square_tail(x, df, lambda, true);
}

double noncentral_chi_square_lower(double x, double df, double lambda) {
  return noncentral_chi_square_tail(x, df, lambda, false);
}

double noncentral_chi_square_point(double level, double df, double lambda, bool upper) {
  if (!usable(df)) throw RoutineFailure(32);
  if (!(lambda >= 0.0)) throw RoutineFailure(22);
  if (!(level > 0.0 && level < 1.0)) throw RoutineFailure(31);
  return guarded(31, [&] {
    if (lambda == 0.0) {
      const boost::math::chi_squared_distribution<double, DoublePolicy> central(df);
      return upper ? boost::math::quantile(boost::math::complement(central, level))
                   : boost::math::quantile(central, level);
    }
    const boost::math::non_central_chi_squared_distribution<double, DoublePolicy> null(df, lambda);
    return upper ? boost::math::quantile(boost::math::complement(null, level)) : boost::math::quantile(null, level);
  });
}

}  // namespace quorvan

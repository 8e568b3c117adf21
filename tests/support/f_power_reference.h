// The power of the level-`level` F test from Boost.Math's noncentral F in its
// extended precision: the independent reference of the F-test fidelity test
// and of bench/f_power_accuracy.cpp.
#pragma once

#include <boost/math/distributions/non_central_f.hpp>
#include <boost/math/special_functions/beta.hpp>

namespace quorvan {

inline double reference_f_power(double df1, double df2, double lambda, double level) {
  double one_minus_x = 0;
  const double x = boost::math::ibetac_inv(df1 / 2, df2 / 2, level, &one_minus_x);
  if (one_minus_x == 0) return 0;
  const boost::math::non_central_f_distribution<double> alternative(df1, df2, lambda);
  return boost::math::cdf(boost::math::complement(alternative, (x / one_minus_x) * (df2 / df1)));
}

}  // namespace quorvan

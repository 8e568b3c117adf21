// Prints the largest error of the engine's t and chi-square routines (Boost.Math
// computed in double) against Boost.Math computed in long double: Student's
// t upper point (relative), the noncentral t tails and the noncentral
// chi-square upper tail (absolute), over df 2 to 1e7, |delta| up to 50 and
// levels 1e-9 to 1, all drawn log-uniformly.
// Run: build/release/bench/t_tail_precision [cases, default 20000].
#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "distributions/noncentral_t.h"

int main(int argc, char** argv) {
  const int cases = argc > 1 ? std::atoi(argv[1]) : 20000;
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> uniform(0, 1);
  double point_error = 0;
  double t_error = 0;
  double chi_error = 0;
  for (int i = 0; i < cases; ++i) {
    const double df = 1 + std::exp(uniform(random) * std::log(1e7));
    const double delta = (2 * uniform(random) - 1) * std::exp(uniform(random) * std::log(50.0));
    const double level = std::exp(-uniform(random) * std::log(1e9));
    const long double wide_df = df;
    const long double critical =
        quantile(complement(boost::math::students_t_distribution<long double>(wide_df), level));
    const double point = quorvan::t_upper_point(level, df);
    point_error = std::max(point_error, static_cast<double>(std::fabs((point - critical) / critical)));
    const boost::math::non_central_t_distribution<long double> t(wide_df, delta);
    const auto c = static_cast<double>(critical);
    t_error = std::max({t_error, static_cast<double>(std::fabs(cdf(complement(t, c)) - quorvan::noncentral_t_upper(c, df, delta))),
                        static_cast<double>(std::fabs(cdf(t, -c) - quorvan::noncentral_t_lower(-c, df, delta)))});
    const long double x = quantile(complement(boost::math::chi_squared_distribution<long double>(wide_df), level));
    const boost::math::non_central_chi_squared_distribution<long double> chi(wide_df, delta * delta);
    const auto xd = static_cast<double>(x);
    chi_error = std::max(chi_error, static_cast<double>(std::fabs(cdf(complement(chi, xd)) -
                                                                  quorvan::noncentral_chi_square_upper(xd, df, delta * delta))));
  }
  std::printf("%d cases\nt upper point, relative: %.2g\nnoncentral t tails, absolute: %.2g\n"
              "noncentral chi-square tail, absolute: %.2g\n", cases, point_error, t_error, chi_error);
}

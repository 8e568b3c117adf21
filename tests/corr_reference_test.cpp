// The power of the two-sided test of zero correlation checked against an
// independent computation of the exact distribution of the sample correlation
// coefficient R: Boost.Math quadrature of the density in its integral form
//   f(r) = (n − 2)/π · (1 − ρ²)^((n−1)/2) · (1 − r²)^((n−4)/2) · ∫₀^∞ (cosh w − ρr)^−(n−1) dw
// (no recurrence, no Simpson rule), with the critical correlation taken from
// Student's t quantile, rc = t/√(t² + n − 2). The power is 1 minus the mass of
// (−rc, rc). Our values must agree within one unit in the fifth decimal.
#include <gtest/gtest.h>

#include <boost/math/distributions/students_t.hpp>
#include <boost/math/quadrature/exp_sinh.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>
#include <cmath>
#include <limits>

#include "power/correlation_power.h"

namespace quorvan {
namespace {

double reference_density(int n, double r, double rho) {
  if (std::fabs(r) >= 1) return 0;
  const double log_factor = 0.5 * (n - 1) * std::log1p(-rho * rho) + 0.5 * (n - 4) * std::log1p(-r * r);
  // w = t/√(n − 1): the integrand's peak at w = 0 has about that width.
  const double scale = 1 / std::sqrt(n - 1.0);
  const auto integrand = [&](double t) {
    return scale * std::exp(log_factor - (n - 1) * std::log(std::cosh(t * scale) - rho * r));
  };
  boost::math::quadrature::exp_sinh<double> half_line;
  return (n - 2) / M_PI * half_line.integrate(integrand, 0.0, std::numeric_limits<double>::infinity());
}

double reference_power(double level, int n, double rho) {
  const boost::math::students_t t_distribution(n - 2);
  const double t = boost::math::quantile(boost::math::complement(t_distribution, level / 2));
  const double rc = t / std::sqrt(t * t + n - 2);
  boost::math::quadrature::tanh_sinh<double> interval;
  return 1 - interval.integrate([&](double r) { return reference_density(n, r, rho); }, -rc, rc);
}

TEST(CorrelationPowerReference, AgreesWithQuadratureOfTheExactDensity) {
  struct Case {
    double level;
    int pairs;
    double rho;
  };
  const Case cases[] = {
      {0.05, 3, 0.3},   {0.05, 4, 0.3},    {0.05, 5, -0.5},   {0.01, 8, 0.6},       {0.05, 30, 0.5},
      {0.05, 84, 0.3},  {0.1, 128, -0.2},  {0.01, 200, 0.25}, {0.05, 1000, 0.1},    {0.05, 3000, -0.05},
      {0.05, 16, 0.95}, {0.2, 6, -0.001},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(correlation_power(c.level, c.pairs, c.rho), reference_power(c.level, c.pairs, c.rho), 1e-5)
        << "level " << c.level << ", " << c.pairs << " pairs, rho " << c.rho;
  }
}

}  // namespace
}  // namespace quorvan

// The distribution of the sample correlation coefficient against an
// independent computation: the exact density in its hypergeometric form,
//   f(r) = (n - 2)·Γ(n - 1)·(1 - rho²)^((n-1)/2)·(1 - r²)^((n-4)/2)
//          / (√(2π)·Γ(n - 1/2)·(1 - rho·r)^(n - 3/2)) · 2F1(1/2, 1/2; n - 1/2; (1 + rho·r)/2),
// evaluated in long double with Boost.Math and integrated by tanh-sinh
// quadrature; critical correlations from Boost's Student t quantile.
#include <gtest/gtest.h>

#include <boost/math/distributions/students_t.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>
#include <boost/math/special_functions/hypergeometric_pFq.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "distributions/correlation.h"
#include "distributions/incomplete_beta.h"

namespace quorvan {
namespace {

// The density at r, given also 1 - r² (which a caller near ±1 knows better
// than 1 - r·r, and which stays positive where r itself rounds to ±1).
long double exact_density(std::int32_t n, long double r, long double rho, long double one_minus_r2) {
  if (one_minus_r2 <= 0.0L) return 0.0L;
  const long double m = n;
  const long double log_factor = std::log(m - 2.0L) + std::lgamma(m - 1.0L) +
                                 (m - 1.0L) / 2.0L * std::log1p(-rho * rho) +
                                 (m - 4.0L) / 2.0L * std::log(one_minus_r2) -
                                 0.5L * std::log(2.0L * 3.14159265358979323846264338327950288L) -
                                 std::lgamma(m - 0.5L) - (m - 1.5L) * std::log1p(-rho * r);
  const long double hypergeometric =
      boost::math::hypergeometric_pFq({0.5L, 0.5L}, {m - 0.5L}, (1.0L + rho * r) / 2.0L);
  return std::exp(log_factor) * hypergeometric;
}

long double exact_density(std::int32_t n, long double r, long double rho) {
  return exact_density(n, r, rho, (1.0L - r) * (1.0L + r));
}

// P(R <= r) with r = -cos θ: the integrand f(-cos θ)·sin θ stays smooth at
// r = -1, where the density of three pairs has a square-root singularity.
long double exact_cdf(std::int32_t n, long double r, long double rho) {
  if (r <= -1.0L) return 0.0L;
  boost::math::quadrature::tanh_sinh<long double> integrator;
  const auto integrand = [&](long double theta) {
    const long double sine = std::sin(theta);
    return exact_density(n, -std::cos(theta), rho, sine * sine) * sine;
  };
  return integrator.integrate(integrand, 0.0L, std::acos(-r), 1e-15L);
}

double cdf(std::int32_t n, double r, double rho) {
  std::int32_t fault = -1;
  const double p = correlation_cdf(n, r, rho, fault);
  EXPECT_EQ(fault, 0);
  return p;
}

// The two-sided level-alpha critical correlation for n pairs: t/√(t² + n - 2)
// with t the upper alpha/2 point of Student's t with n - 2 degrees of freedom.
double boost_critical_correlation(double alpha, std::int32_t n) {
  const double df = n - 2.0;
  const boost::math::students_t student(df);
  const double t = boost::math::quantile(boost::math::complement(student, alpha / 2.0));
  return t / std::sqrt(t * t + df);
}

double power(std::int32_t n, double rho, double rc) { return 1.0 + cdf(n, -rc, rho) - cdf(n, rc, rho); }

TEST(CorrelationReference, DensityMatchesTheExactDensity) {
  // Where rho·r >= 0 the recurrence is stable: a few units of rounding. Where
  // rho·r < 0 rounding leaves an absolute error far below 1e-16 (measured up to
  // 4e-18), large only relative to densities that are negligible.
  for (const std::int32_t n : {5, 8, 16, 30, 100}) {
    for (const double rho : {-0.6, 0.0, 0.3, 0.8}) {
      for (const double r : {-0.5, 0.0, 0.4, 0.85}) {
        const double exact = static_cast<double>(exact_density(n, r, rho));
        const double tolerance = rho * r >= 0.0 ? 1e-13 * exact : 1e-13 * exact + 1e-16;
        EXPECT_NEAR(correlation_density(n, r, rho), exact, tolerance) << "n=" << n << " r=" << r << " rho=" << rho;
      }
    }
  }
}

TEST(CorrelationReference, DistributionMatchesTheExactDistribution) {
  // Three and four pairs are closed forms. From five on, the integral converges
  // to 1e-6 absolutely and 1e-4 relatively to the tail; on this grid the error
  // was at most 5.3e-7 (n = 5, where the density has a square-root edge at ±1)
  // and within 1e-4 of the tail, except that a tail of a few 1e-9 whose density
  // is negligible reads exactly 0 (or 1).
  for (const std::int32_t n : {3, 4, 5, 8, 16, 30, 60}) {
    for (const double rho : {-0.6, 0.0, 0.3, 0.8}) {
      for (const double r : {-0.7, -0.2, 0.1, 0.45, 0.9}) {
        const double exact = static_cast<double>(exact_cdf(n, r, rho));
        const double tail = std::min(exact, 1.0 - exact);
        const double tolerance = n <= 4 ? 1e-14 : std::min(1e-6, 1e-4 * tail + 1e-7);
        EXPECT_NEAR(cdf(n, r, rho), exact, tolerance) << "n=" << n << " r=" << r << " rho=" << rho;
      }
    }
  }
}

// {n, rho, power}: the power of the two-sided 5 % test of zero correlation.
struct PowerCase {
  std::int32_t n;
  double rho;
  double power;
};

// Worked powers to 4 decimals, rounded from a table of 5 decimals (at n = 32,
// rho = 0.3 the power 0.392747 shows as 0.39275 and then as 0.3928): within
// 6e-5 of the exact power.
const PowerCase WORKED_POWERS[] = {
    {3, 0.3, 0.0548},  {4, 0.3, 0.0636},  {7, 0.3, 0.0972},   {8, 0.3, 0.1090},
    {16, 0.3, 0.2057}, {32, 0.3, 0.3928}, {64, 0.3, 0.6831},  {84, 0.3, 0.8003},
    {128, 0.3, 0.9350}, {64, -0.3, 0.6831}, {84, -0.3, 0.8003}, {10, 0.5, 0.3270},
    {20, 0.5, 0.6417}, {30, 0.5, 0.8277}, {32, 0.5, 0.8525},  {37, 0.5, 0.9011},
    {64, 0.5, 0.9907},
};

TEST(CorrelationReference, PowerMatchesTheExactPower) {
  for (const PowerCase& c : WORKED_POWERS) {
    const double rc = boost_critical_correlation(0.05, c.n);
    const double exact =
        static_cast<double>(1.0L + exact_cdf(c.n, -rc, c.rho) - exact_cdf(c.n, rc, c.rho));
    EXPECT_NEAR(power(c.n, c.rho, rc), exact, 1e-5) << "n=" << c.n << " rho=" << c.rho;
    EXPECT_NEAR(exact, c.power, 6e-5) << "n=" << c.n << " rho=" << c.rho;
  }
}

TEST(CorrelationReference, PowerWithTheProgramsCriticalCorrelation) {
  // As the correlation mode computes it: rc from the inverse incomplete beta ratio.
  for (const PowerCase& c : WORKED_POWERS) {
    const double rc = critical_correlation(0.05, c.n - 2.0);
    EXPECT_NEAR(power(c.n, c.rho, rc), c.power, 6e-5) << "n=" << c.n << " rho=" << c.rho;
  }
}

}  // namespace
}  // namespace quorvan

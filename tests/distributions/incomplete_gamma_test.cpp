#include "distributions/incomplete_gamma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/test_support.h"

namespace quorvan {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// Expected values: closed forms (P(n, x) = 1 - e^-x·Σ_{k<n} x^k/k! for whole
// n, erf √x for n = 1/2) or multiple-precision values. Both branches stop at
// 1e-8, so results are good to about that.
TEST(IncompleteGamma, MatchesReferenceValues) {
  struct Case {
    double x, p;
    double expected;
  };
  const Case cases[] = {
      {1.0, 1.0, 0.63212055882855767840},   // series (x ≤ 1): 1 - e^-1
      {0.5, 3.0, 0.014387677966970686644},  // series
      {3.0, 5.0, 0.18473675547622792},      // series (x > 1 but x < p): 1 - 16.375·e^-3
      {3.0, 2.0, 0.80085172652854422808},   // continued fraction: 1 - 4·e^-3
      {4.0, 4.0, 0.5665298796332909},       // continued fraction at x = p: 1 - (71/3)·e^-4
      {2.0, 0.5, 0.9544997361036415856},    // continued fraction: erf √2
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(incomplete_gamma(c.x, c.p), c.expected, 1e-8) << "x = " << c.x << ", p = " << c.p;
  }
}

TEST(IncompleteGamma, LimitsInX) {
  EXPECT_EQ(incomplete_gamma(0.0, 2.5), 0.0);
  EXPECT_EQ(incomplete_gamma(INF, 2.5), 1.0);
  // Far beyond where the fraction's convergents overflow (about 1e139): the
  // last finite estimate stands, and the result is 1.
  EXPECT_EQ(incomplete_gamma(1e150, 2.0), 1.0);
  EXPECT_EQ(incomplete_gamma(1e300, 0.5), 1.0);
}

TEST(IncompleteGammaDeathTest, ReturnCodesInOrder) {
  EXPECT_RETURN_CODE(incomplete_gamma(1.0, 0.0), 21);
  EXPECT_RETURN_CODE(incomplete_gamma(-1.0, 0.0), 21);  // the shape is checked first
  EXPECT_RETURN_CODE(incomplete_gamma(1.0, NaN), 21);
  EXPECT_RETURN_CODE(incomplete_gamma(1.0, INF), 21);
  EXPECT_RETURN_CODE(incomplete_gamma(-1.0, 2.0), 22);
  EXPECT_RETURN_CODE(incomplete_gamma(NaN, 2.0), 22);
}

// Expected quantiles: multiple-precision values, or the closed forms
// -2·ln(1 - p) for 2 degrees of freedom and π/2·p² for tiny p with 1 degree of
// freedom. The Taylor steps stop at a relative change of 5e-7.
TEST(ChiSquareQuantile, MatchesReferenceValuesOnEachStart) {
  struct Case {
    double p, v;
    double expected;
    const char* start;
  };
  const Case cases[] = {
      {0.95, 1.0, 3.8414588206941260, "Wilson-Hilferty"},
      {0.95, 10.0, 18.307038053275146, "Wilson-Hilferty"},
      {0.5, 1.0, 0.45493642311957283, "Wilson-Hilferty"},
      {0.999, 3.0, 16.266236196238131, "Wilson-Hilferty with the log-scale correction"},
      {0.95, 50.0, 67.504806549541200, "Wilson-Hilferty"},
      {0.05, 2.0, 0.10258658877510107, "small chi-square"},
      {0.5, 0.3, 0.012469611517980435, "small chi-square"},
      {0.99, 0.3, 3.8611867548333694, "small degrees of freedom"},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(chi_square_quantile(c.p, c.v), c.expected, 1e-6 * c.expected)
        << "p = " << c.p << ", v = " << c.v << " (" << c.start << ")";
  }
  // Returned from the small chi-square start without a Taylor step: the
  // leading term π/2·p² = 1.5707963e-10 (the true quantile is 1.5708e-10 to 5 digits).
  EXPECT_NEAR(chi_square_quantile(0.00001, 1.0), 1.5708e-10, 1e-14);
}

// The quantile fed to the incomplete gamma ratio gives p back: a relative
// change of 5e-7 in x moves the probability by at most 5e-7·x·density.
TEST(ChiSquareQuantile, RoundTripThroughTheIncompleteGamma) {
  for (double v : {0.05, 0.3, 0.32, 0.5, 1.0, 2.0, 7.5, 40.0, 300.0, 1e4}) {
    for (double p : {0.000002, 0.001, 0.05, 0.5, 0.9, 0.99, 0.999998}) {
      const double x = chi_square_quantile(p, v);
      const double half = 0.5 * v;
      const double density = std::exp((half - 1.0) * std::log(0.5 * x) - 0.5 * x - std::lgamma(half)) * 0.5;
      EXPECT_NEAR(incomplete_gamma(0.5 * x, half), p, 5e-7 * x * density + 2e-8) << "p = " << p << ", v = " << v;
    }
  }
}

TEST(ChiSquareQuantileDeathTest, ReturnCodesInOrder) {
  EXPECT_RETURN_CODE(chi_square_quantile(0.000001, 1.0), 31);
  EXPECT_RETURN_CODE(chi_square_quantile(0.999999, 1.0), 31);
  EXPECT_RETURN_CODE(chi_square_quantile(NaN, 1.0), 31);
  EXPECT_RETURN_CODE(chi_square_quantile(0.0, 0.0), 31);  // p is checked first
  EXPECT_RETURN_CODE(chi_square_quantile(0.5, 0.0), 32);
  EXPECT_RETURN_CODE(chi_square_quantile(0.5, -2.0), 32);
  EXPECT_RETURN_CODE(chi_square_quantile(0.5, NaN), 32);
  EXPECT_RETURN_CODE(chi_square_quantile(0.5, INF), 32);
}

}  // namespace
}  // namespace quorvan

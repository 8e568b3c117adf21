#include "distributions/incomplete_beta.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/test_support.h"

namespace quorvan {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

struct BetaCase {
  double x, p, q;
  double expected;
  double tolerance;
};

// Expected values: closed forms (polynomials for whole shapes, 2/π·asin √x for
// p = q = 1/2) or 20-digit multiple-precision values. The series stops at
// 1e-8, so results are good to about that.
TEST(IncompleteBeta, MatchesReferenceValues) {
  const BetaCase cases[] = {
      {0.5, 2.0, 3.0, 0.6875, 1e-11},                   // 1 - (1/2)⁴·(1 + 4·(1/2)): complemented tail
      {0.9, 5.0, 2.0, 0.885735, 1e-9},                  // 6·0.9⁵ - 5·0.9⁶
      {0.3, 0.5, 0.5, 0.36901011956554538276, 1e-9},    // 2/π·asin √0.3: direct tail
      {0.2, 2.5, 3.5, 0.13281730977804911101, 1e-8},    // the reduction switches after ns terms
      {0.5, 0.1, 0.2, 0.67057079610289901317, 1e-8},    // ns = 0 from the start
  };
  for (const BetaCase& c : cases) {
    EXPECT_NEAR(incomplete_beta(c.x, c.p, c.q), c.expected, c.tolerance)
        << "x = " << c.x << ", p = " << c.p << ", q = " << c.q;
  }
}

TEST(IncompleteBeta, EndpointsReturnX) {
  for (double p : {0.5, 7.0}) {
    EXPECT_EQ(incomplete_beta(0.0, p, 0.2), 0.0);
    EXPECT_EQ(incomplete_beta(1.0, p, 0.2), 1.0);
  }
}

// Shapes of 3e9 put the term count cx·(p + q) + q near 6e9, beyond 32 bits.
// The result is 1/2 by symmetry; ln B of such shapes carries an absolute
// rounding of some 1e-5, hence the tolerance.
TEST(IncompleteBeta, ShapesBeyondTheThirtyTwoBitCount) {
  EXPECT_NEAR(incomplete_beta(0.5, 3e9, 3e9), 0.5, 1e-4);
}

TEST(IncompleteBetaDeathTest, ReturnCodesInOrder) {
  EXPECT_RETURN_CODE(incomplete_beta(0.5, 0.0, 3.0), 40);
  EXPECT_RETURN_CODE(incomplete_beta(0.5, 2.0, -1.0), 40);
  EXPECT_RETURN_CODE(incomplete_beta(1.2, 0.0, 3.0), 40);  // shapes are checked first
  EXPECT_RETURN_CODE(incomplete_beta(0.5, NaN, 3.0), 40);
  EXPECT_RETURN_CODE(incomplete_beta(0.5, 2.0, INF), 40);
  EXPECT_RETURN_CODE(incomplete_beta(0.5, 1e308, 1e308), 40);  // p + q overflows
  EXPECT_RETURN_CODE(incomplete_beta(1.2, 2.0, 3.0), 41);
  EXPECT_RETURN_CODE(incomplete_beta(-0.1, 2.0, 3.0), 41);
  EXPECT_RETURN_CODE(incomplete_beta(NaN, 2.0, 3.0), 41);
}

TEST(InverseIncompleteBeta, MatchesReferenceValues) {
  // Closed forms: I_0.5(2, 3) = 0.6875; sin²(π/10) for (1/2, 1/2, 0.2); the uniform.
  EXPECT_NEAR(inverse_incomplete_beta(2.0, 3.0, 0.6875), 0.5, 1e-9);
  EXPECT_NEAR(inverse_incomplete_beta(0.5, 0.5, 0.2), 0.095491502812526287949, 1e-8);
  EXPECT_NEAR(inverse_incomplete_beta(1.0, 1.0, 0.3), 0.3, 1e-9);
  // The 5 % point of F(3, 20), 3.0983912121 (multiple precision), from
  // df2/(df2 + df1·F) ~ Beta(10, 1.5).
  const double y = inverse_incomplete_beta(10.0, 1.5, 0.05);
  EXPECT_NEAR((20.0 / 3.0) * (1.0 - y) / y, 3.0983912121, 1e-6);
}

TEST(InverseIncompleteBeta, EndpointsReturnAlpha) {
  EXPECT_EQ(inverse_incomplete_beta(2.0, 3.0, 0.0), 0.0);
  EXPECT_EQ(inverse_incomplete_beta(2.0, 3.0, 1.0), 1.0);
}

// The inverse fed back to the ratio gives alpha back, on both tails and for
// every starting approximation: both shapes above 1; a tiny q (t ≤ 0); small
// shapes with t ≤ 1; a large p with t > 1. The search stops at a Newton step
// of 1e-7 and the ratio is good to 1e-8, so the probability error is bounded
// by 1e-7 times the density plus 2e-8. (Roots within about 1e-6 of 0 or 1 are
// left out: the absolute stopping test is all the accuracy there is there.)
TEST(InverseIncompleteBeta, RoundTripThroughTheRatio) {
  struct Case {
    double p, q, alpha;
  };
  const Case cases[] = {{2.0, 3.0, 0.001}, {2.0, 3.0, 0.5},   {2.0, 3.0, 0.999}, {30.0, 4.5, 0.05},
                        {30.0, 4.5, 0.95}, {2.0, 0.05, 0.2},  {2.0, 0.05, 0.3},  {0.5, 0.5, 0.2},
                        {0.5, 0.5, 0.8},   {5.0, 0.5, 0.05},  {5.0, 0.5, 0.95},  {0.3, 40.0, 0.3},
                        {1000.0, 0.5, 0.5}, {1.0, 1.0, 0.7}};
  for (const Case& c : cases) {
    const double x = inverse_incomplete_beta(c.p, c.q, c.alpha);
    ASSERT_GT(x, 0.0);
    ASSERT_LT(x, 1.0);
    const double density = std::exp((c.p - 1.0) * std::log(x) + (c.q - 1.0) * std::log(1.0 - x) +
                                    std::lgamma(c.p + c.q) - std::lgamma(c.p) - std::lgamma(c.q));
    EXPECT_NEAR(incomplete_beta(x, c.p, c.q), c.alpha, 1e-7 * density + 2e-8)
        << "p = " << c.p << ", q = " << c.q << ", alpha = " << c.alpha;
  }
}

// Where alpha·alpha underflows (alpha below about 1.5e-162) the start is
// formed from -2·ln alpha. The search's absolute stopping test leaves the
// answer within about 1e-6 of the true root (4e-101 for (2, 3, 1e-200)).
TEST(InverseIncompleteBeta, TinyAlphaGivesASmallFiniteResult) {
  for (double alpha : {1e-200, 1e-300, std::numeric_limits<double>::denorm_min()}) {
    const double x = inverse_incomplete_beta(2.0, 3.0, alpha);
    EXPECT_GT(x, 0.0) << alpha;
    EXPECT_LT(x, 1e-6) << alpha;
  }
  // Large equal shapes: the root lies 37 standard deviations (3.5e-4) below 1/2.
  EXPECT_NEAR(inverse_incomplete_beta(1e6, 1e6, 1e-300), 0.5 - 37.0 * 3.5355e-4, 1e-3);
}

TEST(InverseIncompleteBetaDeathTest, ReturnCodesInOrder) {
  EXPECT_RETURN_CODE(inverse_incomplete_beta(2.0, 0.0, 0.5), 50);
  EXPECT_RETURN_CODE(inverse_incomplete_beta(-1.0, 3.0, 0.5), 50);
  EXPECT_RETURN_CODE(inverse_incomplete_beta(2.0, 0.0, 1.5), 50);  // shapes are checked first
  EXPECT_RETURN_CODE(inverse_incomplete_beta(NaN, 3.0, 0.5), 50);
  EXPECT_RETURN_CODE(inverse_incomplete_beta(2.0, INF, 0.5), 50);
  EXPECT_RETURN_CODE(inverse_incomplete_beta(2.0, 3.0, 1.5), 51);
  EXPECT_RETURN_CODE(inverse_incomplete_beta(2.0, 3.0, -0.1), 51);
  EXPECT_RETURN_CODE(inverse_incomplete_beta(2.0, 3.0, NaN), 51);
}

// Expected values: √(t²/(n + t²)) with t the two-sided Student t point,
// evaluated in multiple precision.
TEST(CriticalCorrelation, MatchesReferenceValues) {
  EXPECT_NEAR(critical_correlation(0.05, 10.0), 0.57598298644226404, 1e-7);
  EXPECT_NEAR(critical_correlation(0.01, 10.0), 0.70788755132997157, 1e-7);
  EXPECT_NEAR(critical_correlation(0.05, 1.0), 0.99691733373312798, 1e-7);
}

TEST(CriticalCorrelation, LevelsAtTheEnds) {
  EXPECT_EQ(critical_correlation(1.0, 10.0), 0.0);
  EXPECT_EQ(critical_correlation(0.0, 10.0), 1.0);  // the limit of an infinite F point
}

TEST(CriticalCorrelationDeathTest, ReturnCodesInOrder) {
  EXPECT_RETURN_CODE(critical_correlation(0.05, 0.0), 50);
  EXPECT_RETURN_CODE(critical_correlation(0.05, -3.0), 50);
  EXPECT_RETURN_CODE(critical_correlation(1.5, 0.0), 50);  // n is checked first
  EXPECT_RETURN_CODE(critical_correlation(0.0, -1.0), 50);
  EXPECT_RETURN_CODE(critical_correlation(1.5, 10.0), 51);
}

}  // namespace
}  // namespace quorvan

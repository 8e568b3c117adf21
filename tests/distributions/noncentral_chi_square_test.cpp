#include "distributions/noncentral_chi_square.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "distributions/incomplete_gamma.h"
#include "support/noncentral_plain.h"
#include "support/test_support.h"

namespace quorvan {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// Expected probabilities: the Poisson mixture Σ w(k)·P(df/2 + k, x/2) summed to
// convergence in multiple precision.
TEST(NoncentralChiSquare, MatchesReferenceProbabilities) {
  struct Case {
    double x, df, lambda;
    double expected;
  };
  const Case cases[] = {
      {3.841459, 1.0, 0.5, 0.89104539129503870},   // m = 1: the downward pass is k = 0 alone
      {3.841459, 1.0, 20.0, 0.0059995307287434497},
      {10.0, 4.0, 3.0, 0.78376318168178095},
      {3.841459, 1.0, 0.0, 0.95000000534680423},   // λ = 0: the central P(1/2, x/2)
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(noncentral_chi_square(c.x, c.df, c.lambda), c.expected, 5e-8)
        << "x = " << c.x << ", df = " << c.df << ", lambda = " << c.lambda;
  }
}

TEST(NoncentralChiSquare, NoncentralitiesWithoutASum) {
  EXPECT_TRUE(std::isnan(noncentral_chi_square(3.0, 2.0, -1.0)));
  EXPECT_TRUE(std::isnan(noncentral_chi_square(3.0, 2.0, NaN)));
  // Beyond the 32-bit start index: the limit for λ → ∞.
  EXPECT_EQ(noncentral_chi_square(3.0, 2.0, 4294967296.0), 0.0);
  EXPECT_EQ(noncentral_chi_square(3.0, 2.0, INF), 0.0);
  EXPECT_EQ(noncentral_chi_square(INF, 2.0, INF), 1.0);
}

// Expected noncentralities: the roots of the mixture, found in multiple
// precision. The bisection stops at a relative bracket width of 1e-6.
TEST(ChiSquareNoncentrality, MatchesReferenceRoots) {
  struct Case {
    double x, df, p;
    double expected;
  };
  const Case cases[] = {
      {3.841459, 1.0, 0.2, 7.8488607656355784},   // stops by the width test in step 25
      {9.487729, 4.0, 0.1, 15.405051805363452},
      {124.3421134, 100.0, 0.001, 89.894016328176924},  // the bracket moves up to [80, 160]
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(chi_square_noncentrality(c.x, c.df, c.p), c.expected, 1e-6 * c.expected)
        << "x = " << c.x << ", df = " << c.df << ", p = " << c.p;
  }
  EXPECT_NEAR(chi_square_noncentrality(3.841459, 1.0, 0.2), 7.84886, 5e-6);
  EXPECT_NEAR(chi_square_noncentrality(9.487729, 4.0, 0.1), 15.40505, 5e-6);
}

// When p is not below the probability at any noncentrality, the bracket is
// [0, 80], every step lowers hi, and all 30 steps give 80/2^30.
TEST(ChiSquareNoncentrality, UnreachableProbabilitiesRunAllSteps) {
  EXPECT_EQ(chi_square_noncentrality(0.0, 1.0, 0.2), 80.0 / 1073741824.0);
  EXPECT_EQ(chi_square_noncentrality(3.841459, 1.0, 1.5), 80.0 / 1073741824.0);
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(NoncentralChiSquare, MatchesThePlainSumBitForBit) {
  for (const double df : {0.5, 1.0, 4.0, 100.0, 1e5}) {
    for (const double lambda : {1e-12, 0.5, 3.0, 80.0, 1000.0}) {
      for (const double x : {0.0, 0.3 * df, df + lambda, 3.0 * (df + lambda)}) {
        EXPECT_TRUE(same_bits(noncentral_chi_square(x, df, lambda), plain::noncentral_chi_square(x, df, lambda)))
            << x << " " << df << " " << lambda;
      }
    }
  }
}

// The bracket found by doubling and halving is the one of climbing a step at
// a time: the same bisection, the same double. The target powers put the root
// on the first grid step and as far up as step 28 (x, df from the chi-square
// test at level 0.05, as the power-target search has them).
TEST(ChiSquareNoncentrality, MatchesThePlainClimbBitForBit) {
  for (const double df : {1.0, 3.0, 10.0, 100.0, 1e4, 1e5}) {
    const double x = chi_square_quantile(0.95, df);
    for (const double p : {0.999, 0.9, 0.5, 0.2, 0.05, 0.001, 1e-6}) {
      EXPECT_TRUE(same_bits(chi_square_noncentrality(x, df, p), plain::chi_square_noncentrality(x, df, p)))
          << x << " " << df << " " << p;
    }
  }
  // Probabilities no noncentrality reaches: the bracket [0, 80].
  EXPECT_TRUE(same_bits(chi_square_noncentrality(0.0, 1.0, 0.2), plain::chi_square_noncentrality(0.0, 1.0, 0.2)));
  EXPECT_TRUE(same_bits(chi_square_noncentrality(3.841459, 1.0, 1.5), plain::chi_square_noncentrality(3.841459, 1.0, 1.5)));
}

// A target equal to the probability at a grid point is no bracket end: the
// climb keeps the point below it as the lower end. Here the probability at
// 160 (or at 80) is taken as the target itself, so the bracket is [80, 240]
// (or [0, 160]), not [160, 240] (or [80, 160]).
TEST(ChiSquareNoncentrality, ATieOnTheGridKeepsTheLowerEnd) {
  const double x = chi_square_quantile(0.95, 200.0);
  for (const double tie_at : {80.0, 160.0}) {
    const double p = noncentral_chi_square(x, 200.0, tie_at);
    ASSERT_GT(noncentral_chi_square(x, 200.0, tie_at - 80.0 + 1e-9), p);
    ASSERT_LT(noncentral_chi_square(x, 200.0, tie_at + 80.0), p);
    const double fast = chi_square_noncentrality(x, 200.0, p);
    EXPECT_TRUE(same_bits(fast, plain::chi_square_noncentrality(x, 200.0, p))) << tie_at;
    // The root is the tie point itself; bisecting [80, 240] lands on it only
    // within the relative width, bisecting [160, 240] would start on it.
    EXPECT_NEAR(fast, tie_at, 1e-6 * tie_at);
  }
}

TEST(ChiSquareNoncentralityDeathTest, ReturnCodesInOrder) {
  EXPECT_RETURN_CODE(chi_square_noncentrality(3.0, 0.0, 0.2), 71);
  EXPECT_RETURN_CODE(chi_square_noncentrality(-1.0, 0.0, 0.2), 71);  // df is checked first
  EXPECT_RETURN_CODE(chi_square_noncentrality(3.0, NaN, 0.2), 71);
  EXPECT_RETURN_CODE(chi_square_noncentrality(3.0, INF, 0.2), 71);
  EXPECT_RETURN_CODE(chi_square_noncentrality(-1.0, 1.0, 0.2), 72);
  EXPECT_RETURN_CODE(chi_square_noncentrality(-1.0, 1.0, 0.0), 72);  // then x
  EXPECT_RETURN_CODE(chi_square_noncentrality(NaN, 1.0, 0.2), 72);
  EXPECT_RETURN_CODE(chi_square_noncentrality(INF, 1.0, 0.2), 72);
  EXPECT_RETURN_CODE(chi_square_noncentrality(3.0, 1.0, 0.0), 73);
  EXPECT_RETURN_CODE(chi_square_noncentrality(3.0, 1.0, -0.5), 73);
  EXPECT_RETURN_CODE(chi_square_noncentrality(3.0, 1.0, NaN), 73);
}

}  // namespace
}  // namespace quorvan

#include "distributions/noncentral_f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/test_support.h"

namespace quorvan {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// Expected powers: the Poisson mixture 1 - Σ w(k)·I_y(df1/2 + k, df2/2) summed
// to convergence in multiple precision. The routine's terms stop at 1e-10 and
// the beta ratios are good to 1e-8.
TEST(NoncentralFTail, MatchesReferencePowers) {
  struct Case {
    double f, df1, df2, lambda;
    double expected;
  };
  const Case cases[] = {
      {4.351244, 1.0, 20.0, 5.0, 0.56675006670492165},   // 5 % point of F(1, 20)
      {4.351244, 1.0, 20.0, 0.5, 0.10339682181768411},   // m = 1: the downward pass is k = 0 alone
      {3.885294, 2.0, 12.0, 10.0, 0.70150832344645519},  // 5 % point of F(2, 12)
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(noncentral_f_tail(c.f, c.df1, c.df2, c.lambda), c.expected, 5e-8)
        << "f = " << c.f << ", df1 = " << c.df1 << ", df2 = " << c.df2 << ", lambda = " << c.lambda;
  }
}

// f = 0 makes every beta ratio 0: each pass ends after one term, result exactly 1.
TEST(NoncentralFTail, ZeroFGivesExactlyOne) {
  EXPECT_EQ(noncentral_f_tail(0.0, 3.0, 30.0, 7.0), 1.0);
  EXPECT_EQ(noncentral_f_tail(0.0, 1.0, 5.0, 0.5), 1.0);
}

// λ = 400 starts at m = 200, where the beta ratios are already negligible:
// the result is 1 to within 1e-10.
TEST(NoncentralFTail, LargeNoncentralityEndsAtTheMode) {
  EXPECT_NEAR(noncentral_f_tail(2.0, 3.0, 30.0, 400.0), 1.0, 1e-10);
}

// λ = 0 is the central distribution: at the 5 % point of F(1, 20) the tail is
// 0.05 (0.0499999881 in multiple precision), and a vanishing λ tends to it.
TEST(NoncentralFTail, ZeroNoncentralityIsTheCentralTail) {
  EXPECT_NEAR(noncentral_f_tail(4.351244, 1.0, 20.0, 0.0), 0.0499999881262368, 1e-8);
  EXPECT_NEAR(noncentral_f_tail(4.351244, 1.0, 20.0, 1e-12), 0.0499999881262368, 1e-8);
}

TEST(NoncentralFTail, NegativeOrNaNNoncentralityGivesNaN) {
  EXPECT_TRUE(std::isnan(noncentral_f_tail(2.0, 3.0, 30.0, -1.0)));
  EXPECT_TRUE(std::isnan(noncentral_f_tail(2.0, 3.0, 30.0, NaN)));
}

// λ/2 + 0.499999 at or beyond 2^31 does not fit the 32-bit start index: the
// result is the limit for λ → ∞, 1 (0 when y rounds to 1). Just below the
// bound the exact summation runs, ends at the mode and gives the same 1.
TEST(NoncentralFTail, NoncentralityBeyondTheThirtyTwoBitIndex) {
  const double last_exact = 2.0 * (2147483647.0 - 0.5);  // m = 2147483647
  EXPECT_NEAR(noncentral_f_tail(1000.0, 1.0, 1.0, last_exact), 1.0, 1e-10);
  EXPECT_EQ(noncentral_f_tail(1000.0, 1.0, 1.0, 4294967296.0), 1.0);
  EXPECT_EQ(noncentral_f_tail(2.0, 3.0, 30.0, 1e308), 1.0);
  EXPECT_EQ(noncentral_f_tail(2.0, 3.0, 30.0, INF), 1.0);
  EXPECT_EQ(noncentral_f_tail(INF, 3.0, 30.0, INF), 0.0);
}

// An f so large that df1·f overflows takes y as its limit 1: every beta ratio
// is 1 and the tail is 1 - Σ w(k), zero to the series' truncation.
TEST(NoncentralFTail, OverflowingFGivesAZeroTail) {
  EXPECT_NEAR(noncentral_f_tail(1e308, 10.0, 20.0, 5.0), 0.0, 1e-9);
  EXPECT_NEAR(noncentral_f_tail(INF, 10.0, 20.0, 5.0), 0.0, 1e-9);
}

// The routine checks nothing itself: bad degrees of freedom or a negative f
// reach incomplete_beta, which ends the program.
TEST(NoncentralFTailDeathTest, BadArgumentsEndInTheBetaRatio) {
  EXPECT_RETURN_CODE(noncentral_f_tail(2.0, 3.0, 0.0, 5.0), 40);
  EXPECT_RETURN_CODE(noncentral_f_tail(-1.0, 1.0, 20.0, 5.0), 41);
}

}  // namespace
}  // namespace quorvan

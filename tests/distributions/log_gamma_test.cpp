#include "distributions/log_gamma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvan {
namespace {

struct Case {
  double x;
  double expected;
  double tolerance;
};

// Expected values: ln Γ(x) evaluated to 20 digits in multiple-precision
// arithmetic. The tolerance is the series' 2e-11 plus double rounding of the
// result's size.
TEST(LogGamma, MatchesHighPrecisionValues) {
  const Case cases[] = {
      {0.5, 0.57236494292470008707, 2e-11},    // ln √π: shifted by 7 factors
      {3.5, 1.2009736023470742248, 2e-11},     // half-whole: factors exact
      {6.999999, 6.5792493392258426692, 2e-11},  // a single shift factor
      {7.0, 6.5792512120101009951, 2e-11},     // no shift
      {10.0, 12.801827480081469611, 2e-11},
      {100.0, 359.13420536957539878, 1e-12},   // series remainder ~1e-17 here
      {1e6, 12815504.56914761166, 4e-9},       // ulp of the result is 1.9e-9
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(log_gamma(c.x), c.expected, c.tolerance) << "x = " << c.x;
  }
}

// At 1 and 2 the shift reaches exactly 7 through the product 720, so the
// result is the series' own error at 7: the first omitted terms,
// -1/(1188·7⁹) + 691/(360360·7¹¹) - ..., about -1.995e-11 (worked by hand).
TEST(LogGamma, WholeArgumentsShowTheSeriesRemainder) {
  EXPECT_EQ(log_gamma(1.0), log_gamma(2.0));
  EXPECT_NEAR(log_gamma(1.0), -1.995e-11, 5e-14);
  EXPECT_NE(log_gamma(1.0), 0.0);
}

TEST(LogGamma, NonPositiveArgumentsGiveZero) {
  for (double x : {0.0, -0.0, -0.5, -1.0, -1e300, -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(log_gamma(x), 0.0) << "x = " << x;
  }
}

// Below 2^-54 the shift's first factor (x - 1) + 1 rounds to 0; the routine
// returns -ln x there, ln Γ(x) to within 0.58·x (closed form near 0).
TEST(LogGamma, ArgumentsTooSmallForTheShiftGiveMinusLogX) {
  EXPECT_DOUBLE_EQ(log_gamma(1e-300), 690.77552789821370521);
  EXPECT_DOUBLE_EQ(log_gamma(0x1p-54), 54.0 * std::log(2.0));
  EXPECT_DOUBLE_EQ(log_gamma(std::numeric_limits<double>::denorm_min()), 744.44007192138126231);
}

TEST(LogGamma, NonFiniteArguments) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(log_gamma(inf), inf);
  EXPECT_TRUE(std::isnan(log_gamma(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
}  // namespace quorvan

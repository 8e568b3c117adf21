#include "distributions/normal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace quorvan {
namespace {

// Upper tails Q(x) = erfc(x/√2)/2 evaluated to 20 digits in multiple-precision
// arithmetic; the tolerance is the stated accuracy of each formula: 4e-12
// absolute up to 1.28, 4e-11 relative above.
TEST(NormalTail, MatchesHighPrecisionUpperTails) {
  struct Case {
    double x;
    double expected;
  };
  const Case cases[] = {
      {0.0, 0.5},
      {0.5, 0.30853753872598689636},
      {1.28, 0.10027256795444209305},   // last point of the rational formula
      {1.96, 0.024997895148220434137},  // first formula beyond 1.28
      {3.0, 0.0013498980316300945267},
      {7.0, 1.2798125438858350044e-12},
      {7.5, 3.1908916729108962278e-14},
      {18.66, 5.2365606056072066375e-78},  // the last x with a nonzero upper tail
  };
  for (const Case& c : cases) {
    const double tolerance = c.x <= 1.28 ? 4e-12 : 4e-11 * c.expected;
    EXPECT_NEAR(normal_tail(c.x, true), c.expected, tolerance) << "x = " << c.x;
  }
}

TEST(NormalTail, LowerTailIsTheComplement) {
  EXPECT_EQ(normal_tail(0.0, false), 0.5);
  EXPECT_NEAR(normal_tail(1.96, false), 0.975002104851779565863, 4e-12);
  // At -8 the lower tail is the upper tail of 8: 6.22e-16, to 4e-11 relative.
  EXPECT_NEAR(normal_tail(-8.0, false), 6.2209605742717841235e-16, 4e-11 * 6.22e-16);
}

// Beyond 7 a tail that is complemented is exactly 1 (no formula is used);
// beyond 18.66 the upper tail is exactly 0. Both bounds are strict.
TEST(NormalTail, FixedValuesBeyondTheBounds) {
  EXPECT_EQ(normal_tail(7.0000001, false), 1.0);
  EXPECT_LT(normal_tail(7.0, false), 1.0);
  EXPECT_EQ(normal_tail(-7.0000001, true), 1.0);
  EXPECT_EQ(normal_tail(18.6600001, true), 0.0);
  EXPECT_GT(normal_tail(18.66, true), 0.0);
  EXPECT_EQ(normal_tail(-18.6600001, false), 0.0);
  EXPECT_EQ(normal_tail(std::numeric_limits<double>::infinity(), true), 0.0);
  EXPECT_EQ(normal_tail(-std::numeric_limits<double>::infinity(), true), 1.0);
}

// The tail of -x is the other tail of x, bit for bit; up to 7, where the
// complement is still formed, the two tails add up to 1.
TEST(NormalTail, ReflectionAndComplement) {
  for (double x = -9.0; x <= 9.0; x += 0.37) {
    EXPECT_EQ(normal_tail(-x, true), normal_tail(x, false)) << "x = " << x;
    EXPECT_EQ(normal_tail(-x, false), normal_tail(x, true)) << "x = " << x;
    if (std::fabs(x) <= 7.0) {
      EXPECT_NEAR(normal_tail(x, true) + normal_tail(x, false), 1.0, 1e-15) << "x = " << x;
    }
  }
}

TEST(NormalTail, FormulasMeetAt128) {
  const double below = normal_tail(1.28, true);
  const double above = normal_tail(std::nextafter(1.28, 2.0), true);
  EXPECT_NEAR(below, 0.1002725680, 1e-10);
  EXPECT_NEAR(above, 0.1002725680, 1e-10);
  EXPECT_NEAR(below, above, 2e-12);
}

TEST(NormalTail, NaNGivesNaN) {
  EXPECT_TRUE(std::isnan(normal_tail(std::numeric_limits<double>::quiet_NaN(), true)));
}

// Expected deviates: the worked values of the algorithm (good to about 1.5e-8,
// 1.8e-8 at the end of its range) and, where stated, the exact quantile.
TEST(NormalQuantile, KnownDeviates) {
  struct Case {
    double p;
    double expected;
    double tolerance;
  };
  const Case cases[] = {
      {0.975, 1.95996400, 1e-8},   // exact 1.959963985
      {0.025, -1.95996400, 1e-8},
      {0.8, 0.8416212, 1e-7},      // exact 0.8416212336
      {0.9999999, 5.1993376, 1e-7},  // exact 5.1993375823
      {1e-20, -9.2623400931859759, 2e-8},  // smallest usable tail (exact): the largest error
  };
  for (const Case& c : cases) {
    std::int32_t fault = -1;
    EXPECT_NEAR(normal_quantile(c.p, fault), c.expected, c.tolerance) << "p = " << c.p;
    EXPECT_EQ(fault, 0) << "p = " << c.p;
    EXPECT_TRUE(normal_quantile_in_range(c.p)) << "p = " << c.p;
    EXPECT_EQ(normal_quantile(c.p), normal_quantile(c.p, fault)) << "p = " << c.p;
  }
  std::int32_t fault = -1;
  EXPECT_EQ(normal_quantile(0.5, fault), 0.0);
  EXPECT_EQ(fault, 0);
}

TEST(NormalQuantile, UnusableProbabilitiesSetTheFault) {
  for (double p : {0.0, 1.0, 1e-21, 1.5, -0.5, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    std::int32_t fault = 0;
    EXPECT_EQ(normal_quantile(p, fault), 0.0) << "p = " << p;
    EXPECT_EQ(fault, 1) << "p = " << p;
    EXPECT_FALSE(normal_quantile_in_range(p)) << "p = " << p;
    EXPECT_EQ(normal_quantile(p), 0.0) << "p = " << p;
  }
}

// The quantile fed to the tail gives back the probability, to the quantile's
// 1.5e-8 times the density.
TEST(NormalQuantile, RoundTripThroughTheTail) {
  for (double p = 0.001; p < 1.0; p += 0.0371) {
    std::int32_t fault;
    const double z = normal_quantile(p, fault);
    const double density = std::exp(-0.5 * z * z) / std::sqrt(2.0 * M_PI);
    EXPECT_NEAR(normal_tail(z, false), p, 1.5e-8 * density + 1e-15) << "p = " << p;
  }
}

}  // namespace
}  // namespace quorvan

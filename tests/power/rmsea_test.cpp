// Fit tests by the RMSEA: 30-digit references for the three tests, the level
// kept where the alternative meets the null, the detectable RMSEA fed back,
// and the refusals.
#include <gtest/gtest.h>

#include "power/rmsea.h"

namespace quorvan {
namespace {

struct RmseaCase {
  double level;
  double df;
  std::int32_t n;
  double rmsea0;
  double rmsea1;
  double power;
};

// Poisson mixture of incomplete gammas in mpmath (tests/reference/regressions_reference.py).
const RmseaCase REFERENCE[] = {
#define RMSEA_REFERENCE
#include "reference/regressions_reference.inc"
#undef RMSEA_REFERENCE
};

TEST(Rmsea, PowersMatchReferences) {
  for (const RmseaCase& c : REFERENCE) {
    const RmseaDesign design{c.level, c.df, c.rmsea0, c.rmsea1};
    EXPECT_NEAR(rmsea_power(design, c.n), c.power, 1e-10) << fit_test_name(fit_test(design)) << " " << c.n;
  }
}

// As ε1 approaches ε0 from either side the power falls to the level: the
// critical value is the null distribution's α point on the right side.
TEST(Rmsea, PowerAtTheNullIsTheLevel) {
  for (const double rmsea1 : {0.05 * (1 + 1e-9), 0.05 * (1 - 1e-9), 1e-9}) {
    const double rmsea0 = rmsea1 == 1e-9 ? 0.0 : 0.05;
    for (const std::int32_t n : {2, 150, 20000}) {
      EXPECT_NEAR(rmsea_power({0.05, 23, rmsea0, rmsea1}, n), 0.05, 1e-7) << rmsea0 << " " << rmsea1 << " " << n;
    }
  }
}

TEST(Rmsea, KindOfTestFollowsTheTwoValues) {
  EXPECT_EQ(fit_test({0.05, 10, 0.0, 0.05}), FitTest::exact);
  EXPECT_EQ(fit_test({0.05, 10, 0.05, 0.08}), FitTest::close);
  EXPECT_EQ(fit_test({0.05, 10, 0.05, 0.01}), FitTest::not_close);
  const RmseaStatistic s = rmsea_statistic({0.05, 40, 0.05, 0.08}, 201);
  EXPECT_DOUBLE_EQ(s.null_noncentrality, 200 * 40 * 0.05 * 0.05);
  EXPECT_DOUBLE_EQ(s.alternative_noncentrality, 200 * 40 * 0.08 * 0.08);
}

TEST(Rmsea, DetectableRmseaReachesThePower) {
  for (const RmseaDesign side : {RmseaDesign{0.05, 40, 0.05, 0.08}, RmseaDesign{0.05, 40, 0.05, 0.01},
                                 RmseaDesign{0.01, 5, 0.0, 0.05}}) {
    const std::optional<double> found = detectable_rmsea(side, 400, 0.8);
    ASSERT_TRUE(found) << fit_test_name(fit_test(side));
    RmseaDesign at = side;
    at.rmsea1 = *found;
    EXPECT_GE(rmsea_power(at, 400), 0.8);
    at.rmsea1 = *found + (side.rmsea0 - *found) * 1e-6;  // a little nearer the null
    EXPECT_LT(rmsea_power(at, 400), 0.8);
  }
  // Not-close fit with few observations: even ε1 = 0 falls short.
  EXPECT_FALSE(detectable_rmsea({0.05, 10, 0.05, 0.01}, 50, 0.8));
}

TEST(Rmsea, Refusals) {
  EXPECT_FALSE(rmsea_refusal({0.05, 40, 0.05, 0.08}));
  EXPECT_TRUE(rmsea_refusal({0.05, 40, 0.05, 0.05}));
  EXPECT_TRUE(rmsea_refusal({0.05, 0, 0.05, 0.08}));
  EXPECT_TRUE(rmsea_refusal({0.05, 40, -0.01, 0.08}));
  EXPECT_TRUE(rmsea_refusal({0.0, 40, 0.05, 0.08}));
}

}  // namespace
}  // namespace quorvan

// Rank tests: the efficiency method as the t test at N·ARE where N·ARE is
// whole, Noether's sample sizes from his formulas, the detectable effects
// fed back, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "power/rank_tests.h"
#include "power/t_test.h"

namespace quorvan {
namespace {

// Laplace parents have ARE 3/2: 10 observations do what 15 do for the t test.
TEST(RankTests, EfficiencyMethodIsTheTTestAtNTimesAre) {
  for (const Alternative alternative : {Alternative::two_sided, Alternative::greater, Alternative::less}) {
    for (const TSamples samples : {TSamples::one, TSamples::paired, TSamples::two}) {
      // The sign of d follows the alternative, so every case sits on the side it tests.
      const double d = alternative == Alternative::less ? -0.45 : 0.45;
      const RankTestDesign rank{0.05, samples, RankMethod::efficiency, RankParent::laplace, d, 0.5, 1.0, alternative};
      const TTestDesign t{0.05, samples, d, alternative};
      // An ARE of 3/2 maps 10 to 15 and 40 to 60. Both are whole, so no rounding comes between the
      // two powers.
      EXPECT_NEAR(rank_test_power(rank, 10), t_test_power(t, 15), 1e-14);
      EXPECT_NEAR(rank_test_power(rank, 40), t_test_power(t, 60), 1e-14);
    }
  }
  // The normal ARE is 3/π ≈ 0.955, the logistic π²/9 ≈ 1.097, and the minimum 108/125 = 0.864.
  EXPECT_DOUBLE_EQ(rank_test_efficiency(RankParent::normal), 3 / std::numbers::pi);
  EXPECT_DOUBLE_EQ(rank_test_efficiency(RankParent::logistic), std::numbers::pi * std::numbers::pi / 9);
  EXPECT_DOUBLE_EQ(rank_test_efficiency(RankParent::min_are), 108.0 / 125);
}

TEST(RankTests, NoetherSampleSizes) {
  constexpr double Z_975 = 1.959963984540054, Z_80 = 0.8416212335729143;
  // (z + z)² ≈ 7.849 for a two-sided 0.05 test at power 0.8.
  const double sum = (Z_975 + Z_80) * (Z_975 + Z_80);
  struct Case {
    TSamples samples;
    double p;
    double ratio;
    double total;  // Noether's N (both samples together for two samples)
  };
  // The two-sample cases divide by 12·c(1 − c)·(p − 1/2)² with c = 1/(1 + ratio), giving 0.25 for
  // ratio 1 and 0.1875 for ratio 3. The first case gives N ≈ 7.849/0.0675 ≈ 116.3, so N1 = ⌈58.14⌉
  // = 59.
  const Case cases[] = {
      {TSamples::two, 0.65, 1.0, sum / (12 * 0.25 * 0.15 * 0.15)},
      {TSamples::two, 0.4, 3.0, sum / (12 * 0.1875 * 0.1 * 0.1)},
      {TSamples::one, 0.7, 1.0, sum / (3 * 0.2 * 0.2)},
  };
  for (const Case& c : cases) {
    const RankTestDesign design{0.05, c.samples, RankMethod::noether, RankParent::normal, 0, c.p, c.ratio};
    // N1 is the first with N1·(1 + ratio) at or above Noether's N (N2 = ratio·N1 is whole here).
    const auto first = static_cast<std::int32_t>(std::ceil(c.samples == TSamples::two ? c.total / (1 + c.ratio) : c.total));
    EXPECT_LT(rank_test_power(design, first - 1), 0.8) << c.p;
    EXPECT_GE(rank_test_power(design, first), 0.8) << c.p;
  }
}

TEST(RankTests, DetectableEffectReachesThePower) {
  const RankTestDesign designs[] = {
      {0.05, TSamples::two, RankMethod::efficiency, RankParent::min_are, 0.3, 0.5, 2.0},
      {0.05, TSamples::paired, RankMethod::efficiency, RankParent::logistic, -0.3, 0.5, 1.0, Alternative::less},
      {0.05, TSamples::two, RankMethod::noether, RankParent::normal, 0, 0.3},
      {0.01, TSamples::one, RankMethod::noether, RankParent::normal, 0, 0.6, 1.0, Alternative::greater},
  };
  for (const RankTestDesign& design : designs) {
    // This is the effect at which 60 subjects reach 0.9.
    const std::optional<double> effect = detectable_rank_effect(design, 60, 0.9);
    ASSERT_TRUE(effect) << rank_method_name(design);
    RankTestDesign at = design;
    // Noether's method takes its effect as p_greater, whose no-effect value is 0.5; the efficiency
    // method takes d, whose no-effect value is 0.
    double& field = design.method == RankMethod::noether ? at.p_greater : at.d;
    const double none = design.method == RankMethod::noether ? 0.5 : 0.0;
    field = *effect;
    EXPECT_GE(rank_test_power(at, 60), 0.9) << rank_method_name(design);
    // Stepping a millionth of the way back toward no effect must lose the target.
    field = *effect + (none - *effect) * 1e-6;
    EXPECT_LT(rank_test_power(at, 60), 0.9) << rank_method_name(design);
  }
}

TEST(RankTests, NamesAndRefusals) {
  // The ARE is printed to four decimals, with π²/9 ≈ 1.0966.
  EXPECT_EQ(rank_method_name({0.05, TSamples::two, RankMethod::efficiency, RankParent::logistic}),
            "t test at N·ARE, logistic parent (ARE 1.0966)");
  // p 0.5 is refused only with the flag true, while p 1.0 is refused with it false. The last row
  // refuses d 0 for the efficiency method with the flag true.
  EXPECT_TRUE(rank_test_refusal({0.05, TSamples::two, RankMethod::noether, RankParent::normal, 0, 0.5}, true));
  EXPECT_FALSE(rank_test_refusal({0.05, TSamples::two, RankMethod::noether, RankParent::normal, 0, 0.5}, false));
  EXPECT_TRUE(rank_test_refusal({0.05, TSamples::two, RankMethod::noether, RankParent::normal, 0, 1.0}, false));
  EXPECT_TRUE(rank_test_refusal({0.05, TSamples::one, RankMethod::efficiency, RankParent::normal, 0.0}, true));
}

}  // namespace
}  // namespace quorvan

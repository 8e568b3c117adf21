// The catalogue of tests: descriptors in the order of the enum, the ways of
// giving an effect turned into the design the test's factory makes, and the
// dispatch of a design to its test's routines.
#include "power/catalogue.h"

#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace quorvan {
namespace {

TEST(Catalogue, DescriptorsFollowTheEnumAndAreFoundByName) {
  const auto tests = catalogue();
  ASSERT_EQ(tests.size(), static_cast<std::size_t>(quorvan::Test::chisq) + 1);
  for (std::size_t i = 0; i < tests.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(tests[i].test), i);
    EXPECT_EQ(&descriptor(tests[i].test), &tests[i]);
    EXPECT_EQ(descriptor_named(tests[i].name), &tests[i]);
    EXPECT_FALSE(tests[i].ways.empty());
  }
  EXPECT_EQ(descriptor_named("Anova"), nullptr);
  EXPECT_EQ(descriptor_named(""), nullptr);
}

double lambda_of(const Design& design) { return std::get<FTestDesign>(design).noncentrality_per_unit; }

TEST(Catalogue, EachWayOfGivingTheEffectMakesTheTestsDesign) {
  DesignParameters p;
  p.groups = 4;
  p.levels_b = 3;
  const std::vector<double> effects = {1, -1, 0.5, 0};
  // Effects 1, -1, 0.5, 0: mean 0.125, SS = 2.1875; over sd² = 4.
  EXPECT_DOUBLE_EQ(lambda_of(make_design(quorvan::Test::anova, p, Effect{EffectWay::effects, 0, effects, 2})), 2.1875 / 4);
  // Four means over a range of 3: SS = (64 − 4)·1·1/12 = 5.
  EXPECT_DOUBLE_EQ(lambda_of(make_design(quorvan::Test::blocks, p, Effect{EffectWay::range, 3, {}, 1})), 5);
  EXPECT_DOUBLE_EQ(lambda_of(make_design(quorvan::Test::anova, p, Effect{EffectWay::delta, 0.1})), 0.4);
  EXPECT_DOUBLE_EQ(lambda_of(make_design(quorvan::Test::anova, p, Effect{EffectWay::f, 0.5})), 1);
  // twoway: the design's λ₁ is that of a level of A times B.
  EXPECT_DOUBLE_EQ(lambda_of(make_design(quorvan::Test::twoway, p, Effect{EffectWay::delta, 0.1})), 1.2);
  EXPECT_DOUBLE_EQ(lambda_of(make_design(quorvan::Test::paired, p, Effect{EffectWay::difference, 1, {}, 2})), 0.25);
  EXPECT_DOUBLE_EQ(lambda_of(make_design(quorvan::Test::paired, p, Effect{EffectWay::d, -0.5})), 0.25);

  p.p1 = 0.5;
  p.ratio = 2;
  const Design proportions = make_design(quorvan::Test::proportions, p, Effect{EffectWay::p2, 0.7});
  const ProportionsDesign direct = make_proportions_design(p.level, 0.5, 0.7, 2);
  EXPECT_EQ(proportions_power(std::get<ProportionsDesign>(proportions), 40), proportions_power(direct, 40));
  const Design correlation = make_design(quorvan::Test::correlation, p, Effect{EffectWay::rho, 0.3});
  EXPECT_EQ(std::get<CorrelationDesign>(correlation).rho, 0.3);
}

TEST(Catalogue, DispatchReachesEachTestsRoutines) {
  const Design generic = generic_f_design(0.05, 2, 1, 5, 0.2);  // df2 = N − 5
  EXPECT_EQ(smallest_size(generic), 6);
  EXPECT_EQ(smallest_size(Design{CorrelationDesign{0.05, 0.3}}), 3);
  EXPECT_EQ(smallest_size(Design{make_proportions_design(0.05, 0.5, 0.7, 1)}), 1);

  EXPECT_EQ(power_at(generic, 20), f_test_power(std::get<FTestDesign>(generic), 20));
  EXPECT_EQ(power_at(Design{one_way_design(0.05, 3, 0)}, 20), std::nullopt);  // unusable noncentrality
  EXPECT_EQ(power_at(Design{CorrelationDesign{0.05, 0.3}}, 50), correlation_power(0.05, 50, 0.3));
}

TEST(Catalogue, DetectableEffectStatesTheTestsMeasures) {
  DesignParameters p;
  p.groups = 3;
  p.levels_b = 2;
  const auto anova = descriptor(quorvan::Test::anova).detectable_effect(p, 20, 0.8);
  ASSERT_EQ(anova.size(), 3U);
  ASSERT_TRUE(anova[0].value);
  EXPECT_DOUBLE_EQ(*anova[1].value, *anova[0].value / 3);
  EXPECT_DOUBLE_EQ(*anova[2].value, std::sqrt(*anova[1].value));
  // The found λ₁ gives the power asked for.
  EXPECT_NEAR(*power_at(one_way_design(p.level, 3, *anova[0].value), 20), 0.8, 1e-5);

  const auto twoway = descriptor(quorvan::Test::twoway).detectable_effect(p, 20, 0.8);
  ASSERT_TRUE(twoway[0].value);
  EXPECT_DOUBLE_EQ(*twoway[1].value, *twoway[0].value / 6);

  const auto paired = descriptor(quorvan::Test::paired).detectable_effect(p, 1, 0.8);  // df2 = 0: no test
  ASSERT_EQ(paired.size(), 1U);
  EXPECT_EQ(paired[0].value, std::nullopt);
}

}  // namespace
}  // namespace quorvan

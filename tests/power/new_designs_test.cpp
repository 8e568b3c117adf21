// The t tests, the chi-square test, regression and the two-way design's other
// effects, through the catalogue: published worked examples, closed forms and
// identities between tests, each computed independently of the routine tested.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>
#include <utility>

#include "power/catalogue.h"

namespace quorvan {
namespace {

using Given = std::initializer_list<std::pair<const char*, ParameterValue>>;

// The test's defaults with `given` set.
ParameterValues values_of(quorvan::Test test, Given given) {
  ParameterValues values = defaults_of(descriptor(test));
  for (const auto& [name, value] : given) values.set(name, value);
  return values;
}

Design design_of(quorvan::Test test, Given given, Effect e) { return make_design(test, values_of(test, given), e); }

double power_of(const Design& design, std::int32_t n) { return *power_at(design, n); }

// The standard normal's upper tail, from the complementary error function.
double upper_normal(double z) { return 0.5 * std::erfc(z / std::numbers::sqrt2); }

TEST(NewDesigns, PublishedSampleSizes) {
  EXPECT_EQ(*size_reaching(design_of(quorvan::Test::ttest, {{"alternative", "greater"}}, {EffectWay::d, 0.5}), 0.95),
            88);
  EXPECT_EQ(*size_reaching(design_of(quorvan::Test::regression, {{"predictors", 5.0}}, {EffectWay::f2, 0.15}), 0.95),
            138);
  // Two groups of 64 at d = 0.5, two-sided: the classic 0.80.
  EXPECT_NEAR(power_of(design_of(quorvan::Test::ttest, {}, {EffectWay::d, 0.5}), 64), 0.8015, 5e-5);
  // One sample, d = 0.5, two-sided: 34 observations reach 0.8 (33 do not).
  const Design one = design_of(quorvan::Test::onesample, {}, {EffectWay::d, 0.5});
  EXPECT_EQ(*size_reaching(one, 0.8), 34);
}

// With one degree of freedom the chi-square test is the two-sided z test:
// P(χ'² > z²) = Φ(√λ − z) + Φ(−√λ − z), λ = w²·N.
TEST(NewDesigns, ChiSquareWithOneDegreeOfFreedomIsTheZTest) {
  for (const double w : {0.05, 0.1, 0.3, 0.7}) {
    for (const std::int32_t n : {5, 40, 300, 5000}) {
      const double z = 1.959963984540054;  // the upper 2.5 % point of the normal, to 16 digits
      const double root = w * std::sqrt(static_cast<double>(n));
      const double expected = upper_normal(z - root) + upper_normal(z + root);
      EXPECT_NEAR(power_of(design_of(quorvan::Test::chisq, {{"df", 1.0}}, {EffectWay::w, w}), n), expected, 1e-9) << w << " " << n;
    }
  }
}

// The two-sided paired t test is F(1, N − 1) of d²: its one-sided powers add
// up to the two-sided one at twice their level, and with no effect a test
// rejects at its level.
TEST(NewDesigns, OneSidedTestsAgreeWithTheTwoSidedOne) {
  for (const double d : {0.1, 0.4, 1.0}) {
    for (const std::int32_t n : {3, 10, 80}) {
      const Given greater = {{"level", 0.025}, {"alternative", "greater"}};
      const Given less = {{"level", 0.025}, {"alternative", "less"}};
      const double sum = power_of(design_of(quorvan::Test::paired, greater, {EffectWay::d, d}), n) +
                         power_of(design_of(quorvan::Test::paired, less, {EffectWay::d, d}), n);
      EXPECT_NEAR(sum, power_of(design_of(quorvan::Test::paired, {}, {EffectWay::d, d}), n), 1e-7) << d << " " << n;
      EXPECT_NEAR(power_of(design_of(quorvan::Test::onesample, greater, {EffectWay::d, 0}), n), 0.025, 1e-12);
    }
  }
}

// A regression testing all its predictors is the generic F test with
// df1 = P, df2 = N − P − 1 and noncentrality f²·N; R² converts to f².
TEST(NewDesigns, RegressionIsItsFTest) {
  const Design by_r2 = design_of(quorvan::Test::regression, {{"predictors", 4.0}}, {EffectWay::r2, 0.2});
  const FTestDesign f = generic_f_design(0.05, 4, 1, 5, 0.2 / 0.8);
  EXPECT_EQ(power_of(by_r2, 60), *f_test_power(f, 60));
  Effect change{EffectWay::r2_full, 0.3};
  change.reduced = 0.25;
  const FTestDesign two = generic_f_design(0.05, 2, 1, 5, 0.05 / 0.7);
  EXPECT_NEAR(power_of(design_of(quorvan::Test::regression, {{"predictors", 4.0}, {"tested", 2.0}}, change), 60), *f_test_power(two, 60), 1e-12);
}

// Factor B of an A × B design is factor A of the B × A design; the
// interaction has (A − 1)(B − 1) degrees of freedom and, from cell means,
// noncentrality N·Σ(αβ)²/σ² over the cells.
TEST(NewDesigns, TwoWayEffectsOfBAndTheInteraction) {
  ParameterValues p = values_of(quorvan::Test::twoway, {{"levels_a", 2.0}, {"levels_b", 3.0}, {"interactions", true},
                                                        {"effect", "b"}});
  const Given swapped = {{"levels_a", 3.0}, {"levels_b", 2.0}, {"interactions", true}, {"effect", "a"}};
  EXPECT_EQ(power_of(make_design(quorvan::Test::twoway, p, {EffectWay::f, 0.25}), 20),
            power_of(design_of(quorvan::Test::twoway, swapped, {EffectWay::f, 0.25}), 20));

  p.set("effect", "interaction");
  const double means[] = {1, 0, 0, 0, 1, 0};  // 2 × 3 cells, row by row
  Effect cells{EffectWay::cell_means, 0, means, 2};
  const FTestDesign design = std::get<FTestDesign>(make_design(quorvan::Test::twoway, p, cells));
  EXPECT_EQ(design.numerator_df, 2);
  // Interaction effects ±1/2 in the first two columns, 0 in the third:
  // Σ(αβ)² = 1, over σ² = 4.
  EXPECT_NEAR(design.noncentrality_per_unit, 0.25, 1e-15);
  EXPECT_NE(effect_way_refused(quorvan::Test::twoway, p, EffectWay::range), nullptr);
  p.set("interactions", false);
  EXPECT_NE(effect_way_refused(quorvan::Test::twoway, p, EffectWay::f), nullptr);
}

// The detectable d, fed back, reaches the power, and a d 1e-4 smaller does not.
TEST(NewDesigns, DetectableEffectsFeedBack) {
  for (const char* alternative : {"two-sided", "greater", "less"}) {
    const ParameterValues p = values_of(quorvan::Test::ttest, {{"alternative", alternative}});
    const std::vector<DetectedMeasure> d = descriptor(quorvan::Test::ttest).detectable_effect(p, 30, 0.9);
    ASSERT_TRUE(d[0].value);
    EXPECT_EQ(*d[0].value < 0, std::string(alternative) == "less");
    EXPECT_GE(power_of(make_design(quorvan::Test::ttest, p, {EffectWay::d, *d[0].value}), 30), 0.9);
    EXPECT_LT(power_of(make_design(quorvan::Test::ttest, p, {EffectWay::d, *d[0].value * (1 - 1e-4)}), 30), 0.9);
  }
  const ParameterValues chi = values_of(quorvan::Test::chisq, {{"df", 3.0}});
  const std::optional<double> w = descriptor(quorvan::Test::chisq).detectable_effect(chi, 200, 0.8)[0].value;
  ASSERT_TRUE(w);
  EXPECT_NEAR(power_of(make_design(quorvan::Test::chisq, chi, {EffectWay::w, *w}), 200), 0.8, 1e-6);
}

TEST(NewDesigns, LevelReachingIsTheLevelOfThePower) {
  const auto make = [](double level) {
    return design_of(quorvan::Test::onesample, {{"level", level}}, {EffectWay::d, 0.5});
  };
  const std::optional<double> level = level_reaching(make, 30, 0.8);
  ASSERT_TRUE(level);
  EXPECT_NEAR(power_of(make(*level), 30), 0.8, 1e-8);
  EXPECT_FALSE(level_reaching(make, 30, 1 - 1e-15));
}

}  // namespace
}  // namespace quorvan

// Mixed designs: every effect's univariate tests against the exact-data
// analysis of variance (tests/reference/mixed_exact_data_reference.py),
// Pillai's trace against simulation (mixed_pillai_simulation.py) and against
// Hotelling's T² where the approximation is exact, the one-between-one-within
// design against the repeated-measures formulas, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "power/mixed_design.h"
#include "support/mixed_exact_data.h"
#include "power/repeated_measures.h"

namespace quorvan {
namespace {


const MixedEffect& effect_named(const std::vector<MixedEffect>& effects, const std::string& name) {
  for (const MixedEffect& e : effects)
    if (e.name == name) return e;
  throw std::invalid_argument("no effect " + name);
}

TEST(MixedDesign, UnivariateTestsMatchExactData) {
  for (const ExactDataDesign& d : EXACT_DATA_DESIGNS) ASSERT_FALSE(mixed_design_refusal(d.design).has_value());
  std::size_t checked = 0;
  for (const ExactDataEffect& r : EXACT_DATA_EFFECTS) {
    const MixedDesign& d = EXACT_DATA_DESIGNS[r.design].design;
    const std::int32_t subjects = EXACT_DATA_DESIGNS[r.design].subjects;
    const std::vector<MixedEffect> effects = mixed_effects(d);
    const MixedEffect& e = effect_named(effects, r.name);
    const std::int32_t g = mixed_groups(d);
    const std::string where = std::to_string(r.design) + " " + r.name;
    const MixedTestAtSize t = mixed_test(e, MixedTest::uncorrected, g, subjects);
    EXPECT_NEAR(t.statistic.noncentrality / e.epsilon, r.lambda, 1e-9 * (1 + r.lambda)) << where;
    EXPECT_NEAR(e.epsilon, r.epsilon, 1e-9) << where;
    EXPECT_NEAR(huynh_feldt_epsilon(e, g, subjects), r.epsilon_hf, 1e-9) << where;
    EXPECT_NEAR(mixed_power(d.level, e, MixedTest::uncorrected, g, subjects), r.uncorrected, 1e-9) << where;
    EXPECT_NEAR(mixed_power(d.level, e, MixedTest::greenhouse_geisser, g, subjects), r.greenhouse_geisser, 1e-9)
        << where;
    EXPECT_NEAR(mixed_power(d.level, e, MixedTest::huynh_feldt, g, subjects), r.huynh_feldt, 1e-9) << where;
    ++checked;
  }
  EXPECT_EQ(checked, std::size(EXACT_DATA_EFFECTS));
}

struct SimulatedPillai {
  int design;
  const char* name;
  std::int32_t subjects;
  double power, standard_error;
};

const SimulatedPillai SIMULATED[] = {
#include "reference/mixed_pillai_simulation.inc"
};

// The approximation against the test as run on simulated data: within four
// standard errors plus 0.035, the approximation's own error where s >= 2 at
// small error degrees of freedom (measured: 0.027 for s = 3 and nu = 36, where
// the test's actual level is 0.042 rather than 0.05; below 0.015 elsewhere, the approximation mostly above).
TEST(MixedDesign, PillaiApproximationMatchesSimulation) {
  const MixedDesign four_by_four{0.05, {4}, {4}, {0, .2, .4, .6, 0, 0, 0, 0, .3, .3, .1, 0, .2, 0, .2, 0}, {1}, 0.3, {}};
  for (const SimulatedPillai& r : SIMULATED) {
    const MixedDesign& d = r.design == 5 ? four_by_four : EXACT_DATA_DESIGNS[r.design].design;
    const std::vector<MixedEffect> effects = mixed_effects(d);
    const MixedEffect& e = effect_named(effects, r.name);
    EXPECT_GE(std::min(e.between_df, e.within_df), 2) << r.name;
    const double power = mixed_power(d.level, e, MixedTest::pillai, mixed_groups(d), r.subjects);
    EXPECT_NEAR(power, r.power,
                4 * r.standard_error + 0.035)
        << r.design << " " << r.name << " " << r.subjects;
  }
}

// One group, three measures: the multivariate test of the within factor is
// Hotelling's T^2, exactly F(2, N - 2) with lambda = N d' S^-1 d, here on the
// successive differences d = (mu2 - mu1, mu3 - mu2) and their covariance S
// (worked by hand: sd 1, correlations 0.5, 0.2, 0.4).
TEST(MixedDesign, PillaiWithOneRootIsHotellingsTest) {
  const MixedDesign d{0.05, {}, {3}, {0, 0.3, 0.4}, {1}, 0, {1, 0.5, 0.2, 0.5, 1, 0.4, 0.2, 0.4, 1}};
  // S = [[2 - 2(0.5), 0.5 - 0.2 - 1 + 0.4], [., 2 - 2(0.4)]] = [[1, -0.3], [-0.3, 1.2]].
  const double s11 = 1, s12 = -0.3, s22 = 1.2, d1 = 0.3, d2 = 0.1;
  const double det = s11 * s22 - s12 * s12;
  const double distance = (d1 * d1 * s22 - 2 * d1 * d2 * s12 + d2 * d2 * s11) / det;
  const MixedEffect e = mixed_effects(d).front();  // a copy: the vector is a temporary
  for (const std::int32_t n : {5, 20, 60}) {
    const double exact = noncentral_f_test_power(0.05, {2, n - 2.0, n * distance});
    EXPECT_NEAR(mixed_power(0.05, e, MixedTest::pillai, 1, n), exact, 1e-12) << n;
  }
}

// K groups x M measures under compound symmetry is the repeated-measures
// design: every univariate test, corrected or not, has its power.
TEST(MixedDesign, OneBetweenOneWithinIsRepeatedMeasures) {
  const std::vector<double> means = {10, 11, 12, 13, 10, 12, 13, 13, 11, 11, 12, 14};
  const MixedDesign d{0.05, {3}, {4}, means, {2.5}, 0.35, {}};
  const std::vector<MixedEffect> effects = mixed_effects(d);
  const struct {
    const char* name;
    RepeatedEffect effect;
  } cases[] = {{"B1", RepeatedEffect::between}, {"W1", RepeatedEffect::within}, {"B1:W1", RepeatedEffect::interaction}};
  for (const auto& c : cases) {
    RepeatedMeasuresDesign rm{0.05, 3, 4, c.effect, 0, 0.35, 1};
    rm.f = f_from_cell_means(rm, means, 2.5);
    const MixedEffect& e = effect_named(effects, c.name);
    EXPECT_NEAR(e.epsilon, 1.0, 1e-14);
    for (const std::int32_t n : {6, 21, 90}) {
      const double expected = *repeated_measures_power(rm, n);
      for (const MixedTest test : {MixedTest::uncorrected, MixedTest::greenhouse_geisser, MixedTest::huynh_feldt})
        EXPECT_NEAR(mixed_power(0.05, e, test, 3, n), expected, 1e-12) << c.name << " " << n;
    }
  }
}

// The detectable scale of the means fed back: at it every test reaches the
// target, a hair below it does not; a null effect has none.
TEST(MixedDesign, DetectableScaleRoundTrip) {
  const MixedDesign d = EXACT_DATA_DESIGNS[4].design;  // 3 x 4, autoregressive correlation
  for (std::size_t index = 0; index < 3; ++index) {
    for (const MixedTest test : {MixedTest::uncorrected, MixedTest::greenhouse_geisser, MixedTest::pillai}) {
      const double t = *detectable_mixed_scale(d, index, test, 27, 0.8);
      MixedDesign scaled = d;
      for (double& m : scaled.cell_means) m *= t;
      EXPECT_GE(mixed_power(d.level, mixed_effects(scaled)[index], test, 3, 27), 0.8);
      for (double& m : scaled.cell_means) m *= 1 - 1e-5;
      EXPECT_LT(mixed_power(d.level, mixed_effects(scaled)[index], test, 3, 27), 0.8);
    }
  }
  MixedDesign flat = d;
  for (std::size_t i = 0; i < flat.cell_means.size(); ++i) flat.cell_means[i] = static_cast<double>(i % 4);
  EXPECT_FALSE(detectable_mixed_scale(flat, 0, MixedTest::uncorrected, 27, 0.8).has_value());  // no B1 effect
}

TEST(MixedDesign, Refusals) {
  const MixedDesign good{0.05, {2}, {3}, {1, 2, 3, 1, 2, 4}, {1}, 0.5, {}};
  ASSERT_FALSE(mixed_design_refusal(good).has_value());
  EXPECT_EQ(mixed_least_subjects(good), 4);  // G + W - 1
  const auto with = [&](auto change) {
    MixedDesign d = good;
    change(d);
    return d;
  };
  const struct {
    MixedDesign design;
    const char* field;
    const char* message_part;
  } cases[] = {
      {with([](MixedDesign& d) { d.level = 0; }), "level", "between 0 and 1"},
      {with([](MixedDesign& d) { d.within_levels.clear(); }), "within", "one within factor"},
      {with([](MixedDesign& d) { d.between_levels = {1}; }), "between", "from 2"},
      {with([](MixedDesign& d) { d.cell_means.pop_back(); }), "cell_means", "expects 6 numbers"},
      {with([](MixedDesign& d) { d.sd = {1, 2}; }), "sd", "one per within cell (3)"},
      {with([](MixedDesign& d) { d.sd = {0}; }), "sd", "above 0"},
      {with([](MixedDesign& d) { d.rho = -0.5; }), "rho", "-1/(W - 1)"},
      {with([](MixedDesign& d) { d.correlation = {1, 0.5, 0.5, 1}; }), "correlation", "9 numbers"},
      {with([](MixedDesign& d) { d.correlation = {1, 0.9, 0.1, 0.9, 1, 0.9, 0.1, 0.9, 1}; }), "correlation",
       "positive definite"},
      {with([](MixedDesign& d) { d.correlation = {1, 0.5, 0.5, 0.4, 1, 0.5, 0.5, 0.5, 1}; }), "correlation",
       "symmetric"},
      {with([](MixedDesign& d) { d.within_levels = {300}; }), "within", "200 within cells"},
  };
  for (const auto& c : cases) {
    const std::optional<FieldRefusal> refusal = mixed_design_refusal(c.design);
    ASSERT_TRUE(refusal.has_value()) << c.message_part;
    EXPECT_EQ(refusal->field, c.field) << refusal->message;
    EXPECT_NE(refusal->message.find(c.message_part), std::string::npos) << refusal->message;
  }
}

}  // namespace
}  // namespace quorvan

// Repeated-measures analysis of variance and analysis of covariance: the
// published cases, 40-digit references of the formulas' noncentral F
// (tests/reference/repeated_measures_reference.py), the effect conventions
// and cell means against hand-worked values, identities with the one-way
// analysis of variance, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "power/ancova.h"
#include "power/f_test.h"
#include "power/power_function_table.h"
#include "power/repeated_measures.h"

namespace quorvan {
namespace {

RepeatedMeasuresDesign design(RepeatedEffect effect, std::int32_t groups, std::int32_t measures, double f, double rho,
                              double epsilon = 1.0, double level = 0.05) {
  return {level, groups, measures, effect, f, rho, epsilon};
}

std::optional<std::int32_t> subjects_reaching(const RepeatedMeasuresDesign& d, double target) {
  return smallest_size_reaching(target, repeated_measures_least_subjects(d), 100000,
                                [&](std::int32_t n) { return *repeated_measures_power(d, n); });
}

TEST(RepeatedMeasures, PublishedCases) {
  // Within, one group, two measures, f = 0.1, rho = 0.5: 199 subjects reach 0.8.
  const RepeatedMeasuresDesign within = design(RepeatedEffect::within, 1, 2, 0.1, 0.5);
  EXPECT_EQ(subjects_reaching(within, 0.8), 199);
  EXPECT_LT(*repeated_measures_power(within, 198), 0.8);
  EXPECT_NEAR(*repeated_measures_power(within, 199), 0.8016910, 5e-8);
  EXPECT_NEAR(repeated_measures_test(within, 199).noncentrality, 7.96, 1e-12);
  // Interaction, 150 subjects in 2 groups, 2 measures, rho = 0.5: the smallest f for 0.95.
  const std::optional<double> f =
      detectable_repeated_f(design(RepeatedEffect::interaction, 2, 2, 0, 0.5), 150, 0.95);
  ASSERT_TRUE(f.has_value());
  EXPECT_NEAR(*f, 0.1481313, 5e-7);
  // eta^2 = 0.1 within, three measures, 20 subjects, rho = 0.5.
  EXPECT_NEAR(*repeated_measures_power(design(RepeatedEffect::within, 1, 3, f_from_eta2(0.1), 0.5), 20), 0.8913,
              5e-5);
}

struct Reference {
  int effect;  // 0 within, 1 between, 2 interaction, 3 covariance (measures = covariates)
  std::int32_t groups;
  std::int32_t measures;
  double f, rho, epsilon;
  std::int32_t subjects;
  double level, power;
};

const Reference REFERENCES[] = {
#include "reference/repeated_measures_reference.inc"
};

TEST(RepeatedMeasures, AgreesWithFortyDigitReferences) {
  for (const Reference& r : REFERENCES) {
    double power = 0;
    if (r.effect == 3) {
      power = *ancova_power({r.level, r.groups, r.measures, r.f}, r.subjects);
    } else {
      const auto effect = static_cast<RepeatedEffect>(r.effect);
      power = *repeated_measures_power(design(effect, r.groups, r.measures, r.f, r.rho, r.epsilon, r.level),
                                       r.subjects);
    }
    EXPECT_NEAR(power, r.power, 1e-10) << "effect " << r.effect << ", N " << r.subjects;
  }
}

// The detectable f fed back: its power reaches the target, a hair less does not.
TEST(RepeatedMeasures, DetectableEffectRoundTrip) {
  for (const RepeatedEffect effect : {RepeatedEffect::within, RepeatedEffect::between, RepeatedEffect::interaction}) {
    RepeatedMeasuresDesign d = design(effect, 3, 4, 0, 0.4, 0.7);
    const double f = *detectable_repeated_f(d, 45, 0.9);
    d.f = f;
    EXPECT_GE(*repeated_measures_power(d, 45), 0.9);
    d.f = f * (1 - 1e-5);
    EXPECT_LT(*repeated_measures_power(d, 45), 0.9);
  }
}

// The between effect is the one-way analysis of variance of the subjects'
// mean over the M measures, whose variance is sigma^2 (1 + (M - 1) rho)/M:
// with n per group its f is f_rm * sqrt(M / (1 + (M - 1) rho)).
TEST(RepeatedMeasures, BetweenEffectIsOneWayOfSubjectMeans) {
  const double f = 0.2, rho = 0.3;
  const std::int32_t k = 3, m = 4, n = 12;
  const double subject_mean_f2 = f * f * m / (1 + (m - 1) * rho);
  const FTestDesign one_way = one_way_design(0.05, k, subject_mean_f2 * k);
  EXPECT_NEAR(*repeated_measures_power(design(RepeatedEffect::between, k, m, f, rho), n * k),
              *f_test_power(one_way, n), 1e-12);
  // The covariance analysis without covariates is that one-way analysis too.
  EXPECT_NEAR(*ancova_power({0.05, k, 0, std::sqrt(subject_mean_f2)}, n * k), *f_test_power(one_way, n), 1e-12);
}

// Cell means of 2 groups x 3 measures, sigma = 2 (worked by hand):
// grand mean 12; groups' deviations -1, +1; measures' -2, 0, +2;
// interaction remainders (+1, 0, -1) in group 1 and (-1, 0, +1) in group 2.
TEST(RepeatedMeasures, EffectFromCellMeans) {
  const std::vector<double> means = {10, 11, 12, 10, 13, 16};
  const double sd = 2;
  const struct {
    RepeatedEffect effect;
    double f;
  } cases[] = {
      {RepeatedEffect::within, std::sqrt(8.0 / 3 / 4)},
      {RepeatedEffect::between, std::sqrt(2.0 / 2 / 4)},
      {RepeatedEffect::interaction, std::sqrt(4.0 / 6 / 4)},
  };
  for (const auto& c : cases) {
    const RepeatedMeasuresDesign d = design(c.effect, 2, 3, 0, 0.5);
    EXPECT_FALSE(cell_means_refusal(d, means, sd).has_value());
    EXPECT_NEAR(f_from_cell_means(d, means, sd), c.f, 1e-15);
  }
}

// One input, partial eta^2 = 0.05, three measures, rho = 0.5, power 0.8, read
// in each convention: 33 subjects as the population effect's eta^2, 94 as a
// partial eta^2 that an analysis of a large sample reports, 95 as that of a
// sample of N, 185 as the textbook's f. Found by an independent scan of the
// noncentral F (scipy) with the conventions' noncentralities f^2 N M/(1 - rho),
// f^2 N (M - 1), f^2 (N - 1)(M - 1) and f^2 N.
TEST(RepeatedMeasures, ConventionsReadOneNumberDifferently) {
  RepeatedMeasuresDesign d = design(RepeatedEffect::within, 1, 3, 0, 0.5);
  const double typed = f_from_eta2(0.05);
  const struct {
    EffectConvention convention;
    std::int32_t subjects;
  } cases[] = {{EffectConvention::population, 33},
               {EffectConvention::reported_partial_eta2, 94},
               {EffectConvention::sample_partial_eta2, 95},
               {EffectConvention::textbook, 185}};
  for (const auto& c : cases) {
    EXPECT_EQ(subjects_if_read_as(d, c.convention, typed, 0.8, 100000), c.subjects);
    d.f = population_f(d, c.convention, typed, 40);
    EXPECT_NEAR(f_in_convention(d, c.convention, 40), typed, 1e-15);
  }
}

TEST(RepeatedMeasures, Refusals) {
  const struct {
    RepeatedMeasuresDesign design;
    const char* field;
  } cases[] = {
      {design(RepeatedEffect::within, 1, 3, 0.1, 0.5, 1, 1.0), "level"},
      {design(RepeatedEffect::between, 1, 3, 0.1, 0.5), "groups"},
      {design(RepeatedEffect::interaction, 1, 3, 0.1, 0.5), "groups"},
      {design(RepeatedEffect::within, 1, 1, 0.1, 0.5), "measures"},
      {design(RepeatedEffect::within, 1, 3, -0.1, 0.5), "f"},
      {design(RepeatedEffect::within, 1, 3, 0.1, -0.5), "rho"},
      {design(RepeatedEffect::within, 1, 3, 0.1, 1.0), "rho"},
      {design(RepeatedEffect::within, 1, 3, 0.1, 0.5, 0.49), "epsilon"},
      {design(RepeatedEffect::within, 1, 3, 0.1, 0.5, 1.01), "epsilon"},
  };
  for (const auto& c : cases) {
    const std::optional<FieldRefusal> refusal = repeated_measures_refusal(c.design);
    ASSERT_TRUE(refusal.has_value()) << c.field;
    EXPECT_EQ(refusal->field, c.field) << refusal->message;
  }
  EXPECT_FALSE(repeated_measures_refusal(design(RepeatedEffect::within, 1, 3, 0.1, -0.49, 0.5)).has_value());
  const RepeatedMeasuresDesign two_by_three = design(RepeatedEffect::within, 2, 3, 0, 0.5);
  const std::vector<double> five = {1, 2, 3, 4, 5};
  EXPECT_EQ(cell_means_refusal(two_by_three, five, 1)->message,
            "expects 6 numbers separated by commas ({groups} times {measures}), row by row");
  EXPECT_EQ(cell_means_refusal(two_by_three, std::vector<double>(6, 1.0), 0)->field, "sd");
  // Below the least size (K + 1) there is no test.
  EXPECT_EQ(subjects_refusal(repeated_measures_least_subjects(two_by_three), 2),
            "the design needs at least 3 subjects in all");
  EXPECT_FALSE(subjects_refusal(3, 3).has_value());
  EXPECT_FALSE(repeated_measures_power(two_by_three, 2).has_value());
  EXPECT_TRUE(repeated_measures_power(two_by_three, 3).has_value());
  EXPECT_FALSE(ancova_power({0.05, 3, 2, 0.1}, 5).has_value());
  EXPECT_TRUE(ancova_power({0.05, 3, 2, 0.1}, 6).has_value());
  EXPECT_TRUE(ancova_refusal({0.05, 1, 2, 0.1}).has_value());
  EXPECT_TRUE(ancova_refusal({0.05, 3, -1, 0.1}).has_value());
}

}  // namespace
}  // namespace quorvan

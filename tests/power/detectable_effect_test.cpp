// The smallest detectable effect. For every kind of test, over a table of
// designs: the answer feeds back (the power at it reaches the target, the
// power a relative 1e-4 closer to no effect does not) and, where a reference
// is given, agrees with an independent computation. Then the values read
// from Cohen's tables, the designs with no answer, targets at or below the
// level, and the failures that reach the caller.
//
// The references were computed with R's base functions, solving for the
// effect with uniroot (tolerance 1e-14 or finer):
// - F tests: pf(qf(1 − α, df1, df2), df1, df2, ncp = n·λ₁, lower.tail = FALSE) = P.
// - Correlation: the exact density of the sample correlation (Hotelling's form
//   with the series of 2F1(1/2, 1/2; n − 1/2; (1 + ρr)/2)) integrated with
//   integrate(rel.tol = 1e-13) beyond the critical r = t/√(n − 2 + t²),
//   t = qt(1 − α/2, n − 2).
// - Proportions: the normal approximation with the continuity correction of
//   power/proportions_power.h, written afresh with qnorm and pnorm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "power/detectable_effect.h"
#include "power/engine.h"

namespace quorvan {
namespace {

constexpr double CLOSER = 1 - 1e-4;  // the feed-back point's share of the answer's effect

// Expects `found` (relative to `reference`, when there is one) within `tolerance`.
void expect_reference(double found, std::optional<double> reference, double tolerance) {
  if (reference) {
    EXPECT_NEAR(found, *reference, tolerance * *reference);
  }
}

// ---------------------------------------------------------------- F tests

double f_power(FTestDesign design, std::int32_t n, double noncentrality_per_unit) {
  design.noncentrality_per_unit = noncentrality_per_unit;
  return f_test_power(design, n).value();
}

struct FCase {
  std::string name;
  FTestDesign design;
  std::int32_t n;
  double power;
  std::optional<double> reference = std::nullopt;  // λ₁ from R
};

TEST(DetectableNoncentrality, FeedsBackAndMatchesTheReferences) {
  const FCase cases[] = {
      {"paired", paired_design(0.05, 1), 34, 0.8, 0.245052817429},
      {"paired, level 0.01", paired_design(0.01, 1), 15, 0.9, 1.2872630186},
      {"one-way, 4 groups", one_way_design(0.05, 4, 1), 45, 0.8, 0.247723101186},
      {"one-way, 3 groups", one_way_design(0.05, 3, 1), 20, 0.95, 0.814475719313},
      {"two-way 3 x 2, interactions", two_way_design(0.05, 3, 2, true, 1), 10, 0.9, 1.33855289153},
      {"two-way 3 x 2, main effects", two_way_design(0.05, 3, 2, false, 1), 10, 0.9, 1.33583509448},
      {"blocks, 5 treatments", blocks_design(0.01, 5, 1), 12, 0.8, 1.62395200815},
      {"generic, df2 = 8", generic_f_design(0.05, 20, 1, -5, 1), 3, 0.8, 23.7386950919},
      {"generic, df1 = 0.5", generic_f_design(0.05, 0.5, 1, 0, 1), 20, 0.8, 0.340555458965},
      {"generic, level 0.1", generic_f_design(0.1, 6, 2, 3, 1), 50, 0.5, 0.116797570437},
      // No reference: extremes of size, level and power.
      {"paired, df2 = 1", paired_design(0.05, 1), 2, 0.8},
      {"paired, power 0.999", paired_design(0.05, 1), 30, 0.999},
      {"one-way, 100 000 per group", one_way_design(0.05, 3, 1), 100000, 0.8},
      {"one-way, level 0.001", one_way_design(0.001, 10, 1), 5, 0.99},
      {"generic, df1 = 100", generic_f_design(0.05, 100, 1, 0, 1), 200, 0.3},
      {"blocks, power just above the level", blocks_design(0.05, 4, 1), 8, 0.06},
  };
  for (const FCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<double> found = detectable_noncentrality(c.design, c.n, c.power);
    ASSERT_TRUE(found);
    EXPECT_GE(f_power(c.design, c.n, *found), c.power);
    EXPECT_LT(f_power(c.design, c.n, *found * CLOSER), c.power);
    // The power routine's error (about 1e-7) over the slope of the power in ln λ₁.
    expect_reference(*found, c.reference, 1e-6);
  }
}

TEST(DetectableNoncentrality, IgnoresTheDesignsOwnNoncentrality) {
  const FTestDesign small = one_way_design(0.05, 4, 1e-9);
  const FTestDesign unusable = one_way_design(0.05, 4, std::nan(""));
  EXPECT_EQ(detectable_noncentrality(small, 45, 0.8), detectable_noncentrality(unusable, 45, 0.8));
}

TEST(DetectableNoncentrality, EmptyWithoutATestOrBeyondTheLargestNoncentrality) {
  EXPECT_FALSE(detectable_noncentrality(one_way_design(0.05, 4, 1), 1, 0.8));  // df2 = 0
  EXPECT_FALSE(detectable_noncentrality(paired_design(0.05, 1), 0, 0.8));
  EXPECT_FALSE(detectable_noncentrality(generic_f_design(0.05, 2, 1, 10, 1), 10, 0.8));  // df2 = 0

  // At level 1e-6 with df2 = 1 the critical F is near 1e12: even the largest
  // noncentrality searched leaves the power below 0.9.
  const FTestDesign design = generic_f_design(1e-6, 3, 1, 0, 1);
  ASSERT_LT(f_power(design, 1, GREATEST_SEARCHED_NONCENTRALITY), 0.9);
  EXPECT_FALSE(detectable_noncentrality(design, 1, 0.9));
}

TEST(DetectableNoncentrality, TargetAtOrBelowTheLevelGivesTheLowerEnd) {
  const FTestDesign design = one_way_design(0.05, 4, 1);
  for (const double power : {0.05, 0.03, 1e-9}) {
    const std::optional<double> found = detectable_noncentrality(design, 45, power);
    ASSERT_TRUE(found) << power;
    EXPECT_NEAR(*found, LEAST_SEARCHED_NONCENTRALITY / 45, 1e-12 * *found) << power;
  }
}

TEST(DetectableNoncentrality, RoutineFailurePropagates) {
  // df1 = 0: the inverse incomplete beta has a shape of 0 (code 50).
  try {
    detectable_noncentrality(generic_f_design(0.05, 0, 1, 0, 1), 20, 0.8);
    ADD_FAILURE() << "no RoutineFailure";
  } catch (const RoutineFailure& failure) {
    EXPECT_EQ(failure.code(), 50);
  }
}

// ---------------------------------------------------------------- correlation

struct CorrelationCase {
  double level;
  std::int32_t pairs;
  double power;
  std::optional<double> reference = std::nullopt;  // |ρ| from R
};

TEST(DetectableCorrelation, FeedsBackAndMatchesTheReferences) {
  const CorrelationCase cases[] = {
      {0.05, 85, 0.8, 0.298175702488},
      {0.05, 84, 0.8, 0.299878356996},
      {0.01, 20, 0.5, 0.550740031218},
      {0.05, 40, 0.9, 0.482370491512},
      {0.1, 12, 0.8, 0.654711032651},
      {0.05, 200, 0.95, 0.250759204555},
      // No reference: the smallest samples, a large one, extreme powers.
      {0.05, 3, 0.8},
      {0.05, 4, 0.5},
      {0.05, 5000, 0.8},
      {0.05, 10, 0.9999},
      {0.2, 6, 0.25},
  };
  for (const CorrelationCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << ", " << c.pairs << " pairs, power " << c.power);
    const std::optional<double> found = detectable_correlation(c.level, c.pairs, c.power);
    ASSERT_TRUE(found);
    EXPECT_GE(correlation_power(c.level, c.pairs, *found), c.power);
    EXPECT_LT(correlation_power(c.level, c.pairs, *found * CLOSER), c.power);
    // The distribution's error (about 1e-6) over the slope of the power in ln ρ.
    expect_reference(*found, c.reference, 2e-6);
  }
}

TEST(DetectableCorrelation, EmptyWithoutATestOrWhenNoCorrelationReaches) {
  for (const std::int32_t pairs : {-1, 0, 1, 2}) EXPECT_FALSE(detectable_correlation(0.05, pairs, 0.8)) << pairs;
  // With three pairs the power approaches 1 only as fast as √(1 − ρ²): it is
  // still 1.6e-10 short of 1 at the highest |ρ| searched.
  const double highest = 1 - NEAREST_APPROACH_TO_END;
  ASSERT_LT(correlation_power(0.05, 3, highest), 1 - 1e-10);
  EXPECT_FALSE(detectable_correlation(0.05, 3, 1 - 1e-10));
}

TEST(DetectableCorrelation, TargetAtOrBelowTheLevelGivesTheLowerEnd) {
  for (const double power : {0.05, 0.01}) {
    const std::optional<double> found = detectable_correlation(0.05, 50, power);
    ASSERT_TRUE(found) << power;
    EXPECT_NEAR(*found, std::sqrt(LEAST_SEARCHED_NONCENTRALITY / 50), 1e-12) << power;
  }
}

TEST(DetectableCorrelation, RoutineFailurePropagates) {
  try {
    detectable_correlation(2, 20, 0.8);  // the critical correlation's level outside [0, 1]
    ADD_FAILURE() << "no RoutineFailure";
  } catch (const RoutineFailure& failure) {
    EXPECT_EQ(failure.code(), 51);
  }
}

// ---------------------------------------------------------------- two proportions

double proportions_power_at(double level, double p1, double p2, double ratio, std::int32_t first_size) {
  return proportions_power(make_proportions_design(level, p1, p2, ratio), first_size);
}

// The searches' least distance |p2 − p1|, where N1 is half the continuity correction.
double least_distance(double ratio, std::int32_t first_size) { return (ratio + 1) / (2 * ratio * first_size); }

struct ProportionsCase {
  double level;
  double p1;
  double ratio;
  std::int32_t first_size;
  double power;
  bool above;
  std::optional<double> reference = std::nullopt;  // p2 from R
};

TEST(DetectableSecondProportion, FeedsBackAndMatchesTheReferences) {
  const ProportionsCase cases[] = {
      {0.05, 0.5, 1, 50, 0.8, true, 0.784902067753},
      {0.05, 0.5, 1, 50, 0.8, false, 0.215097932247},
      {0.05, 0.2, 2, 100, 0.9, true, 0.387590255751},
      {0.05, 0.2, 2, 100, 0.9, false, 0.0622121669154},
      {0.05, 0.01, 0.5, 30, 0.8, true, 0.376219275144},
      {0.05, 0.9, 1, 20, 0.8, false, 0.450415200214},
      {0.01, 0.3, 3, 200, 0.95, true, 0.470349467813},
      {0.01, 0.3, 3, 200, 0.95, false, 0.155325396393},
      {0.05, 0.02, 1, 3000, 0.5, false, 0.0132007999072},
      {0.05, 0.999, 1, 20000, 0.5, true, 0.999573293617},
      {0.05, 0.5, 1000, 10, 0.6, true, 0.825595330302},
      {0.05, 0.5, 0.001, 30000, 0.6, false, 0.283449306697},
      // No reference: the largest first group, and an answer near 0.
      {0.05, 0.5, 1, 1000000000, 0.8, true},
      {0.05, 0.5, 1, 1000000000, 0.8, false},
      {0.05, 0.9, 1, 5, 0.73268, false},
  };
  for (const ProportionsCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "p1 " << c.p1 << ", r " << c.ratio << ", N1 " << c.first_size << ", power "
                                      << c.power << (c.above ? ", above" : ", below"));
    const DetectableProportions found = detectable_second_proportion(c.level, c.p1, c.ratio, c.first_size, c.power);
    const std::optional<double> p2 = c.above ? found.above : found.below;
    ASSERT_TRUE(p2);
    EXPECT_EQ(*p2 > c.p1, c.above);
    const double closer = c.p1 + (*p2 - c.p1) * CLOSER;
    EXPECT_GE(proportions_power_at(c.level, c.p1, *p2, c.ratio, c.first_size), c.power);
    EXPECT_LT(proportions_power_at(c.level, c.p1, closer, c.ratio, c.first_size), c.power);
    // The normal routines' error (1.5e-8 in the quantile) over the slope of the power.
    expect_reference(*p2, c.reference, 1e-7);
  }
}

TEST(DetectableSecondProportion, SmallGroupsReachALowPowerOnlyFarFromP1) {
  // p1 = 0.5, N1 = 5: within d0 = 0.2 of p1 the continuity correction
  // outweighs the difference (the corrected power near p1 is some 0.005 and
  // falls as p2 nears p1); the power 0.08 is reached only near 0 or 1.
  ASSERT_LT(proportions_power_at(0.05, 0.5, 0.5001, 1, 5), 0.01);
  const DetectableProportions found = detectable_second_proportion(0.05, 0.5, 1, 5, 0.08);
  ASSERT_TRUE(found.above && found.below);
  EXPECT_GT(*found.above, 0.9);
  EXPECT_LT(*found.below, 0.1);
}

TEST(DetectableSecondProportion, FirstCrossingWhereThePowerFallsAgainNearZero) {
  // p1 = 0.9, N1 = 2, below: from d0 = 0.5 (p2 = 0.4) the power rises to
  // about 0.0142 near p2 = 0.2 and falls again towards p2 = 0. The target
  // 0.012 is crossed twice; the answer is the crossing nearer p1.
  ASSERT_GT(proportions_power_at(0.05, 0.9, 0.2, 1, 2), 0.012);
  ASSERT_LT(proportions_power_at(0.05, 0.9, 0.01, 1, 2), 0.012);
  const std::optional<double> below = detectable_second_proportion(0.05, 0.9, 1, 2, 0.012).below;
  ASSERT_TRUE(below);
  EXPECT_GT(*below, 0.2);
  EXPECT_LT(*below, 0.4);
  EXPECT_LT(proportions_power_at(0.05, 0.9, 0.9 - (0.9 - *below) * CLOSER, 1, 2), 0.012);
}

TEST(DetectableSecondProportion, EmptySidesWhenNoSecondProportionReaches) {
  struct Case {
    std::string name;
    double p1;
    std::int32_t first_size;
    double power;
    bool above_empty;
    bool below_empty;
  };
  const Case cases[] = {
      {"no first group", 0.5, 0, 0.8, true, true},
      {"the power stays below 0.11 on both sides", 0.5, 5, 0.5, true, true},
      {"d0 = 0.2 leaves no room above 0.9", 0.9, 5, 0.5, true, false},
      {"room above 0.9, but too little power there", 0.9, 20, 0.8, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DetectableProportions found = detectable_second_proportion(0.05, c.p1, 1, c.first_size, c.power);
    EXPECT_EQ(!found.above, c.above_empty);
    EXPECT_EQ(!found.below, c.below_empty);
  }
}

TEST(DetectableSecondProportion, TargetMetAtTheLeastDistanceGivesIt) {
  // At d0 the effective size is 0 and the power about 0.025, above the target.
  const double d0 = least_distance(1, 50);
  const DetectableProportions found = detectable_second_proportion(0.05, 0.5, 1, 50, 0.001);
  ASSERT_TRUE(found.above && found.below);
  EXPECT_NEAR(*found.above, 0.5 + d0, 1e-12);
  EXPECT_NEAR(*found.below, 0.5 - d0, 1e-12);
}

// ---------------------------------------------------------------- Cohen's tables

// Cohen's tables for level 0.05 and power 0.8: a paired (one-sample) t-test
// detects d = 0.5 with 34 pairs; a one-way analysis of variance of 4 groups
// detects f = 0.25 with 45 per group; the correlation test detects r = 0.3
// with 85 pairs. For the F tests R confirms these as the least sizes (exact
// powers 0.8078 and 0.7954 at 34 and 33 pairs, 0.8040 and 0.7939 at 45 and
// 44 per group), so the effect detected at the tabled size is at most the
// tabled one and at one less above it. For the correlation the table's
// approximation is one pair out (84 already give 0.8003): within 0.005.
TEST(DetectableEffect, CohensTables) {
  const auto paired_d = [](std::int32_t pairs) {
    return std::sqrt(detectable_noncentrality(paired_design(0.05, 1), pairs, 0.8).value());  // λ₁ = d²
  };
  EXPECT_LE(paired_d(34), 0.5);
  EXPECT_GT(paired_d(33), 0.5);

  const auto one_way_f = [](std::int32_t n) {
    return std::sqrt(detectable_noncentrality(one_way_design(0.05, 4, 1), n, 0.8).value() / 4);  // λ₁ = k·f²
  };
  EXPECT_LE(one_way_f(45), 0.25);
  EXPECT_GT(one_way_f(44), 0.25);

  EXPECT_NEAR(detectable_correlation(0.05, 85, 0.8).value(), 0.3, 0.005);
}

}  // namespace
}  // namespace quorvan

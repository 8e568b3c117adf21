// Non-inferiority and superiority by a margin: two proportions by the score
// method against 40-digit references whose restricted estimates come from
// direct maximization of the likelihood (tests/reference/noninferiority_reference.py);
// means through identities with the t tests and with the equivalence test
// whose other bound is far away; sizes and detectable effects fed back to the
// power; the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>

#include "power/equivalence.h"
#include "power/noninferiority.h"
#include "power/t_test.h"

namespace quorvan {
namespace {

// The reference table stores each case's scale as an integer that indexes this array, so the order
// difference, ratio, odds ratio must stay the one the table was written with.
constexpr ProportionsScale SCALES[] = {ProportionsScale::difference, ProportionsScale::ratio,
                                       ProportionsScale::odds_ratio};

// One row of the included reference table. The rows are brace-initialised by position, so the
// members must keep this order and these types.
struct ProportionsCase {
  double level, p1, p2;
  std::int32_t n1, n2;
  // Index into SCALES; alternative below is 1 for greater, and any other value is read as less.
  int scale;
  double bound;
  int alternative;
  // The proportions that maximise the likelihood when the effect is held at bound, and the
  // reference power at n1.
  double restricted_p1, restricted_p2, power;
};
const ProportionsCase PROPORTIONS[] = {
#include "reference/noninferiority_reference.inc"
};

TEST(NoninferiorityProportions, AgreesWithDirectMaximization) {
  for (const ProportionsCase& c : PROPORTIONS) {
    // The design carries group 2 as the allocation ratio n2/n1 rather than as a count. The pooled
    // test below shows n1 = 40 with ratio 2.5 standing for n2 = 100.
    const NoninferiorityProportionsDesign design{c.level,          c.p1,          c.p2,
                                                 static_cast<double>(c.n2) / c.n1, SCALES[c.scale], c.bound,
                                                 c.alternative == 1 ? Alternative::greater : Alternative::less};
    // An empty result means the design could not be evaluated. ASSERT ends the test at the first
    // such row instead of dereferencing it.
    const std::optional<ScoreQuantities> q = score_quantities(design, c.n1);
    ASSERT_TRUE(q);
    // The references have 40 digits, so 1e-13 absolute is the routine's own accuracy. Scale and
    // bound in the message locate the failing row.
    EXPECT_NEAR(q->restricted_p1, c.restricted_p1, 1e-13) << "scale " << c.scale << " bound " << c.bound;
    EXPECT_NEAR(q->restricted_p2, c.restricted_p2, 1e-13) << "scale " << c.scale << " bound " << c.bound;
    EXPECT_NEAR(noninferiority_proportions_power(design, c.n1), c.power, 1e-13) << "scale " << c.scale;
  }
}

// On the bound of no effect (difference 0, ratios 1) the restricted estimates
// are the pooled proportion on every scale.
TEST(NoninferiorityProportions, NoEffectBoundPoolsTheGroups) {
  for (const ProportionsScale scale : SCALES) {
    // The bound of no effect: a difference of 0, or a ratio or odds ratio of 1.
    const double bound = scale == ProportionsScale::difference ? 0 : 1;
    const NoninferiorityProportionsDesign design{0.025, 0.3, 0.42, 2.5, scale, bound, Alternative::greater};
    const std::optional<ScoreQuantities> q = score_quantities(design, 40);
    ASSERT_TRUE(q);
    // Weights 40 and 2.5·40 = 100 give (12 + 42)/140 = 54/140 ≈ 0.3857.
    const double pooled = (40 * 0.3 + 100 * 0.42) / 140;
    EXPECT_NEAR(q->restricted_p1, pooled, 1e-15);
    EXPECT_NEAR(q->restricted_p2, pooled, 1e-15);
  }
}

TEST(NoninferiorityProportions, SizeAndDetectableProportionMeetTheTarget) {
  for (const ProportionsScale scale : SCALES) {
    // With p1 0.7 and p2 0.72 the truth is on the alternative's side on every scale: 0.02 > −0.1,
    // 0.72/0.7 ≈ 1.029 > 0.8, and the odds ratio is above 1 > 0.8.
    const double bound = scale == ProportionsScale::difference ? -0.1 : 0.8;
    const NoninferiorityProportionsDesign design{0.025, 0.7, 0.72, 1, scale, bound, Alternative::greater};
    // 1000000 caps the search; an empty result would mean no size up to the cap reaches 0.9.
    const std::optional<std::int32_t> n = noninferiority_proportions_size(design, 0.9, 1000000);
    ASSERT_TRUE(n);
    EXPECT_GE(noninferiority_proportions_power(design, *n), 0.9);
    // The size one below must fail, which makes *n the first size that reaches the target, not
    // merely one that does.
    EXPECT_LT(noninferiority_proportions_power(design, *n - 1), 0.9);
    // The detectable p2 is the p2 at which the power at n equals 0.9. It is checked by putting it
    // back into the design.
    const std::optional<double> p2 = noninferiority_detectable_p2(design, *n, 0.9);
    ASSERT_TRUE(p2);
    NoninferiorityProportionsDesign at = design;
    at.p2 = *p2;
    EXPECT_NEAR(noninferiority_proportions_power(at, *n), 0.9, 1e-9);
    EXPECT_LE(*p2, 0.72 + 1e-9);  // N reaches 0.9 at p2 = 0.72, so the detectable p2 is no higher
  }
}

TEST(Noninferiority, MarginSignFollowsTheHypothesis) {
  // For non-inferiority with greater, a margin of 2 puts the bound at −2; for superiority the
  // bound is +2. With less, both signs flip.
  EXPECT_EQ(margin_bound(2, Alternative::greater, false), -2);
  EXPECT_EQ(margin_bound(2, Alternative::greater, true), 2);
  EXPECT_EQ(margin_bound(2, Alternative::less, false), 2);
  EXPECT_EQ(margin_bound(2, Alternative::less, true), -2);
}

// One sample, pairs and parallel groups: the one-sided t test of
// d = (Δ − δ0)/s; every layout: the equivalence test whose upper bound is so
// far that its own test always rejects (Owen's Q against the noncentral t).
TEST(NoninferiorityMeans, IsTheOneSidedTTestAndTheHalfOpenEquivalenceTest) {
  // Each means layout is paired with the t test's sample kind, which is used only where the layout
  // is compared with the t test directly.
  const struct {
    MeansStudy study;
    TSamples samples;
  } layouts[] = {{{MeansLayout::onesample, 1}, TSamples::one},
                 {{MeansLayout::paired, 1}, TSamples::paired},
                 {{MeansLayout::parallel, 1.5}, TSamples::two},
                 {{MeansLayout::crossover, 1}, TSamples::one},
                 {{MeansLayout::replicate_2x2x4, 1}, TSamples::one},
                 {{MeansLayout::replicate_2x2x3, 1}, TSamples::one}};
  for (const auto& layout : layouts) {
    for (const std::int32_t n : {4, 13, 60}) {
      // Bound −3, true difference 1.5, sd 6, one-sided at 0.025.
      const NoninferiorityMeansDesign design{0.025, layout.study, -3, 1.5, 6, Alternative::greater};
      const double power = noninferiority_means_power(design, n);
      // This comparison relies on the order of MeansLayout's enumerators. Layouts ordered after
      // onesample are checked only against the equivalence test.
      if (layout.study.layout <= MeansLayout::onesample) {
        // d = (Δ − δ0)/s = (1.5 + 3)/6 = 0.75.
        const TTestDesign t{0.025, layout.samples, (1.5 + 3) / 6, Alternative::greater, layout.study.ratio};
        EXPECT_NEAR(power, t_test_power(t, n), 1e-12) << static_cast<int>(layout.study.layout) << " " << n;
      }
      // An upper bound of 1e4 lies so far away that its own test rejects at any n, leaving only
      // the lower test's power. The looser 1e-10 allows for Owen's Q.
      const EquivalenceDesign half_open{0.025, layout.study, -3, 1e4, 1.5, 6};
      EXPECT_NEAR(power, equivalence_power(half_open, n), 1e-10) << static_cast<int>(layout.study.layout) << " " << n;
      // Lower is better: the mirror image.
      const NoninferiorityMeansDesign mirrored{0.025, layout.study, 3, -1.5, 6, Alternative::less};
      // Bound 3 and difference −1.5 under less keep the same distance of 4.5 on the alternative's
      // side, so the power must match.
      EXPECT_NEAR(noninferiority_means_power(mirrored, n), power, 1e-14);
    }
  }
}

TEST(NoninferiorityMeans, SizeAndDetectableDifferenceMeetTheTarget) {
  // A log-scale design: margin ln 0.8, true ratio ln 0.95, and an sd derived from the coefficient
  // of variation 0.3 by log_scale_sd.
  const NoninferiorityMeansDesign design{0.025, {MeansLayout::crossover, 1}, std::log(0.8), std::log(0.95),
                                         log_scale_sd(0.3), Alternative::greater};
  const std::optional<std::int32_t> n = noninferiority_means_size(design, 0.8, 1000000);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n % 2, 0);  // two balanced sequences
  EXPECT_GE(noninferiority_means_power(design, *n), 0.8);
  // The step is two, not one, because odd sizes are not candidates for two balanced sequences.
  EXPECT_LT(noninferiority_means_power(design, *n - 2), 0.8);
  const double difference = noninferiority_means_detectable(design, *n, 0.8);
  NoninferiorityMeansDesign at = design;
  at.difference = difference;
  EXPECT_NEAR(noninferiority_means_power(at, *n), 0.8, 1e-9);
  // The size already reaches 0.8 at ln 0.95, so the difference detectable at that size is no
  // larger.
  EXPECT_LE(difference, std::log(0.95));
}

TEST(Noninferiority, RefusesBadDesigns) {
  // An accepted baseline. Each refused row below changes one field from it, and the refusal must
  // name that field.
  const NoninferiorityMeansDesign means{0.025, {}, -1, 0, 2, Alternative::greater};
  EXPECT_FALSE(noninferiority_means_refusal(means));
  EXPECT_FALSE(noninferiority_means_target_refusal(means));
  const struct {
    NoninferiorityMeansDesign design;
    const char* field;
  } refused_means[] = {{{0.6, {}, -1, 0, 2, Alternative::greater}, "level"},
                       {{0.025, {}, -1, 0, 2, Alternative::two_sided}, "alternative"},
                       {{0.025, {}, -1, 0, -2, Alternative::greater}, "sd"},
                       {{0.025, {MeansLayout::parallel, -1}, -1, 0, 2, Alternative::greater}, "ratio"}};
  for (const auto& c : refused_means) {
    const std::optional<DesignRefusal> refusal = noninferiority_means_refusal(c.design);
    ASSERT_TRUE(refusal) << c.field;
    EXPECT_EQ(refusal->field, c.field);
  }
  // The truth on the null's side of the margin: no size reaches a target.
  EXPECT_TRUE(noninferiority_means_target_refusal({0.025, {}, -1, -1.5, 2, Alternative::greater}));
  // Under less, a true difference equal to the bound of 1 is also refused: a truth on the margin
  // itself reaches no target.
  EXPECT_TRUE(noninferiority_means_target_refusal({0.025, {}, 1, 1, 2, Alternative::less}));

  const struct {
    NoninferiorityProportionsDesign design;
    const char* field;
  } refused_proportions[] = {
      {{0.025, 0, 0.5}, "p1"},
      {{0.025, 0.5, 1}, "p2"},
      {{0.025, 0.5, 0.5, 1, ProportionsScale::difference, -1.2}, "margin"},
      {{0.025, 0.5, 0.5, 1, ProportionsScale::ratio, 0}, "margin"},
      {{0.025, 0.5, 0.5, 0, ProportionsScale::odds_ratio, 0.8}, "ratio"},
      {{0.025, 0.5, 0.5, 1, ProportionsScale::odds_ratio, 0.8, Alternative::two_sided}, "alternative"}};
  // The refused rows are p1 0, p2 1, a difference margin of −1.2, a ratio margin of 0, an
  // allocation ratio of 0, and a two-sided alternative.
  for (const auto& c : refused_proportions) {
    const std::optional<DesignRefusal> refusal = noninferiority_proportions_refusal(c.design);
    ASSERT_TRUE(refusal) << c.field;
    EXPECT_EQ(refusal->field, c.field);
  }
  // 0.38 − 0.5 = −0.12 lies below the margin of −0.1.
  EXPECT_TRUE(noninferiority_proportions_target_refusal({0.025, 0.5, 0.38, 1, ProportionsScale::difference, -0.1}));
  // Under less, the ratio 0.65/0.5 = 1.3 lies above the bound of 1.25.
  EXPECT_TRUE(noninferiority_proportions_target_refusal({0.025, 0.5, 0.65, 1, ProportionsScale::ratio, 1.25,
                                                         Alternative::less}));
  // Equal proportions give an odds ratio of 1, beyond the bound of 0.8, so a target stays
  // reachable.
  EXPECT_FALSE(noninferiority_proportions_target_refusal({0.025, 0.5, 0.5, 1, ProportionsScale::odds_ratio, 0.8}));
}

}  // namespace
}  // namespace quorvan

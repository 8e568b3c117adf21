// Equivalence by two one-sided t tests: the published cases, powers against
// 50-digit references computed in the other order of integration
// (tests/reference/owens_q_reference.py) through every layout's standard
// error and degrees of freedom, the range of true differences found at a
// target fed back to the power, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>

#include "power/equivalence.h"

namespace quorvan {
namespace {

TEST(Equivalence, PublishedCases) {
  // 2×2 crossover on the ratio scale: CV 0.20, true ratio 0.95, limits
  // 0.80–1.25, α = 0.05: 20 subjects in all reach 0.8 with 0.834680; 18 do not.
  const EquivalenceDesign crossover =
      ratio_equivalence_design(0.05, {MeansLayout::crossover, 1}, 0.80, 1.25, 0.95, 0.20);
  EXPECT_NEAR(equivalence_power(crossover, 20), 0.834680, 5e-7);
  EXPECT_LT(equivalence_power(crossover, 18), 0.8);
  EXPECT_EQ(equivalence_size(crossover, 0.8, 100000), 20);
  // Parallel groups on the additive scale, Δ = −4, σ = 18, bounds ±19.2,
  // α = 0.05, 15 per group: 0.69339.
  const EquivalenceDesign parallel{0.05, {MeansLayout::parallel, 1}, -19.2, 19.2, -4, 18};
  EXPECT_NEAR(equivalence_power(parallel, 15), 0.69339, 5e-6);
}

struct TostCase {
  double nu;
  double alpha;
  double t;
  double delta1;
  double delta2;
  double power;
};

const TostCase TOST_CASES[] = {
#define TOST_CASES
#include "reference/owens_q_reference.inc"
#undef TOST_CASES
};

// Each reference's ν reached by a layout at some N, the bounds placed so that
// δ1,2 are the reference's through that layout's SE (s = 1).
struct LayoutAt {
  double nu;
  MeansStudy study;
  std::int32_t n;
};
const LayoutAt LAYOUTS[] = {
    {1, {MeansLayout::replicate_2x2x3, 1}, 2},   {3, {MeansLayout::replicate_2x2x3, 1}, 3},
    {18, {MeansLayout::crossover, 1}, 20},       {28, {MeansLayout::parallel, 1}, 15},
    {56, {MeansLayout::replicate_2x2x4, 1}, 20}, {100, {MeansLayout::paired, 1}, 101},
    {596, {MeansLayout::replicate_2x2x4, 1}, 200}, {2000, {MeansLayout::replicate_2x2x4, 1}, 668},
    {9, {MeansLayout::onesample, 1}, 10},        {40, {MeansLayout::parallel, 2}, 14},
};
// The SE per unit s of each, from the layout's published constant b (or the two groups).
double se_per_sd(const LayoutAt& at) {
  const double n = at.n;
  switch (at.study.layout) {
    case MeansLayout::replicate_2x2x3:
      return std::sqrt(1.5 / n);
    case MeansLayout::crossover:
      return std::sqrt(2 / n);
    case MeansLayout::parallel:
      return std::sqrt(1 / n + 1 / std::ceil(at.study.ratio * n));
    default:
      return std::sqrt(1 / n);
  }
}

TEST(Equivalence, PowerAgainstReferencesThroughEveryLayout) {
  std::size_t checked = 0;
  for (const TostCase& c : TOST_CASES) {
    for (const LayoutAt& at : LAYOUTS) {
      if (at.nu != c.nu) continue;
      const double se = se_per_sd(at);
      const double difference = 0.25;
      const EquivalenceDesign design{c.alpha, at.study, difference - c.delta1 * se, difference - c.delta2 * se,
                                     difference, 1};
      const std::optional<TostQuantities> q = tost_quantities(design, at.n);
      ASSERT_TRUE(q);
      EXPECT_EQ(q->df, c.nu);
      EXPECT_NEAR(q->critical_t, c.t, 1e-12 * c.t);
      EXPECT_NEAR(equivalence_power(design, at.n), c.power, 1e-12) << "nu=" << c.nu;
      ++checked;
    }
  }
  EXPECT_EQ(checked, std::size(TOST_CASES));  // every reference through some layout
}

TEST(Equivalence, RangeOfTrueDifferencesMeetsTheTarget) {
  const EquivalenceDesign design{0.05, {MeansLayout::paired, 1}, -2, 3, 0.5, 4};
  const std::int32_t n = 40;
  const std::optional<EquivalenceRange> range = equivalence_detectable_range(design, n, 0.8);
  ASSERT_TRUE(range);
  // Symmetric about the bounds' midpoint 0.5, and the power there is the target.
  EXPECT_NEAR(range->lowest + range->highest, 1.0, 1e-9);
  for (const double edge : {range->lowest, range->highest}) {
    EquivalenceDesign at = design;
    at.difference = edge;
    EXPECT_NEAR(equivalence_power(at, n), 0.8, 1e-8);
  }
  // Too few subjects for the target even at the midpoint.
  EXPECT_FALSE(equivalence_detectable_range(design, 4, 0.8));
}

TEST(Equivalence, RefusesBadDesigns) {
  const EquivalenceDesign good{0.05, {MeansLayout::parallel, 1}, -1, 1, 0, 2};
  EXPECT_FALSE(equivalence_refusal(good));
  EXPECT_FALSE(equivalence_target_refusal(good));
  const struct {
    EquivalenceDesign design;
    const char* field;
  } refused[] = {
      {{0.5, {MeansLayout::parallel, 1}, -1, 1, 0, 2}, "level"},
      {{0.05, {MeansLayout::parallel, 1}, -1, 1, 0, 0}, "sd"},
      {{0.05, {MeansLayout::parallel, 1}, 1, -1, 0, 2}, "upper"},
      {{0.05, {MeansLayout::parallel, 1}, 0.2, 1, 0.5, 2}, "lower"},
      {ratio_equivalence_design(0.05, {MeansLayout::crossover, 1}, 1.05, 1.25, 1.1, 0.2), "lower"},
      {{0.05, {MeansLayout::parallel, 0}, -1, 1, 0, 2}, "ratio"},
  };
  for (const auto& c : refused) {
    const std::optional<DesignRefusal> refusal = equivalence_refusal(c.design);
    ASSERT_TRUE(refusal) << c.field;
    EXPECT_EQ(refusal->field, c.field);
  }
  // A true difference outside (or on) the bounds: no N reaches a target, and
  // the power indeed stays below the level.
  for (const double outside : {1.0, -1.5}) {
    EquivalenceDesign beyond = good;
    beyond.difference = outside;
    EXPECT_TRUE(equivalence_target_refusal(beyond));
    EXPECT_LE(equivalence_power(beyond, 5000), 0.05 + 1e-12);
  }
}

}  // namespace
}  // namespace quorvan

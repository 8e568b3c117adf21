// The exact binomial test of one proportion and McNemar's exact conditional
// test against exact rational enumeration (tests/reference/exact_tests_reference.py),
// the sawtooth's two answers, the detectable proportions fed back to the
// power, McNemar's short sum against the whole one, and the refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "distributions/binomial.h"
#include "power/exact_binomial.h"
#include "power/sawtooth.h"

namespace quorvan {
namespace {

constexpr Alternative ALTERNATIVES[] = {Alternative::two_sided, Alternative::greater, Alternative::less};

struct BinomialCase {
  double level, p0, p1;
  int alternative;
  std::int32_t n, lower, upper;
  double power, attained;
};
const BinomialCase BINOMIAL[] = {
#define BINOMIAL_CASES
#include "reference/exact_tests_reference.inc"
#undef BINOMIAL_CASES
};

// Among them the published case: π0 = 0.65, π1 = 0.80, N = 20, one-sided
// α = 0.05: critical count 17, power 0.4114489, attained level 0.0443756.
TEST(ExactBinomial, AgreesWithExactEnumeration) {
  for (const BinomialCase& c : BINOMIAL) {
    const DiscreteAnswer answer =
        binomial_test_answer({c.level, c.p0, c.p1, ALTERNATIVES[c.alternative]}, c.n);
    EXPECT_EQ(answer.counts.lower, c.lower) << "p0=" << c.p0 << " n=" << c.n;
    EXPECT_EQ(answer.counts.upper, c.upper) << "p0=" << c.p0 << " n=" << c.n;
    EXPECT_NEAR(answer.power, c.power, 1e-14) << "p0=" << c.p0 << " n=" << c.n;
    EXPECT_NEAR(answer.attained_level, c.attained, 1e-14) << "p0=" << c.p0 << " n=" << c.n;
  }
}

struct SawtoothCase {
  double level, p0, p1;
  int alternative;
  double target;
  std::int32_t first, settled, bound;
};
const SawtoothCase SAWTOOTH[] = {
#define BINOMIAL_SAWTOOTH
#include "reference/exact_tests_reference.inc"
#undef BINOMIAL_SAWTOOTH
};

TEST(ExactBinomial, SawtoothGivesTheFirstAndTheSettledSize) {
  for (const SawtoothCase& c : SAWTOOTH) {
    const BinomialDesign design{c.level, c.p0, c.p1, ALTERNATIVES[c.alternative]};
    const SawtoothSizes sizes = sawtooth_sizes(c.target, 1, 100000, [&](std::int32_t n) {
      return binomial_test_answer(design, n).power;
    });
    EXPECT_EQ(sizes.first, c.first) << "p0=" << c.p0;
    EXPECT_EQ(sizes.settled, c.settled) << "p0=" << c.p0;
    EXPECT_EQ(sizes.bound, c.bound) << "p0=" << c.p0;
    // The sawtooth is real here: some N between the two falls short.
    EXPECT_GT(c.settled, c.first + 1);
  }
  // A ceiling below the settled size leaves it unknown; one below the first, both.
  const BinomialDesign published{0.05, 0.65, 0.8, Alternative::greater};
  const auto power = [&](std::int32_t n) { return binomial_test_answer(published, n).power; };
  const SawtoothSizes short_reach = sawtooth_sizes(0.8, 1, 60, power);
  EXPECT_EQ(short_reach.first, 55);
  EXPECT_EQ(short_reach.bound, 60);
  EXPECT_FALSE(short_reach.settled);
  EXPECT_FALSE(sawtooth_sizes(0.8, 1, 54, power).first);
}

TEST(ExactBinomial, DetectableProportionReachesTheTarget) {
  for (const Alternative alternative : ALTERNATIVES) {
    const BinomialDesign design{0.05, 0.4, 0.5, alternative};
    const DetectableProportion found = binomial_detectable_p1(design, 60, 0.8);
    EXPECT_EQ(found.above.has_value(), alternative != Alternative::less);
    EXPECT_EQ(found.below.has_value(), alternative != Alternative::greater);
    for (const std::optional<double> p1 : {found.above, found.below}) {
      if (!p1) continue;
      BinomialDesign at = design;
      at.p1 = *p1;
      EXPECT_GE(binomial_test_answer(at, 60).power, 0.8);
      at.p1 = *p1 + (*p1 > 0.4 ? -1e-9 : 1e-9);
      EXPECT_LT(binomial_test_answer(at, 60).power, 0.8);
    }
  }
}

struct McNemarCase {
  double level, p12, p21;
  int alternative;
  std::int32_t pairs;
  double power, attained;
};
const McNemarCase MCNEMAR[] = {
#define MCNEMAR_CASES
#include "reference/exact_tests_reference.inc"
#undef MCNEMAR_CASES
};

TEST(McNemar, AgreesWithExactEnumeration) {
  for (const McNemarCase& c : MCNEMAR) {
    const McNemarAnswer answer = mcnemar_answer({c.level, c.p12, c.p21, ALTERNATIVES[c.alternative]}, c.pairs);
    EXPECT_NEAR(answer.power, c.power, 1e-13) << "p12=" << c.p12 << " pairs=" << c.pairs;
    EXPECT_NEAR(answer.attained_level, c.attained, 1e-13) << "p12=" << c.p12 << " pairs=" << c.pairs;
  }
  // The odds-ratio form: πD = 0.2 and ψ = 3 are p12 = 0.15, p21 = 0.05.
  const McNemarDesign by_odds = mcnemar_from_odds_ratio(0.05, 0.2, 3, Alternative::two_sided);
  EXPECT_NEAR(mcnemar_answer(by_odds, 50).power, MCNEMAR[0].power, 1e-13);
}

// At thousands of pairs the sum skips the negligible discordant counts and
// steps the critical counts: the same as the plain sum over every d with each
// d's region found afresh.
TEST(McNemar, ShortSumEqualsTheWholeSum) {
  for (const Alternative alternative : ALTERNATIVES) {
    const McNemarDesign design{0.05, alternative == Alternative::less ? 0.03 : 0.05,
                               alternative == Alternative::less ? 0.05 : 0.03, alternative};
    const std::int32_t pairs = 3000;
    const std::vector<double> weights = binomial_probabilities(pairs, design.p12 + design.p21);
    const double p = design.p12 / (design.p12 + design.p21);
    double whole = 0;
    for (std::int32_t d = 0; d <= pairs; ++d) {
      const CriticalCounts counts = binomial_critical_counts(design.level, 0.5, alternative, d);
      whole += weights[static_cast<std::size_t>(d)] * rejection_probability(counts, d, p);
    }
    EXPECT_NEAR(mcnemar_answer(design, pairs).power, whole, 1e-13);
  }
}

TEST(McNemar, DetectableProportionReachesTheTarget) {
  const McNemarDesign design{0.05, 0.1, 0.1, Alternative::two_sided};
  const DetectableProportion found = mcnemar_detectable_p12(design, 100, 0.8);
  ASSERT_TRUE(found.above && found.below);
  // Both sides the mirror of each other about πD/2 = 0.1.
  EXPECT_NEAR(*found.above + *found.below, 0.2, 1e-12);
  const McNemarDesign at{0.05, *found.above, 0.2 - *found.above, Alternative::two_sided};
  EXPECT_NEAR(mcnemar_answer(at, 100).power, 0.8, 1e-9);
}

TEST(ExactTests, RefuseBadDesigns) {
  const struct {
    BinomialDesign design;
    const char* field;
  } binomial[] = {{{0, 0.5, 0.6}, "level"},
                  {{0.05, 1, 0.6}, "p0"},
                  {{0.05, 0.5, 0}, "p1"},
                  {{0.05, 0.5, 0.4, Alternative::greater}, "p1"},
                  {{0.05, 0.5, 0.6, Alternative::less}, "p1"},
                  {{0.05, 0.5, 0.5}, "p1"}};
  for (const auto& c : binomial) {
    const std::optional<DesignRefusal> refusal = binomial_refusal(c.design);
    ASSERT_TRUE(refusal) << c.field;
    EXPECT_EQ(refusal->field, c.field);
  }
  EXPECT_FALSE(binomial_refusal({0.05, 0.65, 0.8, Alternative::greater}));
  const struct {
    McNemarDesign design;
    const char* field;
  } mcnemar[] = {{{1, 0.1, 0.2}, "level"},
                 {{0.05, 0, 0.2}, "p12"},
                 {{0.05, 0.1, 1.2}, "p21"},
                 {{0.05, 0.6, 0.5}, "p21"},
                 {{0.05, 0.1, 0.2, Alternative::greater}, "p12"}};
  for (const auto& c : mcnemar) {
    const std::optional<DesignRefusal> refusal = mcnemar_refusal(c.design);
    ASSERT_TRUE(refusal) << c.field;
    EXPECT_EQ(refusal->field, c.field);
  }
  EXPECT_FALSE(mcnemar_refusal({0.05, 0.6, 0.4}));
}

}  // namespace
}  // namespace quorvan

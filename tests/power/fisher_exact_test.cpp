// Fisher's exact test: powers against exact rational enumeration
// (tests/reference/exact_tests_reference.py), with unequal groups, both
// one-sided alternatives and tables of equal probability; the level attained
// under the null; the detectable p2 fed back to the power; the refusals.
#include <gtest/gtest.h>

#include <cstdint>

#include "power/fisher_exact.h"
#include "power/sawtooth.h"

namespace quorvan {
namespace {

constexpr Alternative ALTERNATIVES[] = {Alternative::two_sided, Alternative::greater, Alternative::less};

struct FisherCase {
  double level, p1, p2;
  std::int32_t n1, n2;
  int alternative;
  double power;
};
const FisherCase FISHER[] = {
#define FISHER_CASES
#include "reference/exact_tests_reference.inc"
#undef FISHER_CASES
};

TEST(Fisher, AgreesWithExactEnumeration) {
  for (const FisherCase& c : FISHER) {
    // N2 = ratio·N1 rounded up gives the reference's second group.
    const FisherDesign design{c.level, c.p1, c.p2, static_cast<double>(c.n2) / c.n1, ALTERNATIVES[c.alternative]};
    const std::optional<FisherAnswer> answer = fisher_answer(design, c.n1);
    ASSERT_TRUE(answer);
    EXPECT_NEAR(answer->power, c.power, 1e-13) << "p1=" << c.p1 << " p2=" << c.p2 << " n1=" << c.n1;
  }
}

// With p1 = p2 the power is the attained level, at most α, and the test is
// conservative: well below α with few subjects.
TEST(Fisher, AttainedLevelIsThePowerUnderTheNull) {
  for (const Alternative alternative : ALTERNATIVES) {
    for (const std::int32_t n : {5, 30, 200}) {
      const FisherDesign null{0.05, 0.3, 0.3, 1.5, alternative};
      const std::optional<FisherAnswer> answer = fisher_answer(null, n);
      ASSERT_TRUE(answer);
      EXPECT_NEAR(answer->power, answer->attained_level, 1e-14);
      EXPECT_LE(answer->attained_level, 0.05);
      EXPECT_GT(answer->attained_level, n == 5 ? 0.0 : 0.01);
    }
  }
}

TEST(Fisher, SizeForPower80AtPointSixAgainstPointFour) {
  const FisherDesign design{0.05, 0.6, 0.4, 1, Alternative::two_sided};
  const SawtoothSizes sizes =
      sawtooth_sizes(0.8, 1, 100000, [&](std::int32_t n) { return fisher_answer(design, n)->power; });
  ASSERT_TRUE(sizes.first && sizes.settled);
  EXPECT_LT(fisher_answer(design, *sizes.first - 1)->power, 0.8);
  EXPECT_GE(fisher_answer(design, *sizes.first)->power, 0.8);
  // The settled size: the one before it falls short, every one after reaches.
  EXPECT_LT(fisher_answer(design, *sizes.settled - 1)->power, 0.8);
  for (std::int32_t n = *sizes.settled; n <= sizes.bound; n += 7) EXPECT_GE(fisher_answer(design, n)->power, 0.8);
}

TEST(Fisher, DetectableSecondProportionReachesTheTarget) {
  const FisherDesign design{0.05, 0.5, 0.3, 1, Alternative::two_sided};
  const DetectableSecondProportion found = fisher_detectable_p2(design, 80, 0.8);
  ASSERT_TRUE(found.above && found.below);
  // Mirror images: p2 → 1 − p2 with p1 = 1/2 is the same test.
  EXPECT_NEAR(*found.above + *found.below, 1.0, 1e-12);
  FisherDesign at = design;
  at.p2 = *found.below;
  EXPECT_GE(fisher_answer(at, 80)->power, 0.8);
  at.p2 = *found.below + 1e-9;
  EXPECT_LT(fisher_answer(at, 80)->power, 0.8);
  // One-sided greater (p2 above p1): only above; less only below.
  const FisherDesign greater{0.05, 0.5, 0.7, 1, Alternative::greater};
  const DetectableSecondProportion above = fisher_detectable_p2(greater, 80, 0.8);
  EXPECT_TRUE(above.above);
  EXPECT_FALSE(above.below);
  const FisherDesign less{0.05, 0.5, 0.3, 1, Alternative::less};
  const DetectableSecondProportion below = fisher_detectable_p2(less, 80, 0.8);
  EXPECT_TRUE(below.below);
  EXPECT_FALSE(below.above);
}

TEST(Fisher, RefusesBadDesigns) {
  const struct {
    FisherDesign design;
    const char* field;
  } refused[] = {{{1.5, 0.5, 0.3}, "level"},   {{0.05, 1, 0.3}, "p1"},
                 {{0.05, 0.5, -0.1}, "p2"},    {{0.05, 0.4, 0.4}, "p2"},
                 {{0.05, 0.5, 0.3, 0}, "ratio"}, {{0.05, 0.5, 0.3, 1, Alternative::greater}, "p2"},
                 {{0.05, 0.3, 0.5, 1, Alternative::less}, "p2"}};
  for (const auto& c : refused) {
    const std::optional<DesignRefusal> refusal = fisher_refusal(c.design);
    ASSERT_TRUE(refusal) << c.field;
    EXPECT_EQ(refusal->field, c.field);
  }
  EXPECT_FALSE(fisher_refusal({0.05, 0.6, 0.4}));
}

}  // namespace
}  // namespace quorvan

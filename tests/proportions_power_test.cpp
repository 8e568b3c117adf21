// The two-proportions power and sample sizes: the dialogue's classic formula
// at its edges (a power target whose X is exactly 0, sizes beyond the 32-bit
// range, effective sizes that rounding would push below 0; the worked tables
// are in the session fixtures prop_*), and the properties that the three
// methods of the command line must keep (their values are checked against
// 40-digit references in tests/power/proportions_fidelity_test.cpp).
//
// Expected powers were computed independently with Boost.Math's normal
// distribution from the closed forms (quoted to 8 decimals); our normal
// routines agree to about 1e-8, hence the tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "power/proportions_power.h"

namespace quorvan {
namespace {

constexpr double LEVEL = 0.05000000074505806;  // 0.05 in single precision, the initial level
constexpr double POWER = 0.800000011920929;    // 0.8 in single precision, the initial power
constexpr double TOLERANCE = 1e-7;

ProportionsDesign classic(double level, double first, double second, double ratio) {
  return make_proportions_design(level, first, second, ratio, Alternative::two_sided,
                                 ProportionsMethod::dialogue_classic);
}

struct TargetCase {
  double level, first, second, ratio, target;
  std::optional<std::int32_t> first_size;  // empty: beyond the largest sample size
  double power;                            // at first_size
};

TEST(ClassicProportionsFirstSize, PowerTargets) {
  const TargetCase cases[] = {
      // An ordinary target: n_est 93.00, n_cc 102.76.
      {LEVEL, 0.5, 0.7, 1, POWER, 103, 0.80104155},
      // X exactly 0: the two proportions differ by 5e-9, so both variance terms
      // round to 0.5, and z(1 − α/2) = z(1 − target). N1 = c/2 rounded up,
      // c/2 = 1/d = 1/4.9999999696126451e-09 = 200000001.2155; the effective
      // size there is about 0, so the power is the target, P(Z > z(0.95)).
      {0.1, 0.5, 0.500000005, 1, 0.05, 200000002, 0.05},
      // A ratio so large that r + 1 = r: c = 1/d = 5, n_est 43.49, n_cc 48.36.
      {LEVEL, 0.5, 0.7, 1e300, POWER, 49, 0.80532760},
      // c = 2e12 puts N1 beyond the range.
      {LEVEL, 1e-12, 2e-12, 1, POWER, std::nullopt, 0},
      // A vanishing ratio: X about 1e150, c about 5e300.
      {LEVEL, 0.5, 0.7, 1e-300, POWER, std::nullopt, 0},
      // The smallest subnormal ratio: r·d underflows and c is infinite.
      {LEVEL, 0.5, 0.7, 5e-324, POWER, std::nullopt, 0},
  };
  for (const TargetCase& t : cases) {
    SCOPED_TRACE(::testing::Message() << t.first << " vs " << t.second << ", ratio " << t.ratio);
    const ProportionsDesign design = classic(t.level, t.first, t.second, t.ratio);
    const std::optional<std::int32_t> first_size = proportions_first_size(design, t.target);
    ASSERT_EQ(first_size, t.first_size);
    if (first_size) {
      EXPECT_NEAR(proportions_power(design, *first_size), t.power, TOLERANCE);
    }
  }
}

TEST(ClassicProportionsPower, EffectiveSizeAtHalfTheCorrectionIsZeroNotNegative) {
  // p1 = 0.001, p2 = 0.029, r = 2.5: c = 3.5/(2.5·0.028) = 50, but in doubles
  // 49.999999999999993, and N1 − c + c²/(4·N1) at N1 = 25 comes out as
  // −3.6e-15. The power there is P(Z > z(1 − α/2)·√((r + 1)·p̄·(1 − p̄)) /
  // √(r·p1·(1 − p1) + p2·(1 − p2))), not a NaN.
  const ProportionsDesign design = classic(LEVEL, 0.001, 0.029, 2.5);
  EXPECT_NEAR(proportions_power(design, 25), 0.00133768, TOLERANCE);
  // Either side the effective size is positive and the power a little higher.
  EXPECT_NEAR(proportions_power(design, 24), 0.00158294, TOLERANCE);
  EXPECT_NEAR(proportions_power(design, 26), 0.00157259, TOLERANCE);
}

TEST(SecondGroupSize, RoundsUpAndStopsAtTheLargestSize) {
  struct Case {
    double ratio;
    std::int32_t first_size;
    std::optional<std::int32_t> second_size;
  };
  const Case cases[] = {
      {1.5, 95, 143},                  // 142.5 rounded up
      {0.5, 3, 2},                     // 1.5 rounded up
      {0.3, 10, 3},                    // 10 × 0.3 = 3.0000000000000004, within 1e-6 of 3
      {1, 2147483647, 2147483647},     // the largest size itself
      {1.5, 1431655764, 2147483646},
      {1.5, 1431655765, std::nullopt},  // 2147483647.5 rounds up past the range
      {1e300, 1, std::nullopt},
      {1e-300, 5, 1},                  // a second group has somebody in it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(second_group_size(c.ratio, c.first_size), c.second_size) << c.ratio << " × " << c.first_size;
  }
}

// Designs on both sides of p1, with ratios far from 1 (where the one-sided
// power against the other side can pass the level), and tiny levels.
struct Case {
  double level, p1, p2, ratio;
};
constexpr Case DESIGNS[] = {
    {0.05, 0.5, 0.7, 1},     {0.05, 0.5, 0.45, 1},   {1e-12, 0.4, 0.5, 1.5},    {0.05, 0.001, 0.029, 2.5},
    {0.05, 0.5, 0.01, 100},  {1e-300, 0.3, 0.2, 0.01}, {0.2, 0.6, 0.61, 1},
};
constexpr Alternative ALTERNATIVES[] = {Alternative::two_sided, Alternative::greater, Alternative::less};

TEST(ProportionsPower, TheCorrectionOnlyLowersThePower) {
  for (const Case& c : DESIGNS) {
    for (const Alternative alternative : ALTERNATIVES) {
      const auto corrected = make_proportions_design(c.level, c.p1, c.p2, c.ratio, alternative, true);
      const auto plain = make_proportions_design(c.level, c.p1, c.p2, c.ratio, alternative, false);
      for (const std::int32_t n : {1, 2, 3, 5, 10, 30, 100, 1000, 100000}) {
        EXPECT_LE(proportions_power(corrected, n), proportions_power(plain, n))
            << c.p1 << " vs " << c.p2 << " r " << c.ratio << " alternative " << static_cast<int>(alternative) << " n " << n;
      }
    }
  }
}

// The power rises with N1 for the two-sided test and for a one-sided test on
// the side of p2; against the other side it rises to its peak at c/2
// (corrected) and falls after it, and the size search finds the first N1
// reaching a target on the rising part. The sizes compared are those whose
// second group is r·N1 exactly: in between, N2 rounded up moves a tiny power
// (against the other side, or at a level of 1e-300) up and down.
TEST(ProportionsPower, RisesWithTheGroupsWhereTheTestPointsTheRightWay) {
  for (const Case& c : DESIGNS) {
    for (const ProportionsMethod method :
         {ProportionsMethod::corrected, ProportionsMethod::uncorrected, ProportionsMethod::arcsine}) {
      for (const Alternative alternative : ALTERNATIVES) {
        const auto design = make_proportions_design(c.level, c.p1, c.p2, c.ratio, alternative, method);
        const bool right_way = alternative == Alternative::two_sided ||
                               (alternative == Alternative::greater) == (c.p2 > c.p1);
        const double peak = method == ProportionsMethod::corrected ? design.correction / 2 : 1;
        double previous = 0;
        std::int32_t previous_n = 0;
        for (std::int32_t n = 1; n <= 400; ++n) {
          if (*second_group_size(c.ratio, n) != c.ratio * n) continue;
          const double power = proportions_power(design, n);
          if (previous_n > 0 && (right_way || n <= std::floor(peak))) {
            EXPECT_GE(power, previous) << proportions_method_name(method) << " " << c.p1 << " vs " << c.p2 << " n " << n;
          } else if (previous_n > peak) {
            EXPECT_LE(power, previous) << proportions_method_name(method) << " " << c.p1 << " vs " << c.p2 << " n " << n;
          }
          previous = power;
          previous_n = n;
        }
      }
    }
  }
}

TEST(ProportionsFirstSize, AgainstTheOtherSideFindsTheRisingPart) {
  // p1 0.01, p2 0.5, r 0.01, less: against the other side. The variance
  // under the null, (r + 1)·p̄·(1 − p̄) with p̄ about 0.015, is far below the
  // alternative's r·0.0099 + 0.25, so the powers pass the level. Up to
  // N1 = 100 the second group is one subject (r = 1/N1) and both powers
  // rise with N1 alone, to 0.0084373 corrected and 0.083850 uncorrected at
  // N1 = 100; with two subjects from N1 = 101 on they fall back (0.0051504
  // and 0.032538), and the corrected one's own peak, at c/2 = 103, stays
  // below (0.0052044 at 104). The corrected power passes 0.005 at N1 = 26
  // (0.0050707; 0.0049476 at 25) and 0.0084 at 98, the uncorrected 0.05 at
  // N1 = 16 (mpmath, tests/reference/proportions_reference.py's power).
  const auto corrected = make_proportions_design(0.05, 0.01, 0.5, 0.01, Alternative::less, true);
  const auto plain = make_proportions_design(0.05, 0.01, 0.5, 0.01, Alternative::less, false);
  EXPECT_EQ(proportions_first_size(corrected, 0.005), 26);
  EXPECT_EQ(proportions_first_size(corrected, 0.0084), 98);
  EXPECT_EQ(proportions_first_size(corrected, 0.0085), std::nullopt);
  EXPECT_EQ(proportions_first_size(plain, 0.05), 16);
  EXPECT_EQ(proportions_first_size(plain, 0.084), std::nullopt);
}

// Faults of the former folded correction and of the quantile taken from
// 1 − α, worked with the closed forms at 60 digits (mpmath).
TEST(ProportionsPower, FaultsOfTheFoldedCorrection) {
  const struct {
    double level, p1, p2;
    Alternative alternative;
    bool corrected;
    std::int32_t n1;
    double power;
  } cases[] = {
      {0.05, 0.5, 0.7, Alternative::less, true, 6, 0.0013301969949617046},
      {0.05, 0.5, 0.7, Alternative::less, false, 6, 0.0081406935987286767},
      {0.05, 0.5, 0.7, Alternative::greater, true, 1, 0.0021197650514220753},
      {1e-17, 0.4, 0.5, Alternative::two_sided, true, 300, 2.3970841967120697e-10},
      {1e-15, 0.4, 0.5, Alternative::two_sided, true, 4000, 0.82761517148063974},
  };
  for (const auto& c : cases) {
    const auto design = make_proportions_design(c.level, c.p1, c.p2, 1, c.alternative, c.corrected);
    EXPECT_NEAR(proportions_power(design, c.n1), c.power, 1e-13 * c.power) << c.level << " " << c.n1;
  }
  // Below c/2 = 5 the power no longer rises as the groups shrink: the
  // smallest size with power 0.25 is 21, not 1.
  EXPECT_EQ(proportions_first_size(make_proportions_design(0.05, 0.5, 0.7, 1, Alternative::greater, true), 0.25), 21);
}

}  // namespace
}  // namespace quorvan

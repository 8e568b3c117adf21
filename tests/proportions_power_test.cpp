// The two-proportions power and sample sizes at their edges: a power target
// whose X is exactly 0, sizes beyond the 32-bit range, and effective sizes
// that rounding would push below 0. The worked tables are in the session
// fixtures prop_*.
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

struct TargetCase {
  double level, first, second, ratio, target;
  std::optional<std::int32_t> first_size;  // empty: beyond the largest sample size
  double power;                            // at first_size
};

TEST(ProportionsFirstSize, PowerTargets) {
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
    const ProportionsDesign design = make_proportions_design(t.level, t.first, t.second, t.ratio);
    const std::optional<std::int32_t> first_size = proportions_first_size(design, t.target);
    ASSERT_EQ(first_size, t.first_size);
    if (first_size) {
      EXPECT_NEAR(proportions_power(design, *first_size), t.power, TOLERANCE);
    }
  }
}

TEST(ProportionsPower, EffectiveSizeAtHalfTheCorrectionIsZeroNotNegative) {
  // p1 = 0.001, p2 = 0.029, r = 2.5: c = 3.5/(2.5·0.028) = 50, but in doubles
  // 49.999999999999993, and N1 − c + c²/(4·N1) at N1 = 25 comes out as
  // −3.6e-15. The power there is P(Z > z(1 − α/2)·√((r + 1)·p̄·(1 − p̄)) /
  // √(r·p1·(1 − p1) + p2·(1 − p2))), not a NaN.
  const ProportionsDesign design = make_proportions_design(LEVEL, 0.001, 0.029, 2.5);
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

}  // namespace
}  // namespace quorvan

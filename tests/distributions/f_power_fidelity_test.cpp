// The power of the F tests against independent references, over the whole
// domain a design can reach: large groups (df2 from 10⁴ to 10¹⁰), powers
// within 1e-9 of 1, levels down to 1e-300, huge numerator df; and the seam
// between the classic computation and the precise one. References: exact
// values at 20 digits from tests/reference/f_power_reference.py (mpmath at 60
// digits, the Poisson mixture of beta tails summed term by term), and
// elsewhere Boost.Math's noncentral F in its extended precision (the engine's
// precise path uses plain doubles and Newton steps of its own).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "power/f_test.h"
#include "support/f_power_reference.h"

namespace quorvan {
namespace {

constexpr double TOLERANCE = 1e-7;

// A generic design with df2 = C1·N − C0 and noncentrality C·N: at N = 1,
// df2 = C1 − C0 and λ = C.
std::optional<double> power_of(double df1, double df2, double lambda, double level) {
  return f_test_power(generic_f_design(level, df1, df2 + 1, 1, lambda), 1);
}

struct ExactCase {
  double df1, df2, lambda, level, power, one_minus_power;
};

// From tests/reference/f_power_reference.py.
const ExactCase EXACT[] = {
    {3, 36, 4.5, 0.05, 0.36204684394048874814, 0.63795315605951125186},
    {2, 87, 15, 0.05, 0.93627682826143902657, 0.063723171738560973426},
    {3, 100, 10, 0.05, 0.74281386525444342336, 0.25718613474555657664},
    {1, 29, 8, 0.05, 0.78045625152291743021, 0.21954374847708256979},
    // 4 groups of 45 at f = 0.4889: the classic sum stops at the Poisson mode.
    {3, 176, 43.03, 0.05, 0.99995604407944997974, 0.000043955920550020264546},
    {1, 1000, 31.67, 0.05, 0.99987498783702889384, 0.00012501216297110615572},
    {3, 176, 60, 0.05, 0.99999980435027897177, 1.9564972102823450968e-7},
    {1, 30, 60, 0.05, 0.99999998329716876817, 1.6702831231826731503e-8},
};

TEST(FPowerFidelity, ExactReferences) {
  for (const ExactCase& c : EXACT) {
    const double power = *power_of(c.df1, c.df2, c.lambda, c.level);
    EXPECT_NEAR(power, c.power, TOLERANCE) << c.df1 << " " << c.df2 << " " << c.lambda << " " << c.level;
    EXPECT_NEAR(1 - power, c.one_minus_power, TOLERANCE);
  }
}

struct Region {
  const char* name;
  double df1;
  double df2_low, df2_high;  // spread evenly on a log scale
  double lambda_low, lambda_high;
  double level;
};

// Each region is a grid of 6 df2 by 12 noncentralities, powers from near the
// level to near 1.
const Region REGIONS[] = {
    {"ordinary", 3, 10, 300, 0.5, 60, 0.05},
    {"large groups", 2, 1e4, 1e6, 0.5, 60, 0.05},
    {"huge df2", 1, 1e7, 1e10, 0.5, 40, 0.05},
    {"near power 1", 3, 30, 3000, 40, 120, 0.05},
    {"level 1e-7", 1, 20, 2e4, 5, 120, 1e-7},
    {"level 1e-300", 2, 200, 2e4, 1000, 3000, 1e-300},
    {"huge df1", 1e6, 1e3, 1e7, 1e3, 2e4, 0.05},
};

TEST(FPowerFidelity, RegionsAgainstExtendedPrecision) {
  for (const Region& r : REGIONS) {
    double worst = 0;
    for (int i = 0; i < 6; ++i) {
      const double df2 = std::round(r.df2_low * std::pow(r.df2_high / r.df2_low, i / 5.0));
      for (int j = 0; j < 12; ++j) {
        const double lambda = r.lambda_low * std::pow(r.lambda_high / r.lambda_low, j / 11.0);
        const double power = *power_of(r.df1, df2, lambda, r.level);
        const double error = std::abs(power - reference_f_power(r.df1, df2, lambda, r.level));
        worst = std::max(worst, error);
        EXPECT_LE(error, TOLERANCE) << r.name << ": df2 " << df2 << ", lambda " << lambda;
      }
    }
    RecordProperty(r.name, std::to_string(worst));
  }
}

// A vanishing noncentrality leaves the level, even where the noncentral
// series cannot start (one denominator df, λ = 1e-300).
TEST(FPowerFidelity, VanishingNoncentralityGivesTheLevel) {
  for (const double df2 : {1.0, 7.0, 1e6}) {
    for (const double lambda : {1e-300, 1e-40}) EXPECT_NEAR(*power_of(1, df2, lambda, 0.05), 0.05, 1e-15) << df2;
  }
}

// The extreme generic F: df1 = 1, df2 = 2.1e7·N, λ = N.
TEST(FPowerFidelity, HugeDenominatorDfRisesWithTheSize) {
  const FTestDesign design = generic_f_design(0.05, 1, 2.1e7, 0, 1);
  const double expected[] = {0.170, 0.293, 0.410, 0.516, 0.609, 0.688};
  for (int n = 1; n <= 6; ++n) EXPECT_NEAR(*f_test_power(design, n), expected[n - 1], 5e-4) << n;
}

// Rows on both sides of the seam between the classic path and the precise
// one: sizes of a one-way design around 2600 per group, where (as found when
// this was written) the first hundred keep the classic value and the next
// hundred take the precise one. Every row is within the tolerance of the
// reference, and so no step across the seam exceeds it.
TEST(FPowerFidelity, NoJumpAcrossTheSeam) {
  const FTestDesign design = one_way_design(0.05, 3, 0.0025);
  for (std::int32_t n = 2300; n < 2900; n += 3) {
    const double df2 = design.denominator_df(n);
    EXPECT_NEAR(*f_test_power(design, n), reference_f_power(2, df2, n * 0.0025, 0.05), TOLERANCE) << n;
  }
}

std::string five_decimals(double power) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5f", power);
  return text;
}

// One-way designs over a dense grid of sizes and effects (about 5000 rows,
// some hundred of them within 1e-7 of a half of the fifth decimal): every
// power prints the five decimals of the classic computation, and every one
// but those few it keeps for their digits is the exact power within 1e-12.
TEST(FPowerFidelity, PrintsTheClassicDigitsWithThePrecisePower) {
  int kept = 0;
  int near_turn = 0;
  for (const std::int32_t groups : {2, 3, 5}) {
    for (double lambda_per_unit = 0.01; lambda_per_unit < 0.5; lambda_per_unit *= 1.3) {
      const FTestDesign design = one_way_design(0.05, groups, lambda_per_unit);
      for (std::int32_t n = 2; n <= 400; n += 1 + n / 8) {
        const double power = *f_test_power(design, n);
        const double classic = *classic_f_test_power(design, n);
        ASSERT_EQ(five_decimals(power), five_decimals(classic)) << groups << " " << lambda_per_unit << " " << n;
        const double exact = reference_f_power(groups - 1.0, design.denominator_df(n), n * lambda_per_unit, 0.05);
        const double fifths = exact * 1e5;
        near_turn += std::abs(fifths - std::floor(fifths) - 0.5) < 1e-2;
        if (std::abs(power - exact) > 1e-12) {
          ++kept;
          EXPECT_EQ(power, classic);
          EXPECT_LE(std::abs(power - exact), TOLERANCE);
        }
      }
    }
  }
  EXPECT_GT(near_turn, 0);   // the grid reaches the rows that are checked
  EXPECT_LE(kept, 5);
}

}  // namespace
}  // namespace quorvan

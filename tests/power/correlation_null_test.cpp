// The exact test of ρ = ρ0: the published sample size, 25-digit references,
// the test of zero correlation as its special case, the level at ρ = ρ0, the
// detectable correlation fed back, and the refusals.
#include <gtest/gtest.h>

#include "distributions/correlation_tails.h"
#include "power/correlation_null.h"
#include "power/correlation_power.h"

namespace quorvan {
namespace {

struct NullCase {
  std::int32_t pairs;
  double level;
  double rho0;
  double rho;
  Alternative alternative;
  double power;
};

// Quadrature of the exact density in mpmath (tests/reference/correlation_null_reference.py).
const NullCase REFERENCE[] = {
#include "reference/correlation_null_reference.inc"
};

TEST(CorrelationNull, PowersMatchReferences) {
  for (const NullCase& c : REFERENCE) {
    EXPECT_NEAR(correlation_null_power({c.level, c.rho0, c.rho, c.alternative}, c.pairs), c.power, 1e-10)
        << c.pairs << " " << c.rho0 << " " << c.rho;
  }
}

TEST(CorrelationNull, PublishedSampleSize) {
  // ρ = 0.65 against ρ0 = 0.60, two-sided 0.05, power 0.95: 1928 pairs.
  const CorrelationNullDesign design{0.05, 0.60, 0.65};
  EXPECT_LT(correlation_null_power(design, 1927), 0.95);
  EXPECT_GE(correlation_null_power(design, 1928), 0.95);
}

// At ρ0 = 0 the critical values are ±rc and the power is the test of zero
// correlation's, computed by another route (the squared-correlation mixture).
TEST(CorrelationNull, ZeroNullIsTheTestOfNoCorrelation) {
  for (const std::int32_t pairs : {3, 8, 60, 5000}) {
    for (const double rho : {-0.4, 0.05, 0.7}) {
      EXPECT_NEAR(correlation_null_power({0.05, 0.0, rho}, pairs), correlation_power(0.05, pairs, rho), 1e-10)
          << pairs << " " << rho;
      EXPECT_NEAR(correlation_null_power({0.05, 0.0, rho, Alternative::greater}, pairs),
                  one_sided_correlation_power(0.05, pairs, rho), 1e-10);
      EXPECT_NEAR(correlation_null_power({0.05, 0.0, rho, Alternative::less}, pairs),
                  one_sided_correlation_power(0.05, pairs, -rho), 1e-10);
    }
  }
}

TEST(CorrelationNull, PowerAtTheNullIsTheLevel) {
  for (const Alternative alternative : {Alternative::two_sided, Alternative::greater, Alternative::less}) {
    for (const double rho0 : {-0.95, 0.3, 0.999}) {
      EXPECT_NEAR(correlation_null_power({0.05, rho0, rho0, alternative}, 77), 0.05, 1e-10) << rho0;
    }
  }
  // The tails at a negative point: R at ρ is −R at −ρ.
  EXPECT_NEAR(correlation_exceedance(20, -0.3, 0.4), 1 - correlation_exceedance(20, 0.3, -0.4), 1e-15);
}

TEST(CorrelationNull, DetectableCorrelationReachesThePower) {
  for (const CorrelationNullDesign side : {CorrelationNullDesign{0.05, 0.6, 0.7}, CorrelationNullDesign{0.05, 0.6, 0.2},
                                           CorrelationNullDesign{0.01, -0.3, 0.0, Alternative::less}}) {
    const std::optional<double> rho = detectable_correlation_against(side, 150, 0.9);
    ASSERT_TRUE(rho);
    CorrelationNullDesign at = side;
    at.rho = *rho;
    EXPECT_GE(correlation_null_power(at, 150), 0.9);
    at.rho = *rho + (side.rho0 - *rho) * 1e-6;
    EXPECT_LT(correlation_null_power(at, 150), 0.9);
  }
}

TEST(CorrelationNull, Refusals) {
  EXPECT_FALSE(correlation_null_refusal({0.05, 0.6, 0.65}));
  EXPECT_TRUE(correlation_null_refusal({0.05, 1.0, 0.65}));
  EXPECT_TRUE(correlation_null_refusal({0.05, 0.6, -1.0}));
  EXPECT_TRUE(correlation_null_refusal({1.5, 0.6, 0.65}));
}

}  // namespace
}  // namespace quorvan

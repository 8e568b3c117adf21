// Two correlations: the published power of two independent ones, the
// dependent tests reduced to the independent one and to Steiger's closed form
// for a shared variable, the detectable correlation fed back, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "power/correlations.h"

namespace quorvan {
namespace {

TEST(Correlations, PublishedIndependentCase) {
  // 0.75 with 51 pairs against 0.88 with 260, two-sided 0.05: 0.726352.
  EXPECT_NEAR(independent_correlations_power({0.05, 0.75, 0.88}, 51, 260), 0.726352, 5e-7);
  // The two one-sided tests at 0.025 reject on the two tails of the two-sided one.
  const double less = independent_correlations_power({0.025, 0.75, 0.88, 1, Alternative::less}, 51, 260);
  const double greater = independent_correlations_power({0.025, 0.75, 0.88, 1, Alternative::greater}, 51, 260);
  EXPECT_NEAR(less + greater, independent_correlations_power({0.05, 0.75, 0.88}, 51, 260), 1e-15);
  EXPECT_LT(greater, 1e-5);
  // N2 = ratio·N1 rounded up.
  EXPECT_EQ(independent_correlations_power({0.05, 0.3, 0.5, 2.5}, 41),
            independent_correlations_power({0.05, 0.3, 0.5}, 41, 103));
}

// With no correlation between the two pairs of variables, r12 and r34 are
// independent: Steiger's test is the independent test with N in each sample.
TEST(Correlations, UnrelatedPairsAreIndependentSamples) {
  for (const std::int32_t n : {10, 100, 1000}) {
    const DependentCorrelationsDesign dependent{0.05, {0.5, 0, 0, 0, 0, 0.2}};
    EXPECT_NEAR(dependent_correlations_power(dependent, n),
                independent_correlations_power({0.05, 0.5, 0.2}, n, n), 1e-14) << n;
  }
}

// Shared variable: Steiger's ψ = ρ23(1 − 2r̄²) − r̄²(1 − 2r̄² − ρ23²)/2, over (1 − r̄²)².
TEST(Correlations, SharedVariableMatchesSteigersClosedForm) {
  const double r12 = 0.5, r13 = 0.3, r23 = 0.4;
  const SteigerQuantities s = steiger_quantities({0.05, {r12, r13, r23}});
  const double mean = 0.4;
  const double psi = r23 * (1 - 2 * mean * mean) - 0.5 * mean * mean * (1 - 2 * mean * mean - r23 * r23);
  EXPECT_NEAR(s.null_covariance, psi / ((1 - mean * mean) * (1 - mean * mean)), 1e-15);
  EXPECT_EQ(s.first, r12);
  EXPECT_EQ(s.second, r13);
  // A stronger correlation between the other two variables helps the test.
  EXPECT_GT(dependent_correlations_power({0.05, {r12, r13, 0.8}}, 150),
            dependent_correlations_power({0.05, {r12, r13, 0.1}}, 150));
}

struct SimulatedCase {
  std::int32_t n;
  std::vector<double> upper_triangle;
  double power;
};

// Steiger's statistic computed on 40000 simulated samples each
// (tests/reference/steiger_simulation.py): the large-sample power lies
// within the simulation's error and the method's own.
TEST(Correlations, DependentPowersMatchSimulation) {
  const SimulatedCase cases[] = {
#include "reference/steiger_simulation.inc"
  };
  for (const SimulatedCase& c : cases) {
    EXPECT_NEAR(dependent_correlations_power({0.05, c.upper_triangle}, c.n), c.power, 0.012) << c.n;
  }
}

TEST(Correlations, DetectableSecondCorrelationReachesThePower) {
  for (const IndependentCorrelationsDesign side :
       {IndependentCorrelationsDesign{0.05, 0.3, 0.6, 2}, IndependentCorrelationsDesign{0.05, 0.3, -0.2},
        IndependentCorrelationsDesign{0.05, -0.5, 0.0, 1, Alternative::greater}}) {
    const std::optional<double> rho2 = detectable_second_correlation(side, 80, 0.8);
    ASSERT_TRUE(rho2);
    IndependentCorrelationsDesign at = side;
    at.rho2 = *rho2;
    EXPECT_GE(independent_correlations_power(at, 80), 0.8);
    at.rho2 = *rho2 + (side.rho1 - *rho2) * 1e-6;
    EXPECT_LT(independent_correlations_power(at, 80), 0.8);
  }
}

TEST(Correlations, DetectableDependentCorrelationReachesThePower) {
  for (const DependentCorrelationsDesign& side : {DependentCorrelationsDesign{0.05, {0.5, 0.3, 0.4}},
                                                 DependentCorrelationsDesign{0.05, {0.2, 0.1, 0.3, 0.25, 0.3, 0.45}}}) {
    const std::optional<double> found = detectable_dependent_correlation(side, 120, 0.8);
    ASSERT_TRUE(found);
    DependentCorrelationsDesign at = side;
    const std::size_t second = side.upper_triangle.size() == 3 ? 1 : 5;
    const double first = side.upper_triangle[0];
    at.upper_triangle[second] = *found;
    EXPECT_GE(dependent_correlations_power(at, 120), 0.8);
    at.upper_triangle[second] = *found + (first - *found) * 1e-6;
    EXPECT_LT(dependent_correlations_power(at, 120), 0.8);
  }
  // ρ12 = 0.9 and ρ23 = 0.9 force ρ13 above 0.62: moving it down from 0.9
  // meets the boundary before any power of 0.999 with 10 observations.
  EXPECT_FALSE(detectable_dependent_correlation({0.05, {0.9, 0.8, 0.9}}, 10, 0.999));
}

TEST(Correlations, Refusals) {
  EXPECT_FALSE(dependent_correlations_refusal({0.05, {0.5, 0.3, 0.4}}, true));
  EXPECT_EQ(*dependent_correlations_refusal({0.05, {0.9, 0.9, -0.9}}, false),
            "the correlation matrix is not positive definite");
  EXPECT_EQ(*dependent_correlations_refusal({0.05, {0.9, 0.9, 0, -0.9, 0, 0}}, false),
            "the correlation matrix is not positive definite");
  EXPECT_TRUE(dependent_correlations_refusal({0.05, {0.5, 0.3}}, false));
  EXPECT_TRUE(dependent_correlations_refusal({0.05, {0.4, 0.4, 0.2}}, true));
  EXPECT_FALSE(dependent_correlations_refusal({0.05, {0.4, 0.4, 0.2}}, false));
  EXPECT_TRUE(independent_correlations_refusal({0.05, 0.4, 0.4}, true));
  EXPECT_TRUE(independent_correlations_refusal({0.05, 1.0, 0.4}, false));
  EXPECT_TRUE(independent_correlations_refusal({0.05, 0.3, 0.4, 0}, false));
}

}  // namespace
}  // namespace quorvan

// Comparing two correlations: two independent samples by Fisher's z, and two
// correlations measured on one sample (sharing one variable, or none) by
// Steiger's tests. Both are normal approximations, named as such.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "power/plan.h"

namespace quorvan {

// ρ1 in a first sample of N1 pairs against ρ2 in a second of N2 = ratio·N1
// rounded up. Domain: 0 < level < 1, |ρ1|, |ρ2| < 1, ratio > 0.
struct IndependentCorrelationsDesign {
  double level;
  double rho1;
  double rho2;
  double ratio = 1.0;
  Alternative alternative = Alternative::two_sided;  // greater: ρ1 > ρ2
};

// The methods' names as an answer states them.
constexpr const char* INDEPENDENT_CORRELATIONS_METHOD = "Fisher's z (normal approximation)";
constexpr const char* DEPENDENT_CORRELATIONS_METHOD = "Steiger's Z (normal approximation)";

// The fewest pairs per sample with a Fisher variance: 4.
constexpr std::int32_t LEAST_CORRELATIONS_SIZE = 4;

// Cohen's q = atanh ρ1 − atanh ρ2, the effect on Fisher's scale.
double cohens_q(double rho1, double rho2);

// The power with N1 and N2 pairs: the statistic (atanh r1 − atanh r2)/σ with
// σ² = 1/(N1 − 3) + 1/(N2 − 3) is taken as normal with mean q/σ and variance
// 1 (normal_test_power). Fails: code 51 for a bad level.
double independent_correlations_power(const IndependentCorrelationsDesign& design, std::int32_t first_size,
                                      std::int32_t second_size);

// The same with N2 = ratio·N1 rounded up (NaN where N2 would pass the largest size).
double independent_correlations_power(const IndependentCorrelationsDesign& design, std::int32_t first_size);

// Two correlations on one sample of N, from the correlation matrix of 3
// variables (ρ12 against ρ13: they share variable 1) or of 4 (ρ12 against
// ρ34: they share none), given as its upper triangle row by row (ρ12, ρ13,
// ρ23 or ρ12, ρ13, ρ14, ρ23, ρ24, ρ34). Domain: 0 < level < 1, a positive
// definite matrix.
struct DependentCorrelationsDesign {
  double level;
  std::vector<double> upper_triangle;
  Alternative alternative = Alternative::two_sided;  // greater: the first > the second
};

// The two compared correlations and the two correlations between their
// Fisher transforms that the test and its power use.
struct SteigerQuantities {
  double first;            // ρ12
  double second;           // ρ13 or ρ34
  double null_covariance;  // s̄: at the pooled r̄ = (first + second)/2, as Steiger's test estimates it
  double alternative_covariance;  // s: at the matrix's own values
};
SteigerQuantities steiger_quantities(const DependentCorrelationsDesign& design);

// The power with N ≥ 4: Steiger's statistic √(N − 3)·(z_a − z_b)/√(2 − 2s̄)
// is normal with mean √(N − 3)·(ζa − ζb)/√(2 − 2s̄) and variance
// (2 − 2s)/(2 − 2s̄) under the alternative (the asymptotic covariance of two
// correlations, Pearson and Filon's formula as Steiger wrote it; s̄ with
// both correlations replaced by their mean, s with their own values).
double dependent_correlations_power(const DependentCorrelationsDesign& design, std::int32_t n);

// What is wrong with a design, in words fit for the user, or nothing. With
// `seeks_target` (a sample size or an effect is wanted for a power), two
// equal correlations are refused: every size has the power α.
std::optional<std::string> independent_correlations_refusal(const IndependentCorrelationsDesign& design,
                                                            bool seeks_target);
std::optional<std::string> dependent_correlations_refusal(const DependentCorrelationsDesign& design,
                                                          bool seeks_target);

// The ρ2 nearest to ρ1 on the side of the design's ρ2 at which N1 (and
// ratio·N1) pairs reach `power`: bisection on atanh ρ2 between atanh ρ1 and
// ±atanh(1 − 1e-12) to within 1e-10. Empty when even that end falls short.
std::optional<double> detectable_second_correlation(const IndependentCorrelationsDesign& design,
                                                    std::int32_t first_size, double power);

// The second compared correlation (ρ13 or ρ34) nearest to the first on the
// side of the design's own at which N reaches `power`, the rest of the matrix
// kept: bisect_to_power on atanh of it, between the first correlation and the
// last value towards ±1 that keeps the matrix positive definite (found by
// bisection to 1e-12). Empty when even that value falls short, or when the
// matrix is not positive definite at the first correlation.
std::optional<double> detectable_dependent_correlation(const DependentCorrelationsDesign& design, std::int32_t n,
                                                       double power);

}  // namespace quorvan

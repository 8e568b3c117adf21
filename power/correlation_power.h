// The test of zero correlation: its power, the check that a power target lies
// beyond every sample size a table can count to, and its table.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "distributions/correlation_exact.h"

#include "power/plan.h"

namespace quorvan {

// Power of the two-sided test of ρ = 0 at level `level` with `pairs` pairs
// from a bivariate normal population whose correlation is `rho`:
// P(R ≤ −rc) + P(R > rc), with rc the critical correlation for pairs − 2
// degrees of freedom and the exact distribution of the sample correlation R.
// Domain: 0 < level < 1, 0 < |rho| < 1, 3 ≤ pairs ≤ 2^31 − 1.
// Method: two computations (see correlation_power_parts). The classic one,
//   critical_correlation and correlation_cdf, gives the value when its own
//   error bound is at most 2e-8; otherwise the exact one
//   (distributions/correlation_exact.h) does. So every value that the classic
//   computation got right to its bound stays as it was to the last bit.
// Accuracy: within 1e-7 of the exact power everywhere in the domain (measured
//   by bench/correlation_accuracy.cpp: small where the classic value
//   stands (5.1e-8 at most, 3 to 13 pairs), 1e-11 elsewhere; levels 1e-9 to 1 − 1e-9 and below, 3 to
//   2^31 − 1 pairs, |rho| from 1e-6 to 1 − 1e-9).
// Cost: the classic computation grows with pairs × abscissae and is cut off
//   (after some 0.3 s) where the exact one takes over; the exact one costs
//   microseconds to a millisecond at any number of pairs.
// Fails: throws RoutineFailure with code 50 for pairs of 1 or 2 (no degrees
//   of freedom) and 51 for a level outside [0, 1], before anything else; with
//   code 3 for |rho| ≥ 1 or NaN (correlation_cdf's code).
double correlation_power(double level, std::int32_t pairs, double rho);

// Both computations of correlation_power, for the tests and the accuracy
// bench: the exact power (with the density of R² at rc², or nothing where the
// exact sum would be too long), and the classic power with its error bound
// (the classic critical value's error carried to the power by that density,
// plus the bounds of the two correlation_cdf_with_bound calls), or nothing
// where the classic computation was not needed (its critical value alone is
// off by more than 2e-8 in the power) or passed its work budget.
// Fails: as correlation_power.
struct CorrelationPowerParts {
  std::optional<TailAndDensity> exact;
  std::optional<double> classic;
  double critical_error_bound = 0.0;
  double classic_error_bound = std::numeric_limits<double>::infinity();
};
CorrelationPowerParts correlation_power_parts(double level, std::int32_t pairs, double rho);

// Whether the power target `target` (below 1) surely needs more pairs than
// the largest sample size. Fisher's z = atanh R is nearly normal with mean
// atanh ρ and variance 1/(n − 3), so the power at n is nearly
// Φ(δ − z) + Φ(−δ − z) with δ = atanh|ρ|·√(n − 3) and z = z(1 − α/2). The
// second term is below α/2, so reaching the target needs at least
// n = ((z + z(target − α/2)) / atanh|ρ|)² + 3 pairs. The answer is true only
// when that lower bound passes four times the largest sample size, a margin
// far wider than the error of the approximation where it can apply (|ρ| below
// about 2e-4, n above 2e9). Targets at or below about α, which small samples
// already meet, are never beyond reach.
// A one-sided design (ρ as the alternative sees it: −ρ for less) has power
// Φ(δ − z(1 − α)) with δ = atanh ρ·√(n − 3), hence the bound
// n = ((z(1 − α) + z(target)) / atanh ρ)² + 3; with ρ ≤ 0 the power stays
// below α at every size (R is stochastically increasing in ρ), so every
// target at or above α is beyond reach.
bool correlation_target_beyond_reach(double level, double target, double rho);

// Power of the one-sided test of ρ = 0 against ρ > 0 at level `level` with
// `pairs` pairs: P(R > rc | rho) with P(R > rc | 0) = level. For a level
// below 1/2, rc = +√c with c the two-sided critical square at level 2·level;
// from 1/2 on rc ≤ 0 and P(R > rc | ρ) = 1 − P(R > −rc | −ρ), −rc from the
// two-sided square at level 2·(1 − level). The test against ρ < 0 has the
// power at −ρ.
// Domain: 0 ≤ level ≤ 1, |rho| < 1, 3 ≤ pairs ≤ 2^31 − 1.
// Method: the exact tail correlation_upper_tail (distributions/
//   correlation_exact.h); where it has no answer (a handful of pairs, |ρ|
//   within about 1e-9 of 1 and a tiny level) the classic correlation_cdf.
// Accuracy: within 3e-12 of 40-digit references (3 to 2^31 − 1 pairs, both
//   signs of ρ, levels 1e-9 to 1 − 1e-6). Cost: microseconds to a
//   millisecond at any number of pairs.
// Fails: as correlation_power: code 50 for fewer than 3 pairs, 51 for a level
//   outside [0, 1] or NaN, then 3 for |rho| ≥ 1 or NaN.
double one_sided_correlation_power(double level, std::int32_t pairs, double rho);

// The test of ρ = 0 at level α (0 < α < 1) against the correlation ρ
// (0 < |ρ| < 1): two-sided, or one-sided against ρ > 0 (greater) or ρ < 0 (less).
struct CorrelationDesign {
  double level;
  double rho;
  Alternative alternative = Alternative::two_sided;
};

// The power of a design with `pairs` pairs: correlation_power for the
// two-sided test, one_sided_correlation_power at ρ (greater) or −ρ (less).
double correlation_design_power(const CorrelationDesign& design, std::int32_t pairs);

// correlation_target_beyond_reach for the design's alternative.
bool correlation_target_beyond_reach(const CorrelationDesign& design, double target);

// The table of a design, in pairs.
// - SizeRange: one row per size; ends complete. Sizes of 1 or 2 fail at their
//   row with return code 50 (no degrees of freedom).
// - PowerTarget: the powers at 3 and 4 pairs, then doubling from 4 until the
//   power reaches the target, then a bisection of the last doubling interval.
//   Rows: 3, then 4, then each doubled size, then the smallest size of the
//   last interval found to reach the target (the sizes tried by the bisection
//   are not rows). At 3 and 4 the power must exceed the target; later on
//   reaching it is enough. The table ends reached at the last row, or
//   out_of_reach: with no row when neither 3 nor 4 pairs exceed the target
//   and correlation_target_beyond_reach holds, or after the doubling rows
//   when a doubling would pass the largest sample size.
TableOutcome correlation_table(const CorrelationDesign& design, const Plan& plan, TableObserver& observer,
                               const WorkLimits& limits = {});

}  // namespace quorvan

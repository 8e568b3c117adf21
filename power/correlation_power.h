// The test of zero correlation: its power, the check that a power target lies
// beyond every sample size a table can count to, and its table.
#pragma once

#include <cstdint>

#include "power/plan.h"

namespace quorvan {

// Power of the two-sided test of ρ = 0 at level `level` with `pairs` pairs
// from a bivariate normal population whose correlation is `rho`:
// P(R ≤ −rc) + P(R > rc), with rc the critical correlation for pairs − 2
// degrees of freedom and the exact distribution of the sample correlation R.
// Domain: 0 < level < 1, 0 < |rho| < 1, pairs ≥ 3. Accuracy: that of the
// distribution of R (its integrals converge to 1e-6; see the limits of that
// accuracy at large n in distributions/correlation.h). Fails: pairs of 1 or 2
// throw RoutineFailure with return code 50 (no degrees of freedom).
double correlation_power(double level, std::int32_t pairs, double rho);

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
bool correlation_target_beyond_reach(double level, double target, double rho);

// The two-sided test of ρ = 0 at level α (0 < α < 1) against the correlation
// ρ (0 < |ρ| < 1).
struct CorrelationDesign {
  double level;
  double rho;
};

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

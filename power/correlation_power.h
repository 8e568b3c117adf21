// The power of the two-sided test of zero correlation, and the check that a
// power target lies beyond every sample size a table can count to.
#pragma once

#include <cstdint>

namespace quorvan {

// Power of the two-sided test of ρ = 0 at level `level` with `pairs` pairs
// from a bivariate normal population whose correlation is `rho`:
// P(R ≤ −rc) + P(R > rc), with rc the critical correlation for pairs − 2
// degrees of freedom and the exact distribution of the sample correlation R.
// Domain: 0 < level < 1, 0 < |rho| < 1, pairs ≥ 3. Accuracy: that of the
// distribution of R (its integrals converge to 1e-6). Fails: pairs of 1 or 2
// end the program with return code 50 (no degrees of freedom).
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

}  // namespace quorvan

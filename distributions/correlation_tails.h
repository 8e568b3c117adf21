// The distribution of the sample correlation R at any point, and its points:
// what the exact test of ρ = ρ0 needs, whose null distribution is not
// symmetric about 0.
#pragma once

#include <cstdint>

namespace quorvan {

// P(R > r) for the sample correlation R of `pairs` pairs from a bivariate
// normal population with correlation rho.
// Domain: pairs ≥ 3, −1 ≤ r ≤ 1, |rho| < 1.
// Method: for r ≥ 0 the exact tail correlation_upper_tail at c = r²,
//   1 − c = (1 − r)(1 + r) (distributions/correlation_exact.h); for r < 0,
//   1 − P(R ≥ −r) at −rho, since R at rho is −R at −rho. Where the exact sum
//   has no answer (a handful of pairs, |rho| within about 1e-9 of 1) the
//   classic correlation_cdf.
// Accuracy: absolute, about 1e-11 (that of correlation_upper_tail).
// Fails: RoutineFailure with code 1 for pairs < 3, 2 for r outside [−1, 1]
//   or NaN, 3 for |rho| ≥ 1 or NaN.
double correlation_exceedance(std::int32_t pairs, double r, double rho);

// The point r with P(R > r) = level (0 < level < 1), R as above.
// Method: Fisher's z gives a start, atanh r ≈ atanh rho + z(1 − level)/√(pairs − 3);
//   steps of 1/√(pairs − 3) in atanh r bracket the root, which Boost.Math's
//   TOMS 748 solver narrows on atanh r to 50 bits.
// Accuracy: the root of the computed tail to 50 bits; the tail's own error
//   moves it by about 1e-11 over the density of R there.
// Fails: as correlation_exceedance, and with code 4 for a level outside (0, 1).
double correlation_upper_point(std::int32_t pairs, double level, double rho);

}  // namespace quorvan

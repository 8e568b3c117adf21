// Tail areas and quantiles of the standard normal distribution.
#pragma once

#include <cstdint>

namespace quorvan {

// P(Z > x) when `upper`, P(Z < x) otherwise, for Z ~ N(0, 1).
// Method: Algorithm AS 66: a rational approximation for |x| ≤ 1.28 and a
//   continued fraction above; a negative x is folded onto the other tail.
// Accuracy: about 4e-12 absolute up to 1.28, 4e-11 relative above. A tail that
//   is to be complemented is exactly 1 beyond 7, an upper tail exactly 0 beyond 18.66.
// Domain: every real x; never fails. NaN gives NaN.
double normal_tail(double x, bool upper);

// The z with P(Z < z) = p, negative for p < 0.5.
// Method: Algorithm AS 70, a rational function of √(ln(1/min(p, 1 - p)²)).
// Accuracy: about 1.5e-8 in z; no refinement.
// Domain: min(p, 1 - p) ≥ 1e-20 (normal_quantile_in_range). Outside it (so for
//   p ≤ 0, p ≥ 1, any p outside [0, 1] and NaN) no quantile is computed and 0
//   is returned; never fails.
double normal_quantile(double p);
bool normal_quantile_in_range(double p);

// The same, with `fault` set to 1 outside the domain and to 0 inside it: the
// form of the callers not yet moved to the two above.
double normal_quantile(double p, std::int32_t& fault);

// Φ(x) = P(Z < x), and the upper point z with P(Z > z) = p, to full double
// precision: Boost.Math's erfc and its inverse (Φ(x) = erfc(−x/√2)/2,
// z = √2·erfc⁻¹(2p)), for the methods whose published formulas are written
// in Φ and its points, so that their answers are the formulas' to the last
// digits. Domain: any x; 0 < p < 1. Accuracy: a few units of rounding
// (Boost.Math's tables). Fails: RoutineFailure with code 51 for p outside
// (0, 1) or NaN.
double standard_normal_cdf(double x);
double standard_normal_upper_point(double p);

}  // namespace quorvan

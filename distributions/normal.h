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

// The precise pair, for the powers that must hold at every level down to
// 1e-300 (power/proportions_power.h):
// normal_upper_point(level) is the z with P(Z > z) = level, taken from the
//   tail itself (never from 1 − level, which rounds to 1 below 1.1e-16).
//   Method: z = √2·erfc⁻¹(2·level), Boost.Math's inverse complementary error
//   function. Domain: 0 < level < 1. Accuracy: within a few units in the last
//   place (Boost.Math's published error of erfc_inv). Fails: RoutineFailure
//   with code 51 for a level outside (0, 1) or NaN.
// normal_probability_below(x) is P(Z < x) = erfc(−x/√2)/2 (Boost.Math), to a
//   few units in the last place relative, also deep in the lower tail; every
//   real x, NaN gives NaN.
double normal_upper_point(double level);
double normal_probability_below(double x);

}  // namespace quorvan

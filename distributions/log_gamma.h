// The logarithm of the gamma function.
#pragma once

namespace quorvan {

// ln Γ(x) for x > 0.
// Method: ACM Algorithm 291. An argument below 7 is raised to x + k ≥ 7 by
//   Γ(y + 1) = y·Γ(y), then Stirling's series with four correction terms.
// Accuracy: about 2e-11 absolute (the first omitted term at y = 7): log_gamma(1)
//   and log_gamma(2) give about -1.995e-11, not 0.
// Domain: every x ≤ 0 gives 0.0. Never fails.
//   For 0 < x ≤ 2^-54 the shift's first factor (x - 1) + 1 rounds to 0; there the
//   result is -ln x, which is ln Γ(x) to within 0.58·x. Just above 2^-54 that
//   factor is still rounded to a multiple of 2^-53 (up to ln 2 off at first,
//   1e-8 relative at 1e-8); no caller passes less than 0.5. +∞ gives +∞, NaN NaN.
double log_gamma(double x);

}  // namespace quorvan

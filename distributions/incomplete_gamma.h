// The incomplete gamma ratio and the quantiles of the chi-square distribution.
#pragma once

namespace quorvan {

// P(p, x) = P(X ≤ x) for X ~ Gamma(p, 1), the regularized lower incomplete
// gamma ratio.
// Domain: p > 0 and finite; x ≥ 0. x = 0 gives 0; x = +∞ gives its limit 1.
// Method: Algorithm AS 32: a power series when x ≤ 1 or x < p, otherwise a
//   continued fraction (convergents rescaled by 1e30 to stay in range).
// Accuracy: both stop at 1e-8 (absolute; the fraction also relative): about 1e-8.
//   Should the convergents overflow (x beyond about 1e139), the last finite
//   estimate of the fraction is used. For shapes beyond about 1e9 the factor
//   e^(p·ln x - x - ln Γ(p)) loses its accuracy to cancellation (P(1e12, 1e12)
//   comes out 0.49907).
// Fails: throws RoutineFailure with code 21 when p is not a positive finite number
//   (tested first), with code 22 when x < 0 or x is NaN.
double incomplete_gamma(double x, double p);

// The x with P(X ≤ x) = p for a chi-square X with v degrees of freedom
// (P(v/2, x/2) = p).
// Domain: 0.000002 ≤ p ≤ 0.999998; v > 0 and finite, need not be whole.
// Method: Algorithm AS 91: a start from the small chi-square approximation
//   (v < -1.24·ln p, returned at once when below 5e-7), from a Newton iteration
//   for small degrees of freedom (v ≤ 0.32), or from the Wilson–Hilferty
//   approximation; then seven-term Taylor series steps.
// Accuracy: the steps stop at a relative change of 5e-7; the result is good to
//   about that, limited by the 1e-8 of incomplete_gamma.
// Fails: throws RoutineFailure with code 31 when p is outside [0.000002, 0.999998] or
//   NaN (tested first), with code 32 when v is not a positive finite number.
//   Neither iteration runs on once an iterate is not a number: an iterate that
//   is negative or NaN when the next Taylor step starts throws RoutineFailure with
//   code 22 from incomplete_gamma, and a NaN from the last step is returned.
double chi_square_quantile(double p, double v);

}  // namespace quorvan

// The incomplete beta ratio, its inverse, and the critical value of a sample
// correlation coefficient.
#pragma once

#include <span>

namespace quorvan {

// I_x(p, q) = P(X ≤ x) for X ~ Beta(p, q).
// Domain: p, q > 0 and finite with a finite sum; 0 ≤ x ≤ 1. x = 0 and x = 1 return x.
// Method: Algorithm AS 63, a power series with terms from reduction formulae,
//   on the tail with x·(p + q) ≤ p (the other tail is complemented).
// Accuracy: the series stops at terms ≤ 1e-8 absolute and relative: about 1e-8
//   where its terms shrink fast. At the end of a long series they shrink only by
//   a factor near max(x, 1 - x), leaving a remainder up to about 1e-8/min(x, 1 - x)
//   (measured: 5e-7 at x = 0.999). For shapes beyond about 1e9, ln B carries a
//   rounding of some 1e-16·ln Γ(p + q) (1e-5 at p = q = 3e9).
// Fails: throws RoutineFailure with code 40 when p or q is not a positive finite
//   number or p + q overflows (tested first), with code 41 when x is outside
//   [0, 1] or NaN.
double incomplete_beta(double x, double p, double q);

// The x with I_x(p, q) = alpha.
// Domain: p, q > 0 and finite with a finite sum; 0 ≤ alpha ≤ 1. alpha = 0 and
//   alpha = 1 return alpha.
// Method: Algorithm AS 109: a rational starting value, then Newton steps with
//   step halving by thirds that keep x inside (0, 1).
// Accuracy: the search stops when the squared Newton step falls to 1e-14, so x
//   is good to about 1e-7 absolute and usually far better; within about
//   p·1e-7 of 0 (or q·1e-7 of 1) the steps are that small already, and a root
//   there is found only to that distance. Where a·a underflows
//   (tail probability a below about 1.5e-162) the start uses √(-2·ln a), the same
//   quantity. Where the beta density at an iterate underflows, so that the
//   Newton step is not finite (tiny alpha with a large shape), a step across
//   the whole interval towards the root takes its place and is cut by thirds
//   like any other.
// Fails: throws RoutineFailure with code 50 when p or q is not a positive finite
//   number or p + q overflows (tested first), with code 51 when alpha is outside
//   [0, 1] or NaN.
double inverse_incomplete_beta(double p, double q, double alpha);

// One inverse: x, or the return code with which it failed (0 when x holds),
// and |the Newton step| at the ratio the search last computed, which the
// search did not take: x lies about that far from the root of the computed
// ratio (0 for alpha = 0 or 1; HUGE_VAL where the density underflowed). A
// caller that needs x to better than the search's absolute 1e-7 reads its
// error here.
struct BetaQuantile {
  double x;
  int failure;
  double last_step;
  double density;  // the beta density there (0 where it underflowed, or for alpha = 0 or 1)
};

// inverse_incomplete_beta, with the last Newton step. Fails as it does.
BetaQuantile inverse_incomplete_beta_root(double p, double q, double alpha);

// The inverses of many ratios at one alpha, for the critical values of the
// rows of a table (one per denominator degrees of freedom): out[i] is
// inverse_incomplete_beta_root(p[i], q[i], alpha), or its return code (50,
// 51) where that would fail; p, q and out have the same size.
void inverse_incomplete_beta(std::span<const double> p, std::span<const double> q, double alpha,
                             std::span<BetaQuantile> out);

// The critical |r| of the two-sided level-alpha test of zero correlation with
// n degrees of freedom (sample size - 2): √(F / (n + F)), where F is the upper
// alpha point of F(1, n), found with inverse_incomplete_beta(n/2, 1/2, alpha).
// Domain: n > 0, 0 ≤ alpha ≤ 1. alpha = 1 gives 0; alpha = 0, where F would be
//   infinite, gives the limit 1.
// Accuracy: r² = 1 - y for the inverse y, so its 1e-7 becomes about 1e-7/(2r)
//   (measured: 1.2e-4 at n = 1e5, alpha = 0.9, where r = 4e-4; relative
//   1e-4 at 78 475 pairs and 2 % at two million, level 0.05). The power of
//   the correlation test checks it against critical_correlation_square
//   (correlation_exact.h), which is exact to rounding, and leaves it where
//   its error would show.
// Fails: as inverse_incomplete_beta: code 50 when n is not a positive finite
//   number, then code 51 when alpha is outside [0, 1] or NaN.
double critical_correlation(double alpha, double n);

}  // namespace quorvan

// The noncentral chi-square distribution and the noncentrality at which it has
// a given lower tail.
#pragma once

namespace quorvan {

// P(X ≤ x) for X noncentral chi-square with df degrees of freedom and
// noncentrality lambda (mean df + lambda; the mixing Poisson has mean lambda/2).
// Method: the Poisson mixture Σ w(k)·P(df/2 + k, x/2) of incomplete gamma
//   ratios, summed outward from the Poisson mode; a pass ends at a log-weight
//   below -80 or a term below 1e-10. Not clamped to [0, 1].
// Accuracy: about 1e-8, that of incomplete_gamma. Below the mode the gamma
//   ratios grow again, so when the terms at the mode are already negligible the
//   downward pass ends there and the lower terms are never looked at: a lower
//   tail near 0 can come out smaller than it is, by at most itself (x = 36.6,
//   df = 10, lambda = 100 gives 8e-13 for 3.0e-6).
// Domain: x ≥ 0, df > 0, lambda > 0; arguments are not checked, and bad ones
//   throw RoutineFailure with incomplete_gamma's codes 21 and 22.
// Edges: lambda = 0 gives the central P(df/2, x/2); a negative or NaN lambda
//   gives NaN. Where lambda/2 + 0.499999 reaches 2^31 (the mode no longer fits
//   the 32-bit term index) or lambda is +∞, the result is the limit for
//   lambda → ∞: 0 for finite x (exact to double precision while x ≤ lambda/2),
//   1 for x = +∞.
double noncentral_chi_square(double x, double df, double lambda);

// The noncentrality lambda at which noncentral_chi_square(x, df, lambda) = p.
// Method: a bracket [lo, hi] on the grid of multiples of 80: hi the first one
//   where the probability is below p, lo the last one before it where the
//   probability is above p (or 0), as if [0, 80] were moved up one step at a
//   time; then at most 30 bisection steps, stopping once (hi - lo)/hi < 1e-6;
//   the last midpoint is returned. The first grid point below p is found by
//   doubling, then halving (some 2·log2(hi/80) probabilities, not hi/80): the
//   same bracket wherever the computed probabilities do not rise along the grid.
// Accuracy: relative 1e-6 of the bracket, within that of noncentral_chi_square.
//   Where p is not below the probability at every lambda (x = 0, p ≥ 1) all 30
//   steps run and the result is 80/2^30.
// Fails: throws RoutineFailure with code 71 when df is not a positive finite number,
//   then code 72 when x is negative, NaN or infinite, then code 73 when p ≤ 0 or
//   p is NaN.
double chi_square_noncentrality(double x, double df, double p);

}  // namespace quorvan

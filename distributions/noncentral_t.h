// The tails of Student's t and of the noncentral t distribution, and of the
// central and noncentral chi-square, to near double precision (Boost.Math,
// computed in double): the powers of the t tests and of the chi-square test.
// Accuracy, measured against Boost.Math in long double over df 2 to 1e7,
// |delta| up to 50 and levels 1e-9 to 1 (bench/t_tail_precision.cpp): the
// points within 2e-13 relative, the tails within 2e-13 absolute.
#pragma once

namespace quorvan {

// The upper `level` point t of Student's t with df degrees of freedom:
// P(T > t) = level. Domain: df > 0, 0 < level < 1. Method: Boost's quantile
// (an inverse incomplete beta); where it overflows (5 df at 1e-300), the
// inverse incomplete beta y of 2·level, t = √(df·(1 − y)/y), which agrees
// with Boost's quantile within 2e-16 relative elsewhere (df 2 to 1e6,
// levels 1e-300 to 0.3), and is +∞ where y underflows.
// Fails: RoutineFailure with code 50 for df not a positive finite number,
// 51 for a level outside (0, 1).
double t_upper_point(double level, double df);

// P(T' > t) and P(T' < t) for T' noncentral t with df degrees of freedom and
// noncentrality delta (delta = 0: Student's t). Domain: df > 0, delta and t
// finite. Method: Boost's noncentral t (a Poisson-weighted series of
// incomplete beta ratios summed from its largest term until negligible,
// each tail computed directly, not as 1 minus the other). Where Boost's
// series does not converge (the far tail, t beyond some 1e15 with few
// degrees of freedom: one-sided tests at levels below about 1e-30), the
// upper tail for t ≥ 0 (the lower for t ≤ 0) is the Poisson mixture of
// beta tails in y = df/(df + t²) of Algorithm AS 243, summed from the
// Poisson mode outward; the one-sided powers measured within 3.3e-13
// relative of 40-digit references down to tails of 1e-300 (tests/power/proportions_fidelity_test.cpp).
// Fails: RoutineFailure with code 50 for bad df, 41 where neither series
// converges.
double noncentral_t_upper(double t, double df, double delta);
double noncentral_t_lower(double t, double df, double delta);

// The upper `level` point x of the chi-square with df degrees of freedom:
// P(X > x) = level. Fails: code 32 for bad df, 31 for a level outside (0, 1).
double chi_square_upper_point(double level, double df);

// P(X' > x) for X' noncentral chi-square with df degrees of freedom and
// noncentrality lambda ≥ 0. Fails: code
// 32 for bad df, 22 for a negative or NaN lambda or x, 41 where the series
// does not converge.
double noncentral_chi_square_upper(double x, double df, double lambda);

// P(X' ≤ x), computed directly (not as 1 minus the upper tail). Fails as
// noncentral_chi_square_upper.
double noncentral_chi_square_lower(double x, double df, double lambda);

// The point x of the noncentral chi-square (df, lambda ≥ 0) with P(X' > x) =
// level (`upper`) or P(X' ≤ x) = level: the critical values of tests whose
// null distribution is itself noncentral. Method: Boost's quantile (a
// bracketed root of the tail on the smaller side, to full double precision).
// Fails: code 32 for bad df, 22 for a negative or NaN lambda, 31 for a level
// outside (0, 1).
double noncentral_chi_square_point(double level, double df, double lambda, bool upper);

}  // namespace quorvan

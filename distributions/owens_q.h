// Owen's Q function, the bivariate noncentral t: the exact power of two
// one-sided t tests (equivalence) and the integrals over the chi density
// that it is one case of.
#pragma once

#include <functional>

namespace quorvan {

// ∫_a^b g(x)·χ_ν(x) dx, χ_ν(x) = x^(ν−1)·e^(−x²/2) / (2^(ν/2−1)·Γ(ν/2)) the
// density of the chi distribution with ν degrees of freedom (the square root
// of a χ²_ν variable), for a smooth g with 0 ≤ |g| ≤ 1 (a difference of
// normal tails).
// Method: [a, b] is cut to the chi distribution's central stretch that leaves
//   at most 1e-20 of its mass out on each side (Boost's inverse incomplete
//   gamma). The variable is u = x − m, m = √(ν − 1) the mode, and the
//   density relative to the mode's, exp((ν − 1)·(ln(1 + u/m) − u/m) − u²/2)
//   (Boost's log1pmx; a term for m's rounding), divided by its own integral
//   over the central stretch: no Γ(ν/2), no x^(ν−1), so no digits lost to
//   cancellation at any ν (in x and ln x they go from ν of some 10⁷ on).
//   Both integrals by adaptive Gauss–Kronrod quadrature: the 15-point Gauss
//   rule inside the 31-point Kronrod rule, an interval bisected while its
//   error estimate passes its share of an absolute 1e-14 of the density's
//   mass, to depth 12 (an absolute goal: a tiny integral's rounding noise
//   would never meet a relative one).
// Accuracy: within 5e-16 absolute of 50-digit references for the normal
//   tails of owens_q, ν from 1 to 6·10⁹; the density's mass left out, below 2e-20.
// Cost: 62 to some 500 integrand evaluations, 10 to 100 microseconds.
// Domain: ν ≥ 1 and finite, a ≤ b (a < 0 is taken as 0, b = +∞ allowed).
// Fails: RoutineFailure 90 for ν outside its domain or a NaN or a > b; 92
//   where the quadrature's error estimate passes 1e-10 of the mass (none found).
double chi_weighted_integral(double nu, double a, double b, const std::function<double(double)>& g);

// Owen's Q function Q_ν(t, δ; a, b) = ∫_a^b Φ(t·x/√ν − δ)·χ_ν(x) dx, Φ the
// standard normal distribution function (from the complementary error
// function). Q_ν(t, δ; 0, ∞) = P(T' ≤ t), T' noncentral t with ν degrees of
// freedom and noncentrality δ.
// Method: chi_weighted_integral.
// Accuracy: within 5e-16 absolute of 50-digit mpmath quadratures over ν 1 to
//   6·10⁹, |t| up to 3, |δ| up to 60, finite and infinite upper limits
//   (tests/distributions/owens_q_test.cpp).
// Domain: ν ≥ 1, t and δ finite, 0 ≤ a ≤ b ≤ +∞.
// Fails: as chi_weighted_integral; 91 for t or δ not finite.
double owens_q(double nu, double t, double delta, double a, double b);

}  // namespace quorvan

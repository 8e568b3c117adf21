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
//   gamma); there adaptive Gauss–Kronrod quadrature (the 15-point Gauss rule
//   inside the 31-point Kronrod rule, interval bisection up to depth 20, as
//   QUADPACK's QAG) runs to a relative error estimate of 1e-13 of ∫|g|·χ_ν.
//   The density is x·P'(ν/2, x²/2), P' the derivative of the regularized
//   incomplete gamma (Boost), accurate for every ν (no overflow of x^(ν−1)).
// Accuracy: within 1e-15 absolute of the exact integral for the normal tails
//   of owens_q, as measured there.
// Domain: ν ≥ 1 and finite, a ≤ b (a < 0 is taken as 0, b = +∞ allowed).
// Fails: RoutineFailure 90 for ν outside its domain or a NaN or a > b; 92
//   where the quadrature's error estimate stays above 1e-10 (none found).
double chi_weighted_integral(double nu, double a, double b, const std::function<double(double)>& g);

// Owen's Q function Q_ν(t, δ; a, b) = ∫_a^b Φ(t·x/√ν − δ)·χ_ν(x) dx, Φ the
// standard normal distribution function (from the complementary error
// function). Q_ν(t, δ; 0, ∞) = P(T' ≤ t), T' noncentral t with ν degrees of
// freedom and noncentrality δ.
// Method: chi_weighted_integral.
// Accuracy: within 5e-16 absolute of 50-digit mpmath quadratures over ν 1 to
//   10⁴, |t| up to 10, |δ| up to 60 and finite and infinite upper limits
//   (tests/distributions/owens_q_reference_test.cpp).
// Domain: ν ≥ 1, t and δ finite, 0 ≤ a ≤ b ≤ +∞.
// Fails: as chi_weighted_integral; 91 for t or δ not finite.
double owens_q(double nu, double t, double delta, double a, double b);

}  // namespace quorvan

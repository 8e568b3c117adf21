// The test of zero correlation computed exactly at any number of pairs: the
// critical value to full precision and the two-sided tail of the sample
// correlation R as a finite sum, independent of the integration in
// correlation.h. power/correlation_power.cpp uses it where that integration
// (or the critical value of incomplete_beta.h) is not accurate enough.
#pragma once

#include <cstdint>
#include <optional>

namespace quorvan {

// The square c = rc² of the critical |r| of the two-sided level-alpha test of
// zero correlation with df degrees of freedom (pairs − 2), and 1 − c, each to
// its own relative precision: I_c(1/2, df/2) = 1 − alpha, that is,
// P(R² > c) = alpha when rho = 0.
// Domain: df > 0 with df/2 finite, 0 ≤ alpha ≤ 1. alpha = 1 gives c = 0,
//   alpha = 0 gives c = 1.
// Method: Boost.Math's inverse of the complemented incomplete beta ratio
//   (ibetac_inv, on the smaller tail, returning x and 1 − x) in double, then
//   one Newton step on the smaller of x and 1 − x with the tail in long
//   double: the long-double inverse's value but for one unit of rounding in
//   38 of 46 555 cases (3 to 2^31 − 1 pairs, levels 1e-12 to 1 − 1e-9), at a
//   fraction of its cost where long double is emulated (WebAssembly). Where
//   the inverse in double gives up, the inverse in long double.
// Accuracy: a few units of rounding in c and in 1 − c (measured against
//   40-digit references, tests/distributions/correlation_fidelity_test.cpp: within 1e-13 relative
//   from 3 to 100 000 pairs, levels 1e-9 to 1 − 1e-9).
// Fails: throws RoutineFailure with code 50 when df is not a positive finite
//   number (tested first), code 51 when alpha is outside [0, 1] or NaN: the
//   codes of critical_correlation.
struct CriticalSquare {
  double square;      // c = rc²
  double complement;  // 1 − c
};
CriticalSquare critical_correlation_square(double alpha, double df);

// P(R² > c) for the sample correlation R of `pairs` pairs from a bivariate
// normal population with correlation rho (the two-sided power at the
// critical square c), and the density of R² at c.
// Domain: pairs ≥ 3, |rho| < 1, c = critical.square in [0, 1] with
//   critical.complement = 1 − c.
// Method: R² is a negative-binomial mixture of beta variables: with
//   a = (pairs − 1)/2, b = (pairs − 2)/2 and K ~ NegBin(a, 1 − rho²),
//     P(K = k) = w_k = (1 − rho²)^a·rho^(2k)·Γ(a + k)/(Γ(a)·k!),
//   R² given K = k is Beta(1/2 + k, b). So 1 − P(R² > c) = Σ w_k·E_k with
//   E_k = I_c(1/2 + k, b), which falls with k. The sum runs over
//   k_lo ≤ k < k_hi: k_lo the first k with P(K ≤ k) above 1e-13, k_hi the
//   first k ≥ k_lo with E_k or P(K ≥ k) at most 1e-13 (both found by
//   doubling and bisection on Boost.Math's incomplete beta), so the terms
//   left out weigh at most 2e-13. w_k and E_k are seeded from Boost.Math
//   (the negative-binomial probability as an incomplete-beta derivative, the
//   ratio on its smaller side) every 4096 terms and carried between by the
//   exact recurrences w_(k+1) = w_k·rho²·(a + k)/(k + 1) and
//   E_(k+1) = E_k − T_k, T_(k+1) = T_k·c·(b + 1/2 + k)/(k + 3/2), with
//   T_k = c^(1/2+k)·(1 − c)^b/((1/2 + k)·B(1/2 + k, b)).
// Accuracy: absolute, about 1e-11 in the tail (measured: within 6e-12 of
//   40-digit references, Boost.Math's ratio near x = 1 the worst); the density is good
//   to a few 1e-13 relative. The cost does not grow with the pairs: a few
//   hundred incomplete-beta calls plus one term per k, at most a few thousand
//   terms where the power lies between 1e-13 and 1 − 1e-13 (more only with
//   few pairs and rho near 1 at tiny levels). Boost.Math computes in long
//   double, which WebAssembly emulates in software, only where double is not
//   accurate enough: the window's ends are decided on incomplete betas in
//   double (the same windows as in long double over 5 280 cases, 3 to
//   2^31 − 1 pairs, |rho| up to 1 − 1e-9, levels 1e-9 to 1 − 1e-6), and the
//   beta seeds are in double up to 10 002 pairs where c ≤ 1/2 (the weights,
//   and the others, in long double).
// Returns nothing when the sum would need more than 2^27 terms (a handful of
//   pairs, |rho| within about 1e-9 of 1 and a level below about 1e-12), or
//   when Boost.Math reports an evaluation it cannot complete.
// Fails: never throws.
struct TailAndDensity {
  double tail;     // P(R² > c)
  double density;  // the density of R² at c
};
std::optional<TailAndDensity> correlation_square_tail(std::int32_t pairs, const CriticalSquare& critical, double rho);

// P(R > rc) with rc = +√c ≥ 0, for the sample correlation R of `pairs` pairs
// from a bivariate normal population with correlation rho: the power of the
// one-sided test of zero correlation against rho > 0 at the critical value
// rc (a level α < 1/2 has c the two-sided critical square at level 2α).
// Domain: pairs ≥ 3, |rho| < 1, c = critical.square in [0, 1] with
//   critical.complement = 1 − c.
// Method: the density of R is an even part in r, whose tails make the
//   mixture of correlation_square_tail, and an odd part. Integrating the odd
//   part's series term by term gives, for c ≥ 0,
//     P(R > rc) − P(R < −rc) = sign(rho)·Σ_j w_(j+1/2)·(1 − E_(j+1/2)),
//   the same weights and beta ratios as above at the half-integers k + 1/2
//   (w_(j+1/2) = (1 − rho²)^a·|rho|^(2j+1)·Γ(a + j + 1/2)/(Γ(a)·Γ(j + 3/2)),
//   E_(j+1/2) = I_c(j + 1, b)), and Σ_j w_(j+1/2) = H = I_(rho²)(1/2, a). So
//     P(R > rc) = 1/2·[(1 − Σ_k w_k·E_k) ± (H − Σ_j w_(j+1/2)·E_(j+1/2))],
//   with + for rho ≥ 0; for rho < 0 the half-integer part is taken as
//   (1 − H) − Σ w_k·E_k + Σ w_(j+1/2)·E_(j+1/2) with 1 − H = I_(1−rho²)(a, 1/2).
//   Both sums run over the whole-number window of correlation_square_tail,
//   the half-integer one from k_lo − 1/2 to k_hi − 1/2 (w is log-concave in k,
//   so the half-integer terms left out weigh no more than the whole ones).
// Accuracy: absolute, as correlation_square_tail (measured against 40-digit
//   references from 3 to 2^31 − 1 pairs, both signs of rho, levels 1e-9 to
//   1 − 1e-6: within 3e-12 over 590 cases; tests/distributions/correlation_one_sided_test.cpp).
//   A tail far below 1e-13 comes out as a difference of sums, so only its
//   absolute error is small. Cost: about twice correlation_square_tail's.
// Returns nothing where correlation_square_tail does.
// Fails: never throws.
std::optional<double> correlation_upper_tail(std::int32_t pairs, const CriticalSquare& critical, double rho);

}  // namespace quorvan

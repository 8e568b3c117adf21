// The binomial distribution's tails and probabilities, to near double
// precision (Boost.Math, computed in double): the exact tests of one
// proportion, of paired proportions and of two proportions.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvan {

// P(X ≥ k) and P(X ≤ k) for X binomial with n trials and probability p:
// 1 and 0 outside 0 < k ≤ n (P(X ≥ k)) and 0 ≤ k < n (P(X ≤ k)).
// Method: the regularized incomplete beta I_p(k, n − k + 1) and its
//   complement (Boost's ibeta, ibetac, each tail computed directly).
// Accuracy: some 1e-15 relative (Boost's published accuracy of ibeta in
//   double); the powers built on it within 1e-14 of exact rational sums
//   (tests/power/exact_binomial_test.cpp).
// Domain: n ≥ 0, 0 ≤ p ≤ 1. Fails: RoutineFailure 93 for p outside [0, 1] or NaN.
double binomial_at_least(std::int32_t k, std::int32_t n, double p);
double binomial_at_most(std::int32_t k, std::int32_t n, double p);

// P(X = k) for k = 0..n: the mode's from Boost's pdf (the derivative of the
// incomplete beta, to some 1e-15 relative), the others by the ratio
// P(k + 1)/P(k) = (n − k)/(k + 1)·p/(1 − p) outward from it until a term falls
// below 1e-30 of the mode's; those beyond are 0 (their sum is of the same
// order: the terms fall faster than geometrically there).
// Accuracy: some 1e-14 relative (the recurrence's rounding, a few hundred
// steps); checked through the powers built on it.
// Domain and failure as above. Cost: O(n) to clear the vector, O(√n) terms.
std::vector<double> binomial_probabilities(std::int32_t n, double p);

}  // namespace quorvan

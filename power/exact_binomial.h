// Exact tests built on the binomial distribution: the test of one
// proportion, and McNemar's exact conditional test of paired proportions.
// Their powers are sums of binomial probabilities over critical regions
// fixed by the null distribution (no normal approximation); each region
// keeps every tail at or below its share of α, so the attained level (the
// rejection probability under the null) is at most α and usually below it.
#pragma once

#include <cstdint>
#include <optional>

#include "power/design_refusal.h"
#include "power/plan.h"

namespace quorvan {

// An attained level counts as within α up to this relative excess, so that
// a tail equal to α in exact arithmetic (p0 = 1/2, α = 1/16, N = 4) is kept
// whatever the last bit of its computed value.
constexpr double LEVEL_SLACK = 1e-12;

// The rejection region {X ≤ lower} ∪ {X ≥ upper} of a count X out of n:
// lower = −1 and upper = n + 1 for an empty side.
struct CriticalCounts {
  std::int32_t lower;
  std::int32_t upper;
};

// The region of the exact test of X binomial(n, p0) at level α: greater
// rejects X ≥ upper with upper the smallest count of P(X ≥ upper | p0) ≤ α;
// less rejects X ≤ lower with lower the largest count of P(X ≤ lower | p0) ≤ α;
// two-sided takes both tails, each at most α/2. Found by bisection on the
// count (O(log n) incomplete betas).
// Domain: n ≥ 0, 0 < p0 < 1, 0 < α < 1.
CriticalCounts binomial_critical_counts(double level, double p0, Alternative alternative, std::int32_t n);

// P(X ≤ lower) + P(X ≥ upper) for X binomial(n, p).
double rejection_probability(const CriticalCounts& counts, std::int32_t n, double p);

// The exact test of one proportion: H0 p = p0 against p1.
// Domain (binomial_refusal): 0 < level < 1, 0 < p0 < 1, 0 < p1 < 1; p1 on
// the side of p0 that a one-sided alternative names.
struct BinomialDesign {
  double level;
  double p0;
  double p1;
  Alternative alternative = Alternative::two_sided;
};

// The answer at N: the critical counts, the power P(reject | p1) and the
// attained level P(reject | p0).
struct DiscreteAnswer {
  CriticalCounts counts;
  double power;
  double attained_level;
};
DiscreteAnswer binomial_test_answer(const BinomialDesign& design, std::int32_t n);

std::optional<DesignRefusal> binomial_refusal(const BinomialDesign& design);

// The smallest p1 above p0 (greater, and two-sided's upper side) or largest
// below it (less, and the lower side) at which the power at N reaches
// `target`: the critical counts do not depend on p1 and each tail rises as
// p1 moves away from p0, so bisection on p1 to 1e-12. Empty for a side
// where even p1 = 0 or 1 falls short.
struct DetectableProportion {
  std::optional<double> above;
  std::optional<double> below;
};
DetectableProportion binomial_detectable_p1(const BinomialDesign& design, std::int32_t n, double target);

// McNemar's exact conditional test of paired proportions: of N pairs, each
// discordant with probability πD = p12 + p21; given d discordant pairs, the
// count of the (1, 2) kind is binomial(d, p12/πD), tested against 1/2 by the
// exact binomial test (each tail at most α/2 when two-sided; greater: p12 > p21).
// Domain (mcnemar_refusal): 0 < level < 1, p12, p21 > 0, p12 + p21 ≤ 1.
struct McNemarDesign {
  double level;
  double p12;
  double p21;
  Alternative alternative = Alternative::two_sided;
};

// The design from the discordant share πD and the odds ratio ψ = p12/p21:
// p12 = πD·ψ/(1 + ψ), p21 = πD/(1 + ψ).
McNemarDesign mcnemar_from_odds_ratio(double level, double discordant, double odds_ratio, Alternative alternative);

std::optional<DesignRefusal> mcnemar_refusal(const McNemarDesign& design);

// The unconditional power at N pairs, Σ_d Bin(d; N, πD)·P(reject | d), and the
// attained level, the same sum with the conditional probability 1/2.
// The sum runs over the discordant counts whose binomial weight is not
// negligible: from the mode outward until a weight falls below 1e-18 of the
// mode's, where the rest of that side is below 1e-16 (the weights fall
// geometrically there). The critical counts of d + 1 are those of d or one
// more, so they are found by stepping. Cost: some 5 incomplete betas per
// discordant count kept (some 40 √N of them): about 10 ms at 10⁴ pairs.
// Accuracy: within 1e-13 of exact rational sums (tests/power/exact_binomial_test.cpp).
struct McNemarAnswer {
  double power;
  double attained_level;
};
McNemarAnswer mcnemar_answer(const McNemarDesign& design, std::int32_t pairs);

// The smallest p12 (for greater; two-sided: each side) at which the power at
// N reaches the target with πD held: as binomial_detectable_p1 on the
// conditional proportion p12/πD.
DetectableProportion mcnemar_detectable_p12(const McNemarDesign& design, std::int32_t pairs, double target);

inline constexpr const char* EXACT_BINOMIAL_METHOD = "exact binomial";
inline constexpr const char* MCNEMAR_METHOD = "exact conditional McNemar, unconditional power";

}  // namespace quorvan

// Non-inferiority (and superiority by a margin): one one-sided test against
// the edge of a margin, for a difference of means (exact, the noncentral t)
// and for two proportions (the score method of Farrington and Manning).
// With higher values better the null hypothesis is "effect ≤ bound", the
// bound being −M for non-inferiority by a margin M > 0 and +M for
// superiority by M; with lower values better (Alternative::less) it is
// "effect ≥ bound", the bound +M and −M.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "power/design_refusal.h"
#include "power/mean_difference.h"
#include "power/plan.h"

namespace quorvan {

// The bound of the null hypothesis on the difference scale from a margin
// M > 0: −M or +M as above.
double margin_bound(double margin, Alternative alternative, bool superiority);

// Means: the estimated difference (of log means on the ratio scale) of any
// layout (power/mean_difference.h). Domain (noninferiority_means_refusal):
// 0 < level < 0.5, sd > 0, bound, difference finite, alternative greater or less.
struct NoninferiorityMeansDesign {
  double level;  // α of the one-sided test
  MeansStudy study;
  double bound;       // δ0
  double difference;  // the true difference Δ
  double sd;          // s (see MeansLayout)
  Alternative alternative = Alternative::greater;
};

std::optional<DesignRefusal> noninferiority_means_refusal(const NoninferiorityMeansDesign& design);
// For a power target: the true difference must lie beyond the bound on the
// alternative's side, else the power stays at most α.
std::optional<DesignRefusal> noninferiority_means_target_refusal(const NoninferiorityMeansDesign& design);

// The power at N: P(T' ≥ t(α, ν)) (greater) or P(T' ≤ −t(α, ν)) (less), T'
// noncentral t with ν degrees of freedom and noncentrality (Δ − δ0)/SE.
// Accuracy: that of the noncentral t (distributions/noncentral_t.h), within
// 2e-13. NaN where the layout has no degree of freedom at N.
double noninferiority_means_power(const NoninferiorityMeansDesign& design, std::int32_t n);

// The smallest N (balanced sequences: power/mean_difference.h) reaching
// `target`, up to `ceiling`; empty when none does.
std::optional<std::int32_t> noninferiority_means_size(const NoninferiorityMeansDesign& design, double target,
                                                      std::int32_t ceiling);

// The true difference nearest the bound at which the power at N reaches the
// target: bisection from the bound outward (the power rises as Δ leaves the
// bound on the alternative's side) to 1e-10 of sd, after doubling the
// distance until the power reaches it.
double noninferiority_means_detectable(const NoninferiorityMeansDesign& design, std::int32_t n, double target);

// Two proportions: group 1 of N1 with the reference proportion p1, group 2
// of N2 = ratio·N1 rounded up with the new treatment's p2; the effect is
// p2 − p1, p2/p1 or the odds ratio (p2/(1 − p2))/(p1/(1 − p1)).
enum class ProportionsScale { difference, ratio, odds_ratio };

struct ScaleWord {
  std::string_view word;
  ProportionsScale scale;
};
inline constexpr std::array<ScaleWord, 3> PROPORTIONS_SCALE_WORDS = {
    {{"difference", ProportionsScale::difference}, {"ratio", ProportionsScale::ratio},
     {"odds-ratio", ProportionsScale::odds_ratio}}};

// Domain (noninferiority_proportions_refusal): 0 < level < 0.5; 0 < p1, p2 < 1;
// ratio > 0; the bound −1 < δ0 < 1 for the difference, positive for the
// ratios; alternative greater or less.
struct NoninferiorityProportionsDesign {
  double level;
  double p1;
  double p2;
  double ratio = 1;
  ProportionsScale scale = ProportionsScale::difference;
  double bound = 0;  // δ0, φ0 or ψ0
  Alternative alternative = Alternative::greater;
};

std::optional<DesignRefusal> noninferiority_proportions_refusal(const NoninferiorityProportionsDesign& design);
// For a power target: the true effect must lie beyond the bound on the
// alternative's side.
std::optional<DesignRefusal> noninferiority_proportions_target_refusal(const NoninferiorityProportionsDesign& design);

// The score test's numerator U and its standard deviations: under the null
// (from the restricted maximum likelihood estimates p̃1, p̃2 that the true
// proportions would give) and under the alternative, and U's mean.
// - difference: U = p̂2 − p̂1 − δ0; σ² = p1q1/N1 + p2q2/N2, the null's with p̃;
//   p̃ from the closed-form root of the likelihood's cubic (Farrington and
//   Manning 1990, after Miettinen and Nurminen 1985);
// - ratio: U = p̂2 − φ0·p̂1; σ² = p2q2/N2 + φ0²·p1q1/N1, the null's with p̃;
//   p̃1 the root of a quadratic, p̃2 = φ0·p̃1 (Farrington and Manning 1990);
// - odds ratio: U = x2 − N2·p̃2, the score of the log odds ratio, whose null
//   variance is 1/(1/(N1·v1) + 1/(N2·v2)), v = p̃·(1 − p̃) (Miettinen and
//   Nurminen 1985); p̃ from the quadratic that keeps N1·p̃1 + N2·p̃2 = x1 + x2
//   at odds ratio ψ0. Its alternative's variance by the delta method, p̃
//   moving with x1 + x2: U ≈ (1 − w)·(x2 − N2p2) − w·(x1 − N1p1),
//   w = N2v2/(N1v1 + N2v2).
struct ScoreQuantities {
  double restricted_p1;
  double restricted_p2;
  double mean;     // E U under the true proportions
  double null_sd;  // σ̃
  double sd;       // σ
};
std::optional<ScoreQuantities> score_quantities(const NoninferiorityProportionsDesign& design,
                                                std::int32_t first_size);

// The power at N1: Φ((±E U − z(α)·σ̃)/σ), + for greater, − for less, z(α)
// the upper α point of the normal (Farrington and Manning's formula, in
// double from the complementary error function and its inverse).
// Accuracy: within 1e-14 of the same formula at 40 digits with p̃ found by
// direct maximization of the likelihood (tests/power/noninferiority_test.cpp).
// NaN where N2 would pass the largest sample size.
double noninferiority_proportions_power(const NoninferiorityProportionsDesign& design, std::int32_t first_size);

// The smallest N1 reaching the target, up to `ceiling` (doubling, then
// bisection: the formula's power rises with N but for the rounding of N2).
std::optional<std::int32_t> noninferiority_proportions_size(const NoninferiorityProportionsDesign& design,
                                                            double target, std::int32_t ceiling);

// The p2 nearest the null's edge at which the power at N1 reaches the
// target: bisection between the p2 on the bound and 1 (greater) or 0 (less),
// 60 halvings. Empty when even that end falls short.
std::optional<double> noninferiority_detectable_p2(const NoninferiorityProportionsDesign& design,
                                                   std::int32_t first_size, double target);

inline constexpr const char* NONINFERIORITY_MEANS_METHOD = "exact noncentral t";
inline constexpr const char* NONINFERIORITY_PROPORTIONS_METHOD = "Farrington-Manning score";

}  // namespace quorvan

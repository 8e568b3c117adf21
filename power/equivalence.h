// Equivalence of two means by two one-sided t tests (TOST): the true
// difference Δ is shown to lie within (θ1, θ2) when both
// (D − θ1)/SE ≥ t and (D − θ2)/SE ≤ −t, t the upper α point of Student's t
// with ν degrees of freedom, D the estimated difference and SE its estimated
// standard error. On the ratio scale the same test runs on the logarithms.
#pragma once

#include <cstdint>
#include <optional>
#include "power/design_refusal.h"
#include "power/mean_difference.h"

namespace quorvan {

// Domain (see equivalence_refusal): 0 < level < 0.5; lower < 0 < upper;
// difference and sd finite, sd > 0; on the ratio scale the logarithms of
// the limits, of the true ratio and log_scale_sd(cv).
struct EquivalenceDesign {
  double level;        // α of each one-sided test
  MeansStudy study;
  double lower;        // θ1
  double upper;        // θ2
  double difference;   // the true difference Δ
  double sd;           // s (see MeansLayout for which SD each layout takes)
};

// The design on the ratio scale: limits L < 1 < U, the true ratio of the
// means and the coefficient of variation (within-subject for the crossover
// and replicate layouts), all positive: θ1 = ln L, θ2 = ln U, Δ = ln(ratio),
// s = √(ln(1 + cv²)).
EquivalenceDesign ratio_equivalence_design(double level, const MeansStudy& study, double lower_limit,
                                           double upper_limit, double true_ratio, double cv);

// What is wrong with a design; empty when nothing is.
std::optional<DesignRefusal> equivalence_refusal(const EquivalenceDesign& design);
// For a power target: the true difference must lie strictly within the
// bounds, else the power stays at most α and falls to 0 (to α on a bound)
// as N grows, so no N reaches a target above the level.
std::optional<DesignRefusal> equivalence_target_refusal(const EquivalenceDesign& design);

// The quantities of the exact power at N: t = t(1 − α, ν), SE = s·SE/s,
// δ1,2 = (Δ − θ1,2)/SE and R = (δ1 − δ2)·√ν/(2t) = (θ2 − θ1)·√ν/(2t·SE).
struct TostQuantities {
  double df;
  double critical_t;
  double se;
  double delta1;
  double delta2;
  double r;
  std::int32_t total;
};
std::optional<TostQuantities> tost_quantities(const EquivalenceDesign& design, std::int32_t n);

// The power at N: Q_ν(−t, δ2; 0, R) − Q_ν(t, δ1; 0, R), Owen's Q
// (distributions/owens_q.h), computed as one integral over the chi density
// of Φ(−t·x/√ν − δ2) − Φ(t·x/√ν − δ1), which is positive on (0, R): the
// two tests reject together only where the estimated SE is below
// (θ2 − θ1)/(2t).
// Accuracy: within 1e-12 of 50-digit references (tests/power/equivalence_test.cpp).
// NaN where the layout has no degree of freedom at N.
// Fails: RoutineFailure of t_upper_point or chi_weighted_integral for a
// design outside its domain.
double equivalence_power(const EquivalenceDesign& design, std::int32_t n);

// The smallest N from least_means_size up to `ceiling` whose power reaches
// `target`, among the multiples of means_size_step (balanced sequences), by
// doubling then bisection (the power rises with N when the true difference
// lies within the bounds). Empty when none does.
std::optional<std::int32_t> equivalence_size(const EquivalenceDesign& design, double target,
                                             std::int32_t ceiling);

// The true differences at N, one on each side of the bounds' midpoint, at
// which the power falls to `target`: within them the power reaches it.
// Bisection of each half between the midpoint and the bound (the power
// falls from the midpoint towards each bound) to 1e-10 of θ2 − θ1. Empty
// when the power at the midpoint falls short of the target.
struct EquivalenceRange {
  double lowest;
  double highest;
};
std::optional<EquivalenceRange> equivalence_detectable_range(const EquivalenceDesign& design, std::int32_t n,
                                                             double target);

// The method, as answers name it.
inline constexpr const char* EQUIVALENCE_METHOD = "exact TOST by Owen's Q";

}  // namespace quorvan

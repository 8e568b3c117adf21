/*
 * Sizes a two-arm cluster-randomized trial by the noncentral t on J − 2 degrees of freedom, whose
 * noncentrality is scaled down by the design effect. Checking a design is kept apart from the
 * power routines. The cluster-size search and the detectable-difference search both re-run
 * cluster_trial_power on a copy of the design, changing only m or only d.
 */
#include "power/cluster_trial.h"

#include <algorithm>
#include <cmath>

#include "power/detectable_effect.h"

namespace quorvan {

std::optional<std::string> cluster_trial_refusal(const ClusterTrialDesign& design) {
  if (!(design.level > 0.0 && design.level < 1.0)) return "the level must lie strictly between 0 and 1";
  if (!std::isfinite(design.d)) return "the standardized difference d must be a finite number";
  if (!(design.icc >= 0.0 && design.icc < 1.0)) return "the ICC must lie in [0, 1)";
  // NaN fails the comparison, so the negated form refuses it; infinity passes ≥ 2 and is caught by
  // the isfinite check.
  if (!(design.cluster_size >= 2.0) || !std::isfinite(design.cluster_size))
    return "the cluster size must be at least 2";
  if (!(design.cluster_cv >= 0.0) || !std::isfinite(design.cluster_cv))
    return "the coefficient of variation of the cluster sizes must be 0 or more";
  return std::nullopt;
}

double cluster_design_effect(const ClusterTrialDesign& design) {
  const double m = design.cluster_size;
  // Example: m = 20, ρ = 0.05, CV = 0.5 give 19 + 20·0.25 = 24, so DE = 1 + 0.05·24 = 2.2.
  return 1.0 + design.icc * ((m - 1.0) + m * design.cluster_cv * design.cluster_cv);
}

namespace {

// δ²/d² with J clusters: J·m/(4·DE).
double noncentrality_per_effect(const ClusterTrialDesign& design, std::int32_t clusters) {
  // Example: 10 clusters of size 20 with DE = 2.2 give 200/8.8 ≈ 22.7.
  return clusters * design.cluster_size / (4.0 * cluster_design_effect(design));
}

}  // namespace

TStatistic cluster_trial_statistic(const ClusterTrialDesign& design, std::int32_t clusters) {
  const double delta = design.d * std::sqrt(noncentrality_per_effect(design, clusters));
  return {static_cast<double>(clusters) - 2.0, delta};
}

double cluster_trial_power(const ClusterTrialDesign& design, std::int32_t clusters) {
  return noncentral_t_power(design.level, design.alternative, cluster_trial_statistic(design, clusters));
}

std::optional<std::int32_t> smallest_cluster_size(const ClusterTrialDesign& design, std::int32_t clusters,
                                                  double power, std::int32_t largest) {
  ClusterTrialDesign sized = design;
  const auto reaches = [&](std::int64_t m) {
    sized.cluster_size = static_cast<double>(m);
    return cluster_trial_power(sized, clusters) >= power;
  };
  // Invariant after the doubling: `below` falls short (or is 1, no size), `above` reaches.
  std::int64_t below = 1;
  std::int64_t above = 2;
  // Each doubling costs one power call. `above` is capped at `largest`, so the last probe is
  // exactly `largest`, and the search gives up if that size still falls short.
  while (!reaches(above)) {
    if (above >= largest) return std::nullopt;
    below = above;
    above = std::min<std::int64_t>(2 * above, largest);
  }
  // When 2 already reaches, the gap is 1 and 2 is returned without bisecting. Otherwise the
  // invariant makes `above` end as the smallest whole size that reaches, given that power rises
  // with m.
  while (above - below > 1) {
    const std::int64_t middle = below + (above - below) / 2;
    (reaches(middle) ? above : below) = middle;
  }
  return static_cast<std::int32_t>(above);
}

std::optional<double> detectable_cluster_difference(const ClusterTrialDesign& design, std::int32_t clusters,
                                                    double power) {
  const double per_effect = noncentrality_per_effect(design, clusters);
  // A test against a lower mean in the treated arm is searched on −d.
  const double sign = design.alternative == Alternative::less ? -1.0 : 1.0;
  ClusterTrialDesign trial = design;
  const std::optional<double> size = detectable_scale_effect(
      [&](double d) {
        trial.d = sign * d;
        return cluster_trial_power(trial, clusters);
      },
      power, per_effect, normal_detectable_effect(design.level, power, per_effect));
  if (!size) return std::nullopt;
  return sign * *size;
}

}  // namespace quorvan

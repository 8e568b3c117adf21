// The two-arm trial that randomizes whole clusters (schools, practices,
// villages) and compares the arms' means by the t test on the cluster means:
// its power, the smallest cluster size for a number of clusters, and the
// smallest detectable standardized difference.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "power/plan.h"
#include "power/t_test.h"

namespace quorvan {

// J clusters in all, half in each arm, of mean size m, with intraclass
// correlation ρ and standardized difference d (the difference of the arms'
// means over the total standard deviation). Unequal cluster sizes enter
// through their coefficient of variation CV (0: all of size m).
// Domain: 0 < level < 1, d finite, 0 ≤ icc < 1, cluster_size ≥ 2 (not
// necessarily whole: a mean size), cluster_cv ≥ 0.
struct ClusterTrialDesign {
  double level;
  double d;
  double icc;
  double cluster_size;
  double cluster_cv = 0.0;
  Alternative alternative = Alternative::two_sided;
};

// The method's name as an answer states it.
constexpr const char* CLUSTER_TRIAL_METHOD = "noncentral t on the cluster means, J - 2 df";

// The fewest clusters with a test: 3 (one degree of freedom).
constexpr std::int32_t LEAST_CLUSTER_COUNT = 3;

// What is wrong with a design, in words fit for the user, or nothing:
// a level outside (0, 1), a d that is not finite, an ICC outside [0, 1), a
// cluster size below 2, a negative or non-finite CV.
std::optional<std::string> cluster_trial_refusal(const ClusterTrialDesign& design);

// The design effect 1 + ρ·((m − 1) + m·CV²): the variance of an arm's mean
// over that of as many independent observations (1 + (m − 1)·ρ for equal
// sizes; the CV term is the first-order inflation for unequal sizes).
double cluster_design_effect(const ClusterTrialDesign& design);

// The t statistic on J clusters: J − 2 degrees of freedom and noncentrality
// δ = √(J·m·d²/(4·DE)), which for equal sizes is √(J·d²/(4(ρ + (1 − ρ)/m))).
TStatistic cluster_trial_statistic(const ClusterTrialDesign& design, std::int32_t clusters);

// The power with J ≥ LEAST_CLUSTER_COUNT clusters: noncentral_t_power at
// cluster_trial_statistic. Accuracy: within 4e-16 of 30-digit references
// (the noncentral t's Poisson series in mpmath; 3 to 200 clusters, both
// alternatives, unequal sizes; tests/power/cluster_trial_test.cpp).
// Fails: RoutineFailure from the t routines for a design outside its domain.
double cluster_trial_power(const ClusterTrialDesign& design, std::int32_t clusters);

// The smallest whole cluster size m ≥ 2 at which J clusters reach `power`
// (the design's own cluster_size is ignored). The power rises with m towards
// that of δ² = J·d²/(4·ρ·(1 + CV²)) (without bound when ρ = 0), so a target
// beyond that limit has no answer. Method: doubling from 2, then bisection
// of the last doubling interval on whole sizes; empty when no size up to
// `largest` reaches the target.
std::optional<std::int32_t> smallest_cluster_size(const ClusterTrialDesign& design, std::int32_t clusters,
                                                  double power, std::int32_t largest = LARGEST_SAMPLE_SIZE);

// The smallest |d| at which J clusters reach `power` (detectable_scale_effect
// on δ² = d²·J·m/(4·DE)), negative for the alternative `less`; empty when
// none does.
std::optional<double> detectable_cluster_difference(const ClusterTrialDesign& design, std::int32_t clusters,
                                                    double power);

}  // namespace quorvan

// Cluster trials: the published case, 30-digit references, the reduction to
// the two-sample t test, the search for the cluster size, the detectable
// difference fed back, and the refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "power/cluster_trial.h"
#include "power/t_test.h"

namespace quorvan {
namespace {

struct ClusterCase {
  double level;
  std::int32_t clusters;
  double size;
  double icc;
  double d;
  double cv;
  Alternative alternative;
  double power;
};

// Noncentral t by its Poisson series in mpmath (tests/reference/regressions_reference.py).
const ClusterCase REFERENCE[] = {
#define CLUSTER_REFERENCE
#include "reference/regressions_reference.inc"
#undef CLUSTER_REFERENCE
};

TEST(ClusterTrial, PowersMatchReferences) {
  for (const ClusterCase& c : REFERENCE) {
    const ClusterTrialDesign design{c.level, c.d, c.icc, c.size, c.cv, c.alternative};
    EXPECT_NEAR(cluster_trial_power(design, c.clusters), c.power, 1e-10) << c.clusters << " " << c.size;
  }
}

TEST(ClusterTrial, PublishedCase) {
  // 10 clusters of 20, ICC 0.1, d = 0.6, two-sided 0.05: 0.5901684.
  EXPECT_NEAR(cluster_trial_power({0.05, 0.6, 0.1, 20}, 10), 0.5901684, 5e-8);
}

// With ICC 0 the trial's δ is that of two groups of J·m/2 independent
// observations (its degrees of freedom stay J − 2).
TEST(ClusterTrial, NoncentralityOfIndependentObservations) {
  for (const double m : {2.0, 7.0, 30.0}) {
    const ClusterTrialDesign design{0.05, 0.4, 0.0, m};
    const TStatistic cluster = cluster_trial_statistic(design, 12);
    const TStatistic groups = t_statistic({0.05, TSamples::two, 0.4}, static_cast<std::int32_t>(6 * m));
    EXPECT_NEAR(cluster.noncentrality, groups.noncentrality, 1e-12) << m;
    EXPECT_EQ(cluster.df, 10.0);
  }
  // Unequal sizes inflate the design effect by ρ·m·CV².
  EXPECT_DOUBLE_EQ(cluster_design_effect({0.05, 0.4, 0.1, 20, 0.5}), 1.0 + 0.1 * (19 + 20 * 0.25));
}

TEST(ClusterTrial, SmallestClusterSizeIsTheFirstThatReaches) {
  const ClusterTrialDesign design{0.05, 0.5, 0.05, 2};
  const std::optional<std::int32_t> m = smallest_cluster_size(design, 16, 0.8);
  ASSERT_TRUE(m);
  ClusterTrialDesign at = design;
  at.cluster_size = *m;
  EXPECT_GE(cluster_trial_power(at, 16), 0.8);
  at.cluster_size = *m - 1;
  EXPECT_LT(cluster_trial_power(at, 16), 0.8);
  // Power is bounded as m grows: δ² → J·d²/(4ρ) = 16·0.25/0.2 = 20 here, a
  // power of about 0.99 at 14 df, so 0.999 is out of reach however large m.
  EXPECT_FALSE(smallest_cluster_size(design, 16, 0.999));
}

TEST(ClusterTrial, DetectableDifferenceReachesThePower) {
  for (const Alternative alternative : {Alternative::two_sided, Alternative::greater, Alternative::less}) {
    ClusterTrialDesign design{0.05, 0.0, 0.08, 25, 0.3, alternative};
    const std::optional<double> d = detectable_cluster_difference(design, 14, 0.9);
    ASSERT_TRUE(d);
    EXPECT_EQ(*d < 0, alternative == Alternative::less);
    design.d = *d;
    EXPECT_GE(cluster_trial_power(design, 14), 0.9);
    design.d = *d * (1 - 1e-5);
    EXPECT_LT(cluster_trial_power(design, 14), 0.9);
  }
}

TEST(ClusterTrial, Refusals) {
  EXPECT_FALSE(cluster_trial_refusal({0.05, 0.6, 0.0, 2}));
  EXPECT_EQ(*cluster_trial_refusal({0.05, 0.6, 1.0, 20}), "the ICC must lie in [0, 1)");
  EXPECT_EQ(*cluster_trial_refusal({0.05, 0.6, -0.01, 20}), "the ICC must lie in [0, 1)");
  EXPECT_EQ(*cluster_trial_refusal({0.05, 0.6, 0.1, 1.5}), "the cluster size must be at least 2");
  EXPECT_TRUE(cluster_trial_refusal({0.05, 0.6, 0.1, 20, -0.2}));
  EXPECT_TRUE(cluster_trial_refusal({1.0, 0.6, 0.1, 20}));
}

}  // namespace
}  // namespace quorvan

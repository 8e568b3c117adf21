// The t tests of means: two independent groups, one sample, and paired
// differences, each with a two-sided or one-sided alternative, by the exact
// power of the t test (the noncentral t distribution).
#pragma once

#include <cstdint>

#include "power/plan.h"

namespace quorvan {

// Which t test: two independent groups of N1 and N2 = ratio·N1 rounded up,
// one sample of N, or N paired differences (the one-sample test of them).
enum class TSamples { two, one, paired };

// Domain: 0 < level < 1; d finite (Cohen's d: the mean difference over the
// common standard deviation, or over that of the differences); ratio > 0.
struct TTestDesign {
  double level;
  TSamples samples;
  double d;
  Alternative alternative = Alternative::two_sided;
  double ratio = 1;  // two groups only
};

// The smallest size with a test: 2 (one degree of freedom).
constexpr std::int32_t LEAST_T_TEST_SIZE = 2;

// The degrees of freedom and noncentrality at N (N1 for two groups):
// two groups: N1 + N2 − 2 and d·√(N1·N2/(N1 + N2)); one sample and pairs:
// N − 1 and d·√N.
struct TStatistic {
  double df;
  double noncentrality;
};
TStatistic t_statistic(const TTestDesign& design, std::int32_t n);

// The power of a t test at `level` whose statistic T' is noncentral t with
// t.df degrees of freedom (any df > 0, not only whole ones) and noncentrality
// t.noncentrality, computed as t_test_power below: every design whose
// statistic is a noncentral t (cluster trials, rank tests at N·ARE) uses it.
// Fails: RoutineFailure from distributions/noncentral_t.h and precise_f.h.
double noncentral_t_power(double level, Alternative alternative, const TStatistic& t);

// The power at N ≥ LEAST_T_TEST_SIZE: with T' noncentral t,
// two-sided P(T' > t(α/2)) + P(T' < −t(α/2)), greater P(T' > t(α)),
// less P(T' < −t(α)), t(p) the upper p point of Student's t. The two-sided
// power is computed as the equal P(T'² > F(α)), T'² noncentral F with 1 and
// df degrees of freedom and noncentrality δ², F(α) the upper α point of the
// central F (distributions/precise_f.h).
// Accuracy: within 1e-12 of the exact power (distributions/noncentral_t.h,
// distributions/precise_f.h); the one-sided powers at every level down to
// 1e-300: within 8e-16 absolutely and 3.3e-13 relatively of 40-digit references
// (one sample and pairs, 2 to 101, levels 0.05 to 1e-300; tests/power/proportions_fidelity_test.cpp).
// NaN when N2 would pass the largest sample size.
double t_test_power(const TTestDesign& design, std::int32_t n);

// The table (rows by N, N1 for two groups with N2 in each row): as
// power_function_table (power/power_function_table.h), up to the last N1
// whose second group is a sample size (largest_first_size).
TableOutcome t_test_table(const TTestDesign& design, const Plan& plan, TableObserver& observer,
                          const WorkLimits& limits = {});

}  // namespace quorvan

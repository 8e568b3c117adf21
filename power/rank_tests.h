// The Wilcoxon signed-rank test (one sample or pairs) and the Wilcoxon–Mann–
// Whitney test (two samples), by two large-sample methods:
// - the t test's power at N·ARE: the rank test with N observations is as
//   good as the t test with N·ARE, ARE its asymptotic relative efficiency
//   for the parent distribution (normal 3/π, logistic π²/9, Laplace 3/2, and
//   108/125 = 0.864, the least over all parents); the effect is Cohen's d;
// - Noether's (1987) formulas from the probability p = P(X > Y) (two
//   samples) or p = P(X + X' > 0) (one sample, X and X' independent draws):
//   N = (z(α/2) + z(β))²/(12·c(1 − c)·(p − 1/2)²) in all with c = N1/N, and
//   N = (z(α/2) + z(β))²/(3·(p − 1/2)²).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "power/plan.h"
#include "power/t_test.h"

namespace quorvan {

enum class RankParent { normal, logistic, laplace, min_are };
enum class RankMethod { efficiency, noether };

// ARE of the rank tests against the t tests for the parent.
double rank_test_efficiency(RankParent parent);
const char* rank_parent_name(RankParent parent);

// samples: one, paired (signed-rank) or two (Mann–Whitney, N2 = ratio·N1
// rounded up). Domain: 0 < level < 1; d finite (efficiency method);
// 0 < p_greater < 1 (Noether); ratio > 0. Greater: the first sample's values
// tend to be larger (d > 0, p > 1/2).
struct RankTestDesign {
  double level;
  TSamples samples;
  RankMethod method = RankMethod::efficiency;
  RankParent parent = RankParent::normal;
  double d = 0.0;
  double p_greater = 0.5;
  double ratio = 1.0;
  Alternative alternative = Alternative::two_sided;
};

// The method's name as the answer states it ("t test at N·ARE, logistic
// parent (ARE 1.0966)" or "Noether").
std::string rank_method_name(const RankTestDesign& design);

// The fewest observations (N, or N1) with a power: 2.
constexpr std::int32_t LEAST_RANK_TEST_SIZE = 2;

std::optional<std::string> rank_test_refusal(const RankTestDesign& design, bool seeks_target);

// The power with N (N1 for two samples) ≥ 2: efficiency, noncentral_t_power
// with the t test's df and δ at N·ARE (N1·ARE and N2·ARE; fractional df);
// Noether, his formula solved for the power (formula_power, one tail).
// NaN where N2 would pass the largest sample size.
double rank_test_power(const RankTestDesign& design, std::int32_t n);

// The smallest effect reaching `power` at N, on the side of the design's own
// (d for the efficiency method, by detectable_scale_effect; p for Noether's,
// by bisection between 1/2 and 1 − 1e-12 or 1e-12 to within 1e-12). Empty
// when none does.
std::optional<double> detectable_rank_effect(const RankTestDesign& design, std::int32_t n, double power);

}  // namespace quorvan

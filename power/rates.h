// Two Poisson or negative-binomial rates compared on the log rate ratio
// (Zhu and Lakkis, 2014): group 0 of N0 subjects with rate μ0 per unit
// exposure, group 1 of r·N0 with μ1 = RR·μ0, every subject followed for an
// exposure t, counts with variance μ + k·μ² (k = 0: Poisson). Their formula
//   N0 = (z(α/2)·√V0 + z(β)·√V1)² / (ln RR)²,
//   V1 = (1/t)·(1/μ0 + 1/(r·μ1)) + (1 + r)·k/r,
// with V0 the variance under the null by one of their three ways:
//   1: V0 = V1 (the rates as estimated);
//   2: V0 = (1/t)·(1 + 1/r)/μ0 + (1 + r)·k/r (the control rate for both groups);
//   3: V0 = (1/t)·(1 + r)²/(r·(μ0 + r·μ1)) + (1 + r)·k/r (the pooled rate
//      μ̃ = (μ0 + r·μ1)/(1 + r), the maximum likelihood estimate under the null).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "power/plan.h"

namespace quorvan {

enum class NullVariance { estimated = 1, control = 2, pooled = 3 };

// Domain: 0 < level < 1, base_rate μ0 > 0, rate_ratio > 0, exposure > 0,
// dispersion k ≥ 0, ratio r > 0. Greater: RR > 1 is the alternative.
struct RatesDesign {
  double level;
  double base_rate;
  double rate_ratio;
  double exposure = 1.0;
  double dispersion = 0.0;
  double ratio = 1.0;
  NullVariance null_variance = NullVariance::pooled;
  Alternative alternative = Alternative::two_sided;
};

// The method's name as an answer states it ("Zhu and Lakkis, method 3").
std::string rates_method_name(const RatesDesign& design);

std::optional<std::string> rates_refusal(const RatesDesign& design, bool seeks_target);

struct RatesVariances {
  double null_variance;         // V0
  double alternative_variance;  // V1
};
RatesVariances rates_variances(const RatesDesign& design);

// The power with N0 ≥ 1 subjects in group 0: their formula solved for the
// power, Φ((√N0·|ln RR| − z·√V0)/√V1) (formula_power, one tail), with r the
// whole groups' N1/N0, N1 = r·N0 rounded up and at least 1 (second_group_size);
// not a number where N1 passes the largest sample size.
double rates_power(const RatesDesign& design, std::int32_t first_size);

// The rate ratio nearest to 1 on the side of the design's own reaching
// `power`: bisection on ln RR up to ±ln(1e4), to 1e-10.
std::optional<double> detectable_rates_ratio(const RatesDesign& design, std::int32_t first_size, double power);

}  // namespace quorvan

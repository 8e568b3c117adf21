// The Wald test of one coefficient of a logistic regression,
// logit P(Y = 1) = β0 + β1·X (+ other covariates), by three published
// large-sample methods that a user may meet, shown side by side:
// - Hsieh, Bloch and Larsen (1998): normal X, N = (z(α/2) + z(β))²/(p0(1 − p0)·β1²);
//   binary X, N = [z(α/2)·√(p̄(1 − p̄)/B) + z(β)·√(p0(1 − p0) + p1(1 − p1)(1 − B)/B)]²
//   / ((p1 − p0)²(1 − B)), with B = P(X = 1) and p̄ = (1 − B)p0 + B·p1;
// - Demidenko (2007) without the variance correction: the Wald statistic is
//   normal with mean √N·β1/√V and variance 1, N = (z(α/2) + z(β))²·V/β1²;
// - Demidenko (2007) with the variance correction: N = (z(α/2)·√V + z(β)·√V0)²/β1²,
//   that is, the statistic's variance V0/V under the alternative;
// V the variance of √N·β̂1 from the Fisher information at the alternative
// (coefficient_variance.h) and V0 that at β1 = 0 with the intercept at the
// marginal event rate p̄ = E[P(Y = 1)]: 1/(p̄(1 − p̄)·Var X).
// Other covariates that explain R² of X's variance divide every N by
// 1 − R² (Hsieh's variance inflation): the power at N is the power at N(1 − R²).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "power/coefficient_variance.h"
#include "power/plan.h"

namespace quorvan {

enum class LogisticMethod { hsieh, demidenko, demidenko_corrected };

// The method's name as an answer states it.
const char* logistic_method_name(LogisticMethod method);

// Domain: 0 < level < 1; 0 < p0 < 1 the event rate at X's mean (normal X)
// or at X = 0 (binary X); odds_ratio > 0 the odds ratio per standard
// deviation of X (normal) or of X = 1 against X = 0 (binary);
// 0 ≤ r2_other < 1. Greater: β1 > 0 is the alternative.
struct LogisticDesign {
  double level;
  double p0;
  double odds_ratio;
  Predictor predictor = {};
  double r2_other = 0.0;
  LogisticMethod method = LogisticMethod::hsieh;
  Alternative alternative = Alternative::two_sided;
};

// The odds ratio of a binary X from the event rates at X = 0 and X = 1.
double odds_ratio_of(double p0, double p1);

// What is wrong with a design, in words fit for the user, or nothing; with
// `seeks_target`, an odds ratio of 1 (every size has the power α).
std::optional<std::string> logistic_refusal(const LogisticDesign& design, bool seeks_target);

// The quantities an answer states: β1 = ln OR, the event rate at X = 1
// (binary) or the marginal one, and V, V0.
struct LogisticQuantities {
  double slope;          // β1
  double marginal_rate;  // p̄
  double variance;       // V at the alternative
  double null_variance;  // V0
};
LogisticQuantities logistic_quantities(const LogisticDesign& design);

// The power at N ≥ 1 by the design's method: Hsieh's formula solved for the
// power, Φ(√(N(1 − R²)·p0(1 − p0))·|β1| − z) for normal X (z = z(α/2), or z(α)
// one-sided with β1 on the alternative's side, otherwise −β1), one tail as
// his formula; Demidenko's both tails (normal_test_power).
// Accuracy: the formulas to some 1e-13 (V by quadrature).
double logistic_power(const LogisticDesign& design, std::int32_t n);

// The odds ratio nearest to 1 on the side of the design's own (above 1 for
// greater, below for less) whose power reaches `power` with N observations:
// bisection on ln OR up to ±ln(1e4) to within 1e-10. Empty when none does.
std::optional<double> detectable_odds_ratio(const LogisticDesign& design, std::int32_t n, double power);

}  // namespace quorvan

// The Wald test of one coefficient of a Poisson regression,
// log E[Y] = log t + β0 + β1·X, by three published large-sample methods
// shown side by side:
// - Signorini (1991): N = (z(α/2)·√V(0) + z(β)·√V)²/β1², V(0) the variance at
//   β1 = 0 with the same β0 (normal X: N = (z(α/2) + z(β)·e^(−β1²/4))²/(t·e^β0·β1²));
// - Demidenko (2007) without the variance correction: N = (z(α/2) + z(β))²·V/β1²;
// - Demidenko (2007) with the variance correction: N = (z(α/2)·√V + z(β)·√V0)²/β1²,
//   V0 with the intercept at the marginal mean rate μ̄ = E[e^(β0 + β1·X)]: 1/(t·μ̄·Var X);
// V the variance of √N·β̂1 from the Fisher information at the alternative
// (coefficient_variance.h, weight t·e^η). As for the logistic model, other
// covariates explaining R² of X's variance make the power at N that at N(1 − R²).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "power/coefficient_variance.h"
#include "power/plan.h"

namespace quorvan {

enum class PoissonMethod { signorini, demidenko, demidenko_corrected };

const char* poisson_method_name(PoissonMethod method);

// Domain: 0 < level < 1; base_rate > 0 the rate per unit exposure at X's
// mean (normal X) or at X = 0 (binary X); rate_ratio > 0 per standard
// deviation of X or of X = 1 against X = 0; exposure > 0 (the mean exposure
// per subject); 0 ≤ r2_other < 1. Greater: β1 > 0 is the alternative.
struct PoissonRegressionDesign {
  double level;
  double base_rate;
  double rate_ratio;
  double exposure = 1.0;
  Predictor predictor = {};
  double r2_other = 0.0;
  PoissonMethod method = PoissonMethod::signorini;
  Alternative alternative = Alternative::two_sided;
};

// What is wrong with a design, or nothing; with `seeks_target`, a rate
// ratio of 1.
std::optional<std::string> poisson_regression_refusal(const PoissonRegressionDesign& design, bool seeks_target);

struct PoissonQuantities {
  double slope;               // β1 = ln(rate ratio)
  double marginal_rate;       // μ̄
  double variance;            // V
  double null_variance;       // V0 at the marginal rate (Demidenko)
  double fixed_null_variance; // V(0) at the same β0 (Signorini)
};
PoissonQuantities poisson_quantities(const PoissonRegressionDesign& design);

// The power at N ≥ 1 by the design's method: Signorini's formula solved for
// the power, Φ((√(N(1 − R²))·|β1| − z·√V(0))/√V), one tail as his formula
// (z = z(α/2), or z(α) one-sided with β1 signed by the alternative);
// Demidenko's both tails (normal_test_power).
double poisson_regression_power(const PoissonRegressionDesign& design, std::int32_t n);

// The rate ratio nearest to 1 on the side of the design's own that reaches
// `power` with N subjects: bisection on ln(ratio) up to ±ln(1e4), to 1e-10.
std::optional<double> detectable_rate_ratio(const PoissonRegressionDesign& design, std::int32_t n, double power);

}  // namespace quorvan

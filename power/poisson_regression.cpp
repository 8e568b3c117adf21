/*
 * Computes the power of the Wald test of a Poisson regression slope by the design's chosen method,
 * checks a design before use, and inverts the power into the smallest detectable rate ratio.
 * poisson_quantities turns a design into the slope and variances the formulas need.
 * poisson_regression_power scales N by 1 − R² and feeds them to Signorini's one-tail formula or
 * Demidenko's normal power. detectable_rate_ratio bisects that power over trial ratios; refusals
 * come first, since the quantities take logarithms of the rates.
 */
#include "power/poisson_regression.h"

#include <cmath>

#include "power/effect_bisection.h"
#include "power/normal_test.h"

namespace quorvan {

const char* poisson_method_name(PoissonMethod method) {
  switch (method) {
    case PoissonMethod::signorini:
      return "Signorini";
    case PoissonMethod::demidenko:
      return "Demidenko";
    case PoissonMethod::demidenko_corrected:
      break;
  }
  return "Demidenko with variance correction";
}

// Each check is written as !(condition) so a NaN fails it too; the first failing check's message
// is returned.
std::optional<std::string> poisson_regression_refusal(const PoissonRegressionDesign& design, bool seeks_target) {
  if (!(design.level > 0.0 && design.level < 1.0)) return "the level must lie strictly between 0 and 1";
  if (!(design.base_rate > 0.0) || !std::isfinite(design.base_rate)) return "the base rate must be positive";
  if (!(design.rate_ratio > 0.0) || !std::isfinite(design.rate_ratio)) return "the rate ratio must be positive";
  if (!(design.exposure > 0.0) || !std::isfinite(design.exposure)) return "the exposure must be positive";
  if (design.predictor.kind == PredictorKind::binary &&
      !(design.predictor.x_proportion > 0.0 && design.predictor.x_proportion < 1.0))
    return "the proportion with X = 1 must lie strictly between 0 and 1";
  if (!(design.r2_other >= 0.0 && design.r2_other < 1.0)) return "the R-squared of the other covariates must lie in [0, 1)";
  // A ratio of 1 makes β1 = 0; only a target search is refused, while a size range is still
  // accepted.
  if (seeks_target && design.rate_ratio == 1.0)
    return "a rate ratio of 1 is no effect: no sample size reaches a power above the level";
  return std::nullopt;
}

PoissonQuantities poisson_quantities(const PoissonRegressionDesign& design) {
  // Base rate 2 with ratio 1 gives β0 ≈ 0.693 and β1 = 0.
  const double beta0 = std::log(design.base_rate);
  const double beta1 = std::log(design.rate_ratio);
  const double t = design.exposure;
  const auto mean = [&](double eta) { return t * std::exp(eta); };
  // Var X is p(1 − p) for binary X and 1 for normal X.
  const double x_variance = design.predictor.kind == PredictorKind::binary
                                ? design.predictor.x_proportion * (1.0 - design.predictor.x_proportion)
                                : 1.0;
  const double marginal = predictor_mean([](double eta) { return std::exp(eta); }, beta0, beta1, design.predictor);
  // V0 comes from the marginal rate and exposure; V(0) reuses slope_variance with β1 set to 0 and
  // the same β0.
  return {beta1, marginal, slope_variance(mean, beta0, beta1, design.predictor),
          1.0 / (t * marginal * x_variance), slope_variance(mean, beta0, 0.0, design.predictor)};
}

double poisson_regression_power(const PoissonRegressionDesign& design, std::int32_t n) {
  const PoissonQuantities q = poisson_quantities(design);
  // N 100 with R² 0.2 gives an effective 80.
  const double effective_n = n * (1.0 - design.r2_other);
  if (design.method == PoissonMethod::signorini)
    return formula_power(design.level, design.alternative, std::sqrt(effective_n) * q.slope,
                         std::sqrt(q.fixed_null_variance), std::sqrt(q.variance));
  const double shift = std::sqrt(effective_n / q.variance) * q.slope;
  // The spread is 1 without the correction and √(V0/V) with it.
  const double spread =
      design.method == PoissonMethod::demidenko_corrected ? std::sqrt(q.null_variance / q.variance) : 1.0;
  return normal_test_power(design.level, design.alternative, shift, spread);
}

std::optional<double> detectable_rate_ratio(const PoissonRegressionDesign& design, std::int32_t n, double power) {
  // Greater, or two-sided with a ratio of at least 1, searches above 1; otherwise below.
  const bool upward = design.alternative == Alternative::greater ||
                      (design.alternative == Alternative::two_sided && design.rate_ratio >= 1.0);
  // A copy whose rate ratio each trial overwrites; every other field stays the design's.
  PoissonRegressionDesign trial = design;
  return detectable_ratio(
      [&](double ratio) {
        trial.rate_ratio = ratio;
        return poisson_regression_power(trial, n);
      },
      power, upward);
}

}  // namespace quorvan

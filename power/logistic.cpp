/*
 * Computes the power of a test of one predictor's slope in a logistic regression, and the odds
 * ratio detectable at a given sample size. logistic_quantities turns the event rate p0 and the
 * odds ratio into the slope, the marginal event rate and the slope's variances under the
 * alternative and under no effect. logistic_power deflates n by the other covariates' R-squared
 * and feeds these either to Hsieh's closed formulas or to a normal test. detectable_odds_ratio
 * searches odds ratios through logistic_power. logistic_refusal describes a design outside the
 * domain these formulas assume.
 */
#include "power/logistic.h"

#include <cmath>

#include "power/effect_bisection.h"
#include "power/normal_test.h"

namespace quorvan {

// demidenko_corrected, and any value outside the three cases, falls through to the last return.
const char* logistic_method_name(LogisticMethod method) {
  switch (method) {
    case LogisticMethod::hsieh:
      return "Hsieh, Bloch and Larsen";
    case LogisticMethod::demidenko:
      return "Demidenko";
    case LogisticMethod::demidenko_corrected:
      break;
  }
  return "Demidenko with variance correction";
}

namespace {

// Finite only for 0 < p < 1, which logistic_refusal requires of p0.
double logit(double p) { return std::log(p / (1.0 - p)); }
double expit(double eta) { return 1.0 / (1.0 + std::exp(-eta)); }
// The Bernoulli variance p(1 − p) at linear predictor eta; it is largest, 0.25, at eta = 0.
double bernoulli_weight(double eta) {
  const double p = expit(eta);
  return p * (1.0 - p);
}
// A normal X is taken as standardized, so its variance is 1.
double predictor_variance(const Predictor& predictor) {
  return predictor.kind == PredictorKind::binary ? predictor.x_proportion * (1.0 - predictor.x_proportion) : 1.0;
}

}  // namespace

// For example p0 = 0.2 and p1 = 0.5 give logits −ln 4 and 0, so the ratio is 4.
double odds_ratio_of(double p0, double p1) { return std::exp(logit(p1) - logit(p0)); }

// Returns the first check that fails; the negated comparisons also reject NaN. An odds ratio of 1
// is refused only when a target is sought.
std::optional<std::string> logistic_refusal(const LogisticDesign& design, bool seeks_target) {
  if (!(design.level > 0.0 && design.level < 1.0)) return "the level must lie strictly between 0 and 1";
  if (!(design.p0 > 0.0 && design.p0 < 1.0)) return "the event rate p0 must lie strictly between 0 and 1";
  if (!(design.odds_ratio > 0.0) || !std::isfinite(design.odds_ratio)) return "the odds ratio must be positive";
  if (design.predictor.kind == PredictorKind::binary &&
      !(design.predictor.x_proportion > 0.0 && design.predictor.x_proportion < 1.0))
    return "the proportion with X = 1 must lie strictly between 0 and 1";
  if (!(design.r2_other >= 0.0 && design.r2_other < 1.0)) return "the R-squared of the other covariates must lie in [0, 1)";
  if (seeks_target && design.odds_ratio == 1.0)
    return "an odds ratio of 1 is no effect: no sample size reaches a power above the level";
  return std::nullopt;
}

LogisticQuantities logistic_quantities(const LogisticDesign& design) {
  const double beta0 = logit(design.p0);
  const double beta1 = std::log(design.odds_ratio);
  const double marginal = predictor_mean(expit, beta0, beta1, design.predictor);
  // The last value is the variance with no effect: with p̄ = 0.2 and a binary X at b = 0.5,
  // 1/(0.16·0.25) = 25.
  return {beta1, marginal, slope_variance(bernoulli_weight, beta0, beta1, design.predictor),
          1.0 / (marginal * (1.0 - marginal) * predictor_variance(design.predictor))};
}

namespace {

// Hsieh's formulas solved for the power (formula_power): normal X,
// √N·β1·√(p0q0) = z + z(β); binary X, √(N(1 − B))·(p1 − p0) =
// z·√(p̄q̄/B) + z(β)·√(p0q0 + p1q1(1 − B)/B).
double hsieh_power(const LogisticDesign& design, const LogisticQuantities& q, double effective_n) {
  const double p0 = design.p0;
  if (design.predictor.kind == PredictorKind::normal)
    return formula_power(design.level, design.alternative, std::sqrt(effective_n * p0 * (1.0 - p0)) * q.slope, 1.0,
                         1.0);
  const double b = design.predictor.x_proportion;
  const double p1 = expit(logit(p0) + q.slope);
  const double pbar = q.marginal_rate;
  return formula_power(design.level, design.alternative, std::sqrt(effective_n * (1.0 - b)) * (p1 - p0),
                       std::sqrt(pbar * (1.0 - pbar) / b), std::sqrt(p0 * (1.0 - p0) + p1 * (1.0 - p1) * (1.0 - b) / b));
}

}  // namespace

double logistic_power(const LogisticDesign& design, std::int32_t n) {
  const LogisticQuantities q = logistic_quantities(design);
  // For example, n = 100 with R-squared 0.2 counts as 80.
  const double effective_n = n * (1.0 - design.r2_other);
  if (design.method == LogisticMethod::hsieh) return hsieh_power(design, q, effective_n);
  const double shift = std::sqrt(effective_n / q.variance) * q.slope;
  const double spread =
      design.method == LogisticMethod::demidenko_corrected ? std::sqrt(q.null_variance / q.variance) : 1.0;
  return normal_test_power(design.level, design.alternative, shift, spread);
}

std::optional<double> detectable_odds_ratio(const LogisticDesign& design, std::int32_t n, double power) {
  // A two-sided search runs toward the side of the design's own odds ratio: upward when it is at
  // least 1.
  const bool upward = design.alternative == Alternative::greater ||
                      (design.alternative == Alternative::two_sided && design.odds_ratio >= 1.0);
  // The lambda edits this copy, so the caller's design is left unchanged.
  LogisticDesign trial = design;
  return detectable_ratio(
      [&](double ratio) {
        trial.odds_ratio = ratio;
        return logistic_power(trial, n);
      },
      power, upward);
}

}  // namespace quorvan

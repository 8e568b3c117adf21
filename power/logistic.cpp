#include "power/logistic.h"

#include <cmath>

#include "distributions/normal.h"
#include "power/effect_bisection.h"
#include "power/normal_test.h"

namespace quorvan {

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

double logit(double p) { return std::log(p / (1.0 - p)); }
double expit(double eta) { return 1.0 / (1.0 + std::exp(-eta)); }
double bernoulli_weight(double eta) {
  const double p = expit(eta);
  return p * (1.0 - p);
}
double predictor_variance(const Predictor& predictor) {
  return predictor.kind == PredictorKind::binary ? predictor.x_proportion * (1.0 - predictor.x_proportion) : 1.0;
}

}  // namespace

double odds_ratio_of(double p0, double p1) { return std::exp(logit(p1) - logit(p0)); }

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
  return {beta1, marginal, slope_variance(bernoulli_weight, beta0, beta1, design.predictor),
          1.0 / (marginal * (1.0 - marginal) * predictor_variance(design.predictor))};
}

namespace {

// Hsieh's formula solved for the power: Φ((s·Δ·√N − z·a)/b), with the signed
// effect Δ, a and b the two square roots of his formula (a = b = 1/√(p0(1 − p0))
// scaled into Δ for normal X).
double hsieh_power(const LogisticDesign& design, const LogisticQuantities& q, double effective_n) {
  const bool two_sided = design.alternative == Alternative::two_sided;
  const double z = standard_normal_upper_point(two_sided ? design.level / 2 : design.level);
  const double side = design.alternative == Alternative::less ? -1.0 : 1.0;
  if (design.predictor.kind == PredictorKind::normal) {
    const double delta = std::sqrt(effective_n * design.p0 * (1.0 - design.p0)) * q.slope;
    return standard_normal_cdf((two_sided ? std::fabs(delta) : side * delta) - z);
  }
  const double b = design.predictor.x_proportion;
  const double p0 = design.p0;
  const double p1 = expit(logit(p0) + q.slope);
  const double delta = std::sqrt(effective_n * (1.0 - b)) * (p1 - p0);
  const double null_root = std::sqrt(q.marginal_rate * (1.0 - q.marginal_rate) / b);
  const double alternative_root = std::sqrt(p0 * (1.0 - p0) + p1 * (1.0 - p1) * (1.0 - b) / b);
  return standard_normal_cdf(((two_sided ? std::fabs(delta) : side * delta) - z * null_root) / alternative_root);
}

}  // namespace

double logistic_power(const LogisticDesign& design, std::int32_t n) {
  const LogisticQuantities q = logistic_quantities(design);
  const double effective_n = n * (1.0 - design.r2_other);
  if (design.method == LogisticMethod::hsieh) return hsieh_power(design, q, effective_n);
  const double shift = std::sqrt(effective_n / q.variance) * q.slope;
  const double spread =
      design.method == LogisticMethod::demidenko_corrected ? std::sqrt(q.null_variance / q.variance) : 1.0;
  return normal_test_power(design.level, design.alternative, shift, spread);
}

std::optional<double> detectable_odds_ratio(const LogisticDesign& design, std::int32_t n, double power) {
  const bool upward = design.alternative == Alternative::greater ||
                      (design.alternative == Alternative::two_sided && design.odds_ratio >= 1.0);
  LogisticDesign trial = design;
  const auto reaches = [&](double log_odds_ratio) {
    trial.odds_ratio = std::exp(log_odds_ratio);
    return logistic_power(trial, n) >= power;
  };
  const double end = std::log(1e4);
  const std::optional<double> found = bisect_to_power(reaches, 0.0, upward ? end : -end, 1e-10);
  if (!found) return std::nullopt;
  return std::exp(*found);
}

}  // namespace quorvan

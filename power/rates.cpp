/*
 * Computes the power, and the detectable rate ratio, for comparing two Poisson or
 * negative-binomial rates. rates_variances gives the null and alternative variances. rates_power
 * first swaps the design's ratio for the one the whole group sizes actually give, then passes
 * √N0·ln RR and the two standard deviations to formula_power. detectable_rates_ratio varies the
 * rate ratio on a copy of the design and calls rates_power at each trial.
 */
#include "power/rates.h"

#include <cmath>
#include <limits>

#include "power/effect_bisection.h"
#include "power/normal_test.h"
#include "power/second_group.h"

namespace quorvan {

std::string rates_method_name(const RatesDesign& design) {
  // The method number is the enum's own value, 1, 2 or 3.
  return "Zhu and Lakkis, method " + std::to_string(static_cast<int>(design.null_variance));
}

std::optional<std::string> rates_refusal(const RatesDesign& design, bool seeks_target) {
  if (!(design.level > 0.0 && design.level < 1.0)) return "the level must lie strictly between 0 and 1";
  if (!(design.base_rate > 0.0) || !std::isfinite(design.base_rate)) return "the base rate must be positive";
  if (!(design.rate_ratio > 0.0) || !std::isfinite(design.rate_ratio)) return "the rate ratio must be positive";
  if (!(design.exposure > 0.0) || !std::isfinite(design.exposure)) return "the exposure must be positive";
  if (!(design.dispersion >= 0.0) || !std::isfinite(design.dispersion)) return "the dispersion must be 0 or more";
  if (!(design.ratio > 0.0) || !std::isfinite(design.ratio)) return "the ratio of the group sizes must be positive";
  if (seeks_target && design.rate_ratio == 1.0)
    return "a rate ratio of 1 is no effect: no sample size reaches a power above the level";
  return std::nullopt;
}

RatesVariances rates_variances(const RatesDesign& design) {
  const double r = design.ratio, t = design.exposure, mu0 = design.base_rate;
  const double mu1 = design.rate_ratio * mu0;
  // The dispersion term is shared by every variance below; e.g. k = 0.5 and r = 2 add (1 +
  // 2)·0.5/2 = 0.75.
  const double overdispersion = (1.0 + r) * design.dispersion / r;
  const double alternative = (1.0 / mu0 + 1.0 / (r * mu1)) / t + overdispersion;
  // Example: μ0 = 1, RR = 2, r = 1, t = 1, k = 0 gives V1 = 1 + 1/2 = 1.5, control V0 = 2 and
  // pooled V0 = 4/3 ≈ 1.33.
  switch (design.null_variance) {
    case NullVariance::estimated:
      return {alternative, alternative};
    case NullVariance::control:
      return {(1.0 + 1.0 / r) / (mu0 * t) + overdispersion, alternative};
    case NullVariance::pooled:
      break;
  }
  return {(1.0 + r) * (1.0 + r) / (r * (mu0 + r * mu1) * t) + overdispersion, alternative};
}

double rates_power(const RatesDesign& design, std::int32_t first_size) {
  // The ratio actually used is N1/N0 after N1 is rounded up; e.g. r = 1.5 with N0 = 3 gives N1 = 5
  // and a ratio of 5/3 ≈ 1.667.
  const std::optional<double> ratio = whole_group_ratio(design.ratio, first_size);
  if (!ratio) return std::numeric_limits<double>::quiet_NaN();
  RatesDesign whole = design;
  whole.ratio = *ratio;
  const RatesVariances v = rates_variances(whole);
  // ln RR keeps its sign, so RR < 1 gives a negative shift, which the alternative then judges.
  return formula_power(design.level, design.alternative, std::sqrt(static_cast<double>(first_size)) *
                                                             std::log(design.rate_ratio),
                       std::sqrt(v.null_variance), std::sqrt(v.alternative_variance));
}

std::optional<double> detectable_rates_ratio(const RatesDesign& design, std::int32_t first_size, double power) {
  // A two-sided design searches on the side of its own RR, RR = 1 counting as upward.
  const bool upward = design.alternative == Alternative::greater ||
                      (design.alternative == Alternative::two_sided && design.rate_ratio >= 1.0);
  RatesDesign trial = design;
  return detectable_ratio(
      [&](double ratio) {
        trial.rate_ratio = ratio;
        return rates_power(trial, first_size);
      },
      power, upward);
}

}  // namespace quorvan

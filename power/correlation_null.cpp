/*
 * Tests ρ = ρ0 with critical values taken from R's exact distribution under ρ0, then takes the
 * power as R's exact tail mass beyond them under ρ. The detectable-correlation search moves to
 * Fisher's z, so the bisection runs on an unbounded scale, and maps its result back with tanh.
 */
#include "power/correlation_null.h"

#include <cmath>

#include "distributions/correlation_tails.h"
#include "power/effect_bisection.h"

namespace quorvan {

std::optional<std::string> correlation_null_refusal(const CorrelationNullDesign& design) {
  if (!(design.level > 0.0 && design.level < 1.0)) return "the level must lie strictly between 0 and 1";
  if (!(std::fabs(design.rho0) < 1.0)) return "the null correlation rho0 must lie strictly between -1 and 1";
  if (!(std::fabs(design.rho) < 1.0)) return "the correlation must lie strictly between -1 and 1";
  return std::nullopt;
}

CorrelationCriticalValues correlation_null_critical_values(const CorrelationNullDesign& design, std::int32_t pairs) {
  const double alpha = design.level;
  switch (design.alternative) {
    case Alternative::greater:
      return {-1.0, correlation_upper_point(pairs, alpha, design.rho0)};
    case Alternative::less:
      // For `less`, the lower critical value is the point exceeded with probability 1 − α, which
      // leaves α below it; the upper side is shut at 1.
      return {correlation_upper_point(pairs, 1 - alpha, design.rho0), 1.0};
    case Alternative::two_sided:
      break;
  }
  return {correlation_upper_point(pairs, 1 - alpha / 2, design.rho0),
          correlation_upper_point(pairs, alpha / 2, design.rho0)};
}

double correlation_null_power(const CorrelationNullDesign& design, std::int32_t pairs) {
  const CorrelationCriticalValues critical = correlation_null_critical_values(design, pairs);
  // R is continuous: P(R < lower) = 1 − P(R > lower).
  const double below = critical.lower > -1.0 ? 1.0 - correlation_exceedance(pairs, critical.lower, design.rho) : 0.0;
  const double above = critical.upper < 1.0 ? correlation_exceedance(pairs, critical.upper, design.rho) : 0.0;
  return below + above;
}

std::optional<double> detectable_correlation_against(const CorrelationNullDesign& design, std::int32_t pairs,
                                                     double power) {
  // For two-sided, the search goes towards the side where the design's ρ lies; a ρ equal to ρ0
  // searches downward.
  const bool upward = design.alternative == Alternative::greater ||
                      (design.alternative == Alternative::two_sided && design.rho > design.rho0);
  CorrelationNullDesign trial = design;
  const auto reaches = [&](double z) {
    trial.rho = std::tanh(z);
    return correlation_null_power(trial, pairs) >= power;
  };
  const std::optional<double> z =
      bisect_to_power(reaches, std::atanh(design.rho0), std::atanh(upward ? 1 - 1e-12 : -(1 - 1e-12)), 1e-10);
  if (!z) return std::nullopt;
  return std::tanh(*z);
}

}  // namespace quorvan

/*
 * Computes the power of the F test of group means adjusted for covariates. ancova_refusal screens
 * a design's fields first. ancova_test turns a design and N into the noncentral F, which
 * ancova_power evaluates only from ancova_least_subjects on. detectable_ancova_f searches f by
 * calling ancova_power on copies of the design.
 */
#include "power/ancova.h"

#include <cmath>

namespace quorvan {

std::optional<FieldRefusal> ancova_refusal(const AncovaDesign& d) {
  if (!(d.level > 0 && d.level < 1)) return FieldRefusal{"level", "expects a number strictly between 0 and 1"};
  if (d.groups < 2) return FieldRefusal{"groups", "expects a whole number from 2"};
  if (d.covariates < 0) return FieldRefusal{"covariates", "expects a whole number from 0"};
  if (!(d.f >= 0 && std::isfinite(d.f))) return FieldRefusal{"f", "expects a finite number of at least 0"};
  return std::nullopt;
}

// At this N, df2 = N − K − Q is 1, its least positive value; e.g. K = 3, Q = 2 gives 6.
std::int32_t ancova_least_subjects(const AncovaDesign& d) { return d.groups + d.covariates + 1; }

NoncentralFTest ancova_test(const AncovaDesign& d, std::int32_t subjects) {
  const double n = subjects;
  return {d.groups - 1.0, n - d.groups - d.covariates, d.f * d.f * n};
}

std::optional<double> ancova_power(const AncovaDesign& d, std::int32_t subjects) {
  if (subjects < ancova_least_subjects(d)) return std::nullopt;
  return noncentral_f_test_power(d.level, ancova_test(d, subjects));
}

std::optional<double> detectable_ancova_f(const AncovaDesign& d, std::int32_t subjects, double power,
                                          const StopRequested& stop) {
  if (subjects < ancova_least_subjects(d)) return std::nullopt;
  const double per_f2 = subjects;
  const auto power_at = [&](double f) {
    AncovaDesign at = d;
    at.f = f;
    // Dereferencing holds because subjects passed the same least-N check above, and changing f
    // does not change that bound.
    return *ancova_power(at, subjects);
  };
  return detectable_scale_effect(power_at, power, per_f2, normal_detectable_effect(d.level, power, per_f2), stop);
}

}  // namespace quorvan

/*
 * Computes the exact power of the two one-sided t tests of equivalence, then uses it for the
 * smallest balanced size reaching a target and for the true differences detected at a size.
 * tost_quantities turns a design and N into δ1, δ2, t and the limit R; equivalence_power
 * integrates over the chi density up to R, and both searches call it repeatedly. Only the refusal
 * routines check the domain.
 */
#include "power/equivalence.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "distributions/noncentral_t.h"
#include "distributions/owens_q.h"
#include "power/power_function_table.h"

namespace quorvan {

namespace {

// Φ through erfc, so a far lower tail keeps its relative accuracy instead of cancelling in 1 minus
// a value near 1.
double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::numbers::sqrt2); }

constexpr int RANGE_BISECTIONS = 200;       // ends sooner, at 1e-10 of the bounds' width
constexpr double RANGE_TOLERANCE = 1e-10;   // of θ2 − θ1

}  // namespace

EquivalenceDesign ratio_equivalence_design(double level, const MeansStudy& study, double lower_limit,
                                           double upper_limit, double true_ratio, double cv) {
  // A limit or ratio of 0 gives a logarithm of −∞ and a negative one gives NaN;
  // equivalence_refusal rejects both as not finite.
  return {level, study, std::log(lower_limit), std::log(upper_limit), std::log(true_ratio), log_scale_sd(cv)};
}

std::optional<DesignRefusal> equivalence_refusal(const EquivalenceDesign& design) {
  // Written as !(…) so that a NaN level also fails and is refused.
  if (!(design.level > 0 && design.level < 0.5)) {
    return DesignRefusal{"level", "the level of each one-sided test must lie between 0 and 0.5"};
  }
  if (!(design.sd > 0) || !std::isfinite(design.sd)) {
    return DesignRefusal{"sd", "the standard deviation must be a positive number"};
  }
  if (!std::isfinite(design.lower) || !std::isfinite(design.upper) || !(design.lower < design.upper)) {
    return DesignRefusal{"upper", "the upper bound must lie above the lower one"};
  }
  // Checked after lower < upper, so a reversed pair is reported on upper first.
  if (!(design.lower < 0 && design.upper > 0)) {
    return DesignRefusal{"lower", "the bounds must contain no difference (0, or a ratio of 1)"};
  }
  if (!std::isfinite(design.difference)) {
    return DesignRefusal{"difference", "the true difference must be a finite number"};
  }
  return study_refusal(design.study);
}

std::optional<DesignRefusal> equivalence_target_refusal(const EquivalenceDesign& design) {
  // Strict on both sides, so a difference equal to a bound is refused.
  if (design.difference > design.lower && design.difference < design.upper) return std::nullopt;
  return DesignRefusal{"difference",
                       "no sample size reaches the power: the true difference lies outside the bounds, "
                       "where the power falls to 0 (to the level on a bound) as N grows"};
}

std::optional<TostQuantities> tost_quantities(const EquivalenceDesign& design, std::int32_t n) {
  const std::optional<DifferenceEstimate> estimate = difference_estimate(design.study, n);
  if (!estimate) return std::nullopt;
  const double df = estimate->df;
  const double t = t_upper_point(design.level, df);
  const double se = design.sd * estimate->se_per_sd;
  const double delta1 = (design.difference - design.lower) / se;
  const double delta2 = (design.difference - design.upper) / se;
  // For example, bounds 0.4 apart with ν = 16, t ≈ 1.746 and SE = 0.1 give R = 0.4·4/(2·1.746·0.1)
  // ≈ 4.58, where the integral stops.
  const double r = (design.upper - design.lower) * std::sqrt(df) / (2 * t * se);
  return TostQuantities{df, t, se, delta1, delta2, r, estimate->total};
}

double equivalence_power(const EquivalenceDesign& design, std::int32_t n) {
  const std::optional<TostQuantities> q = tost_quantities(design, n);
  // No estimate at N means no degree of freedom.
  if (!q) return std::numeric_limits<double>::quiet_NaN();
  const double slope = q->critical_t / std::sqrt(q->df);
  // x is the chi variable with ν degrees of freedom, and slope·x is t times the estimated SE over
  // the true one.
  const double power = chi_weighted_integral(q->df, 0, q->r, [&](double x) {
    return normal_cdf(-slope * x - q->delta2) - normal_cdf(slope * x - q->delta1);
  });
  return power > 0 ? power : 0;  // rounding can leave a hair below 0 where the power is nil
}

std::optional<std::int32_t> equivalence_size(const EquivalenceDesign& design, double target,
                                             std::int32_t ceiling) {
  return balanced_size_reaching(design.study, target, ceiling,
                                [&](std::int32_t n) { return equivalence_power(design, n); });
}

std::optional<EquivalenceRange> equivalence_detectable_range(const EquivalenceDesign& design, std::int32_t n,
                                                             double target) {
  // Works on a copy, so only the true difference changes and the caller's design is untouched.
  const auto power_at = [&](double difference) {
    EquivalenceDesign shifted = design;
    shifted.difference = difference;
    return equivalence_power(shifted, n);
  };
  const double middle = (design.lower + design.upper) / 2;
  // Written as !(>=) so that a NaN power at the midpoint, from a size with no degree of freedom,
  // also gives empty.
  if (!(power_at(middle) >= target)) return std::nullopt;
  // Each half starts (θ2 − θ1)/2 wide, so 33 halvings bring it to 2⁻³⁴ ≈ 5.8e-11 of θ2 − θ1, under
  // this tolerance and well before RANGE_BISECTIONS.
  const double tolerance = RANGE_TOLERANCE * (design.upper - design.lower);
  // The power reaches the target at `inside` and falls short at `outside`
  // (on a bound it is at most α, below any target above the level).
  const auto edge = [&](double outside) {
    double inside = middle;
    for (int step = 0; step < RANGE_BISECTIONS && std::abs(outside - inside) > tolerance; ++step) {
      const double half = (inside + outside) / 2;
      (power_at(half) >= target ? inside : outside) = half;
    }
    // The last point whose power reached the target, so each edge's own power reaches it.
    return inside;
  };
  return EquivalenceRange{edge(design.lower), edge(design.upper)};
}

}  // namespace quorvan

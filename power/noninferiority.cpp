/*
 * Computes power, sample size and the smallest detectable effect for a one-sided test against the
 * edge of a margin. Means use a noncentral t tail; two proportions use a score statistic on the
 * difference, ratio or odds-ratio scale. Each design has a domain check, plus a second check used
 * only when a power target is sought, which refuses true effects on the null's side of the bound.
 * Proportions power goes through score_quantities, which picks a restricted-estimate solver by
 * scale. Size searches and the detectable-effect bisections call the power functions on a copy of
 * the design with one field changed.
 */
#include "power/noninferiority.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <boost/math/special_functions/erf.hpp>

#include "distributions/boost_policy.h"
#include "distributions/noncentral_t.h"
#include "power/power_function_table.h"
#include "power/proportions_power.h"

namespace quorvan {

namespace {

constexpr int BISECTIONS = 200;           // ends sooner, at the tolerance
constexpr double MEANS_TOLERANCE = 1e-10;  // of sd
// Sixty halvings shrink a bracket of width at most 1 to below 2^-60, about 8.7e-19, finer than
// doubles can tell apart near 1.
constexpr int PROPORTION_BISECTIONS = 60;  // halvings of at most (0, 1)

// Written through erfc rather than 1 + erf, so the lower tail keeps its relative precision; z = 0
// gives 0.5·erfc(0) = 0.5.
double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::numbers::sqrt2); }

// The upper α point of the standard normal, to full double precision.
double normal_upper_point(double level) {
  // Inverts normal_cdf's form: erfc(x/√2) = 2α gives x = √2·erfc_inv(2α), so α = 0.025 gives about
  // 1.96.
  return std::numbers::sqrt2 * boost::math::erfc_inv(2 * level, DoublePolicy());
}

// Both ends are excluded, and NaN fails both comparisons, so it is refused too.
bool is_proportion(double p) { return p > 0 && p < 1; }

// +1 when the alternative is greater, −1 when less.
double side(Alternative alternative) { return alternative == Alternative::less ? -1 : 1; }

// The restricted estimates of p1 (reference) and p2 (new) under p2 − p1 = δ0,
// given the counts' shares p1, p2 of N1, N2: the root of the likelihood's
// cubic in the trigonometric form Farrington and Manning published.
std::pair<double, double> restricted_difference(double p1, double p2, double n1, double n2, double bound) {
  // The coefficients a, b, c, d of a cubic whose root is taken as p̃2, with theta = N1/N2; p̃1
  // then follows as p̃2 − δ0, so the restriction holds exactly.
  const double theta = n1 / n2;
  const double a = 1 + theta;
  const double b = -(1 + theta + p2 + theta * p1 + bound * (theta + 2));
  const double c = bound * bound + bound * (2 * p2 + theta + 1) + p2 + theta * p1;
  const double d = -p2 * bound * (1 + bound);
  const double v = b * b * b / (27 * a * a * a) - b * c / (6 * a * a) + d / (2 * a);
  // u takes v's sign, so v/u³ is never negative.
  const double u = std::copysign(std::sqrt(b * b / (9 * a * a) - c / (3 * a)), v);
  // The clamp keeps rounding from pushing acos outside [−1, 1], where it would give NaN; u = 0 is
  // special-cased to avoid dividing by zero.
  const double cosine = u == 0 ? 0 : std::fmax(-1.0, std::fmin(1.0, v / (u * u * u)));
  const double w = (std::numbers::pi + std::acos(cosine)) / 3;
  const double new_p = 2 * u * std::cos(w) - b / (3 * a);
  return {new_p - bound, new_p};
}

// The restricted estimates under p2/p1 = φ0: p̃1 the smaller root of
// φ0(N1 + N2)·p² − (φ0·N2 + x2 + N1 + φ0·x1)·p + x1 + x2, written without
// cancellation as 2C/(−B + √(B² − 4AC)).
std::pair<double, double> restricted_ratio(double p1, double p2, double n1, double n2, double bound) {
  // The shares times the group sizes act as the success counts x1, x2 of the quadratic.
  const double x1 = n1 * p1;
  const double x2 = n2 * p2;
  const double a = bound * (n1 + n2);
  const double b = -(bound * n2 + x2 + n1 + bound * x1);
  const double c = x1 + x2;
  // For a positive bound and positive shares, b is negative, so −b + √(b² − 4ac) adds two positive
  // terms and no digits cancel.
  const double reference = 2 * c / (-b + std::sqrt(b * b - 4 * a * c));
  return {reference, bound * reference};
}

// The restricted estimates under the odds ratio ψ0 with N1·p̃1 + N2·p̃2 = x1 + x2:
// p̃1 the positive root of N1(ψ0 − 1)·p² + (N2·ψ0 + N1 − m(ψ0 − 1))·p − m,
// in the form that does not cancel for the sign of B.
std::pair<double, double> restricted_odds_ratio(double p1, double p2, double n1, double n2, double bound) {
  // m is the total success count, which the restricted estimates must keep.
  const double m = n1 * p1 + n2 * p2;
  const double a = n1 * (bound - 1);
  const double b = n2 * bound + n1 - m * (bound - 1);
  const double root = std::sqrt(b * b + 4 * a * m);
  // The two forms are equal algebraically; each is picked so b and the root add with like signs.
  // At ψ0 = 1, a is 0 but b = N1 + N2 > 0, so the first form applies and gives m/(N1 + N2).
  const double reference = b >= 0 ? 2 * m / (b + root) : (-b + root) / (2 * a);
  // p̃2 is the proportion whose odds are ψ0 times those of p̃1.
  return {reference, bound * reference / (1 + reference * (bound - 1))};
}

}  // namespace

double margin_bound(double margin, Alternative alternative, bool superiority) {
  // Greater with non-inferiority gives false != false, hence −M; less with non-inferiority gives
  // +M; superiority flips each. M = 0.1, greater, non-inferiority gives −0.1.
  return (alternative == Alternative::less) != superiority ? margin : -margin;
}

std::optional<DesignRefusal> noninferiority_means_refusal(const NoninferiorityMeansDesign& design) {
  // The negated comparison also refuses NaN.
  if (!(design.level > 0 && design.level < 0.5)) {
    return DesignRefusal{"level", "the level of the one-sided test must lie between 0 and 0.5"};
  }
  if (design.alternative == Alternative::two_sided) {
    return DesignRefusal{"alternative", "the test is one-sided: greater (higher is better) or less"};
  }
  if (!(design.sd > 0) || !std::isfinite(design.sd)) {
    return DesignRefusal{"sd", "the standard deviation must be a positive number"};
  }
  if (!std::isfinite(design.bound)) return DesignRefusal{"margin", "the margin must be a finite number"};
  if (!std::isfinite(design.difference)) {
    return DesignRefusal{"difference", "the true difference must be a finite number"};
  }
  // The layout's own checks come last, after the scalar fields.
  return study_refusal(design.study);
}

std::optional<DesignRefusal> noninferiority_means_target_refusal(const NoninferiorityMeansDesign& design) {
  // The product must be strictly positive, so a true difference equal to the bound is refused.
  // Greater with δ0 = −0.5: Δ = 0 gives 0.5 and passes, Δ = −0.5 gives 0 and is refused.
  if (side(design.alternative) * (design.difference - design.bound) > 0) return std::nullopt;
  return DesignRefusal{"difference",
                       "no sample size reaches the power: the true difference lies on the null hypothesis's side "
                       "of the margin, where the power stays at most the level"};
}

double noninferiority_means_power(const NoninferiorityMeansDesign& design, std::int32_t n) {
  const std::optional<DifferenceEstimate> estimate = difference_estimate(design.study, n);
  // An empty estimate means the layout gives no degrees of freedom at this N.
  if (!estimate) return std::numeric_limits<double>::quiet_NaN();
  const double t = t_upper_point(design.level, estimate->df);
  // The standard error is sd·se_per_sd; Δ − δ0 = 1, sd = 2 and se_per_sd = 0.25 give SE 0.5 and
  // noncentrality 2.
  const double noncentrality = (design.difference - design.bound) / (design.sd * estimate->se_per_sd);
  return design.alternative == Alternative::less ? noncentral_t_lower(-t, estimate->df, noncentrality)
                                                 : noncentral_t_upper(t, estimate->df, noncentrality);
}

std::optional<std::int32_t> noninferiority_means_size(const NoninferiorityMeansDesign& design, double target,
                                                      std::int32_t ceiling) {
  // The lambda holds the design fixed, so the search varies only N.
  return balanced_size_reaching(design.study, target, ceiling,
                                [&](std::int32_t n) { return noninferiority_means_power(design, n); });
}

double noninferiority_means_detectable(const NoninferiorityMeansDesign& design, std::int32_t n, double target) {
  const double direction = side(design.alternative);
  const auto power_at = [&](double distance) {
    NoninferiorityMeansDesign at = design;
    // Distances are measured from the bound toward the alternative, so the power rises with
    // distance.
    at.difference = design.bound + direction * distance;
    return noninferiority_means_power(at, n);
  };
  double inside = 0;           // the power falls short at this distance from the bound
  double outside = design.sd;  // then doubled until the power reaches the target
  // Doubling from one sd, e.g. with the target first reached at 4·sd: outside 1 fails, then 2
  // fails, then 4 succeeds, leaving the bracket [2, 4]. The negated test also keeps doubling on
  // NaN power, up to the 1e300 cap.
  while (!(power_at(outside) >= target) && outside < 1e300) {
    inside = outside;
    outside *= 2;
  }
  const double tolerance = MEANS_TOLERANCE * design.sd;
  // Stops once the bracket is within 1e-10·sd, or after BISECTIONS halvings.
  for (int step = 0; step < BISECTIONS && outside - inside > tolerance; ++step) {
    const double half = (inside + outside) / 2;
    (power_at(half) >= target ? outside : inside) = half;
  }
  // The outer end is the one the bisection moves only onto points whose power reaches the target.
  return design.bound + direction * outside;
}

std::optional<DesignRefusal> noninferiority_proportions_refusal(const NoninferiorityProportionsDesign& design) {
  if (!(design.level > 0 && design.level < 0.5)) {
    return DesignRefusal{"level", "the level of the one-sided test must lie between 0 and 0.5"};
  }
  if (design.alternative == Alternative::two_sided) {
    return DesignRefusal{"alternative", "the test is one-sided: greater (higher is better) or less"};
  }
  if (!is_proportion(design.p1)) return DesignRefusal{"p1", "the proportion must lie between 0 and 1"};
  if (!is_proportion(design.p2)) return DesignRefusal{"p2", "the proportion must lie between 0 and 1"};
  if (!(design.ratio > 0) || !std::isfinite(design.ratio)) {
    return DesignRefusal{"ratio", "the ratio of the group sizes must be a positive number"};
  }
  // Open at both ends: a difference of ±1 between proportions inside (0, 1) cannot occur.
  if (design.scale == ProportionsScale::difference && !(design.bound > -1 && design.bound < 1)) {
    return DesignRefusal{"margin", "a margin on the difference must lie between 0 and 1"};
  }
  // The ratio and the odds ratio share one rule: positive and finite.
  if (design.scale != ProportionsScale::difference && (!(design.bound > 0) || !std::isfinite(design.bound))) {
    return DesignRefusal{"margin", "a margin on a ratio must be a positive number"};
  }
  return std::nullopt;
}

namespace {

// The true effect on the design's scale.
double true_effect(const NoninferiorityProportionsDesign& design) {
  // The difference case leaves the switch and reaches the final return. Example odds ratio, p1 0.5
  // and p2 0.6: 0.6·0.5/(0.5·0.4) = 1.5.
  switch (design.scale) {
    case ProportionsScale::ratio:
      return design.p2 / design.p1;
    case ProportionsScale::odds_ratio:
      return design.p2 * (1 - design.p1) / (design.p1 * (1 - design.p2));
    case ProportionsScale::difference:
      break;
  }
  return design.p2 - design.p1;
}

}  // namespace

std::optional<DesignRefusal> noninferiority_proportions_target_refusal(
    const NoninferiorityProportionsDesign& design) {
  // The same strict test as for means, on the design's scale, so a ratio bound such as 0.9 is
  // compared with p2/p1 directly.
  if (side(design.alternative) * (true_effect(design) - design.bound) > 0) return std::nullopt;
  return DesignRefusal{"p2",
                       "no sample size reaches the power: the true effect lies on the null hypothesis's side "
                       "of the margin, where the power stays at most the level"};
}

std::optional<ScoreQuantities> score_quantities(const NoninferiorityProportionsDesign& design,
                                                std::int32_t first_size) {
  const std::optional<std::int32_t> second_size = second_group_size(design.ratio, first_size);
  // An empty N2 means the ratio gives no usable second group at this N1.
  if (!second_size || first_size < 1) return std::nullopt;
  const double n1 = first_size;
  const double n2 = *second_size;
  const double p1 = design.p1;
  const double p2 = design.p2;
  // v1 and v2 are the per-observation variances at the true proportions; they build the
  // alternative's sd, and the restricted estimates build the null's.
  const double v1 = p1 * (1 - p1);
  const double v2 = p2 * (1 - p2);
  switch (design.scale) {
    case ProportionsScale::difference: {
      const auto [r1, r2] = restricted_difference(p1, p2, n1, n2, design.bound);
      // The mean is E(p̂2 − p̂1) − δ0. The null sd uses p̃1, p̃2, while the last sd uses the true
      // p1, p2.
      return ScoreQuantities{r1, r2, p2 - p1 - design.bound, std::sqrt(r1 * (1 - r1) / n1 + r2 * (1 - r2) / n2),
                             std::sqrt(v1 / n1 + v2 / n2)};
    }
    case ProportionsScale::ratio: {
      const double phi = design.bound;
      const auto [r1, r2] = restricted_ratio(p1, p2, n1, n2, phi);
      // The mean is p2 − φ0·p1, which is zero exactly on the null's edge.
      return ScoreQuantities{r1, r2, p2 - phi * p1,
                             std::sqrt(r2 * (1 - r2) / n2 + phi * phi * r1 * (1 - r1) / n1),
                             std::sqrt(v2 / n2 + phi * phi * v1 / n1)};
    }
    case ProportionsScale::odds_ratio:
      break;
  }
  // The odds-ratio case leaves the switch and is handled here.
  const auto [r1, r2] = restricted_odds_ratio(p1, p2, n1, n2, design.bound);
  const double w1 = n1 * r1 * (1 - r1);
  const double w2 = n2 * r2 * (1 - r2);
  // w is the weight N2·v2/(N1·v1 + N2·v2) of the delta-method expansion, built from the restricted
  // estimates.
  const double w = w2 / (w1 + w2);
  // The mean is the expected x2 minus N2·p̃2. The null sd, √(1/(1/w1 + 1/w2)), equals √(w1·w2/(w1
  // + w2)).
  return ScoreQuantities{r1, r2, n2 * (p2 - r2), std::sqrt(1 / (1 / w1 + 1 / w2)),
                         std::sqrt((1 - w) * (1 - w) * n2 * v2 + w * w * n1 * v1)};
}

double noninferiority_proportions_power(const NoninferiorityProportionsDesign& design, std::int32_t first_size) {
  const std::optional<ScoreQuantities> q = score_quantities(design, first_size);
  if (!q) return std::numeric_limits<double>::quiet_NaN();
  const double z = normal_upper_point(design.level);
  // Multiplying by side flips the mean for less, so both alternatives use the upper tail.
  return normal_cdf((side(design.alternative) * q->mean - z * q->null_sd) / q->sd);
}

std::optional<std::int32_t> noninferiority_proportions_size(const NoninferiorityProportionsDesign& design,
                                                            double target, std::int32_t ceiling) {
  // The search starts at N1 = 1, the smallest size score_quantities accepts.
  return smallest_size_reaching(target, 1, ceiling,
                                [&](std::int32_t n) { return noninferiority_proportions_power(design, n); });
}

std::optional<double> noninferiority_detectable_p2(const NoninferiorityProportionsDesign& design,
                                                   std::int32_t first_size, double target) {
  // The p2 on the bound: the effect equal to δ0, φ0 or ψ0 at p1.
  double edge = design.p1 + design.bound;
  // On the ratio scale the edge is p1·φ0; on the odds-ratio scale it is p2 with odds ψ0·p1/(1 −
  // p1). Example p1 = 0.5 and ψ0 = 2 give 1/1.5 ≈ 0.667.
  if (design.scale == ProportionsScale::ratio) edge = design.p1 * design.bound;
  if (design.scale == ProportionsScale::odds_ratio) {
    edge = design.bound * design.p1 / (1 - design.p1 + design.bound * design.p1);
  }
  const double end = design.alternative == Alternative::less ? 0.0 : 1.0;
  // A difference margin can push p1 + δ0 outside [0, 1], so the edge is clamped.
  double from = std::fmax(0.0, std::fmin(1.0, edge));
  const auto power_at = [&](double p2) {
    NoninferiorityProportionsDesign at = design;
    at.p2 = p2;
    return noninferiority_proportions_power(at, first_size);
  };
  // The end itself is no proportion; a hair inside it stands for it.
  const double near_end = end == 1.0 ? 1 - 1e-12 : 1e-12;
  // If the end falls short, or gives NaN power, no p2 in range reaches the target.
  if (!(power_at(near_end) >= target)) return std::nullopt;
  double to = near_end;
  // from only moves onto points short of the target and to onto points reaching it.
  for (int step = 0; step < PROPORTION_BISECTIONS; ++step) {
    const double middle = (from + to) / 2;
    (power_at(middle) >= target ? to : from) = middle;
  }
  // Returns the end that reaches the target.
  return to;
}

}  // namespace quorvan

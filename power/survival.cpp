/*
 * Computes a two-group log-rank design from its hazard ratio, allocation and level: the effect per
 * event, then the events a power needs or the power at a number of events, and finally the
 * patients per group that yield those events. survival_design_problem is the only checker, and the
 * other functions assume a design it accepted; for example, survival_counts reads the accrual plan
 * whenever no event probability is given. Patients come either from one given event probability or
 * from event_probability under exponential accrual, follow-up and dropout.
 */
#include "power/survival.h"

#include <boost/math/special_functions/erf.hpp>
#include <cmath>
#include <numbers>

#include "distributions/boost_policy.h"

namespace quorvan {
namespace {

// Φ(x) computed through erfc, which keeps its relative digits far into the lower tail where 1 −
// Φ(−x) would round to 0.
double lower_tail(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }

// z with Φ̄(z) = p, 0 < p < 1.
double upper_point(double p) { return std::numbers::sqrt2 * boost::math::erfc_inv(2 * p, DoublePolicy()); }

// Both `greater` and `less` count as one-sided.
bool one_sided(const SurvivalDesign& design) { return design.alternative != Alternative::two_sided; }

// The level of the one side the effect is sought on.
double side_level(const SurvivalDesign& design) { return one_sided(design) ? design.level : design.level / 2; }

// A product within 1e-9 of a whole number taken as that number, then rounded up.
std::int64_t whole_above(double x) {
  const double nearest = std::round(x);
  // The tolerance grows with the size of the value: 100.0000000001 gives 100 rather than 101,
  // while 100.01 gives 101.
  return std::fabs(x - nearest) <= 1e-9 * std::max(1.0, nearest) ? static_cast<std::int64_t>(nearest)
                                                                  : static_cast<std::int64_t>(std::ceil(x));
}

}  // namespace

// Returns the first failing field in the order checked. A given event probability ends the checks,
// so any accrual plan set alongside it is neither checked nor used.
std::optional<SurvivalProblem> survival_design_problem(const SurvivalDesign& design, bool target) {
  if (!(design.hazard_ratio > 0 && std::isfinite(design.hazard_ratio)))
    return SurvivalProblem{"hazard_ratio", "the hazard ratio must be a positive number"};
  if (target && design.hazard_ratio == 1)
    return SurvivalProblem{"hazard_ratio", "a hazard ratio of 1 is no effect: no number of events reaches a power"};
  if (!(design.ratio > 0 && std::isfinite(design.ratio)))
    return SurvivalProblem{"ratio", "the allocation ratio must be a positive number"};
  if (!(design.level > 0 && design.level < 1)) return SurvivalProblem{"level", "the level must lie in (0, 1)"};
  // One-sided levels must be below 0.5, because the upper point would otherwise be zero or
  // negative.
  if (one_sided(design) && !(design.level < 0.5))
    return SurvivalProblem{"level", "a one-sided level must lie in (0, 0.5)"};
  if (design.event_probability) {
    if (!(*design.event_probability > 0 && *design.event_probability <= 1))
      return SurvivalProblem{"event_probability", "the event probability must lie in (0, 1]"};
    return std::nullopt;
  }
  if (!design.accrual) return SurvivalProblem{"event_probability", "give the event probability or the accrual plan"};
  const AccrualPlan& plan = *design.accrual;
  if (!(plan.control_hazard > 0 && std::isfinite(plan.control_hazard)))
    return SurvivalProblem{"hazard_control", "the control group's hazard (or median) must be a positive number"};
  if (!(plan.accrual_time >= 0 && std::isfinite(plan.accrual_time)))
    return SurvivalProblem{"accrual_time", "the accrual time must be a number of at least 0"};
  if (!(plan.follow_up >= 0 && std::isfinite(plan.follow_up)))
    return SurvivalProblem{"follow_up", "the follow-up must be a number of at least 0"};
  if (!(plan.dropout_hazard >= 0 && std::isfinite(plan.dropout_hazard)))
    return SurvivalProblem{"dropout", "the dropout hazard must be a number of at least 0"};
  if (!(plan.accrual_time + plan.follow_up > 0))
    return SurvivalProblem{"follow_up", "with no accrual time and no follow-up no event can be observed"};
  // Both groups' probabilities can underflow to 0 when hazard times time is tiny, and every
  // patient count divides by their weighted mean.
  if (!(event_probability(plan, plan.control_hazard) > 0 &&
        event_probability(plan, plan.control_hazard * design.hazard_ratio) > 0))
    return SurvivalProblem{"follow_up", "the accrual and follow-up are too short to observe any event"};
  return std::nullopt;
}

double survival_effect_per_event(const SurvivalDesign& design) {
  const double r = design.ratio;
  const double hr = design.hazard_ratio;
  // With HR = 0.7 and r = 1, Schoenfeld gives −ln 0.7/2 ≈ 0.1783 and Freedman gives 0.3/1.7 ≈
  // 0.1765.
  const double effect = design.method == SurvivalMethod::schoenfeld ? -std::log(hr) * std::sqrt(r) / (1 + r)
                                                                    : (1 - hr) * std::sqrt(r) / (1 + r * hr);
  return design.alternative == Alternative::greater ? -effect : effect;
}

double survival_events(const SurvivalDesign& design, double power) {
  double effect = survival_effect_per_event(design);
  // A two-sided test uses |e|; a one-sided e ≤ 0 (HR = 1, or HR on the other side) yields +∞ on
  // the next line.
  if (!one_sided(design)) effect = std::fabs(effect);
  if (!(effect > 0)) return INFINITY;
  // Two-sided α = 0.05 and power 0.8 give 1.960 + 0.842 = 2.802; 2.802²/0.1783² ≈ 247 events.
  const double sum = upper_point(side_level(design)) + upper_point(1 - power);
  return sum * sum / (effect * effect);
}

double survival_power(const SurvivalDesign& design, double events) {
  const double effect = survival_effect_per_event(design);
  const double z = upper_point(side_level(design));
  const double shift = effect * std::sqrt(events);
  if (one_sided(design)) return lower_tail(shift - z);
  // The second term is the chance of rejecting on the side opposite the effect.
  return lower_tail(std::fabs(shift) - z) + lower_tail(-std::fabs(shift) - z);
}

double event_probability(const AccrualPlan& plan, double hazard) {
  const double total = hazard + plan.dropout_hazard;
  const double share = hazard / total;
  const double after_follow_up = std::exp(-total * plan.follow_up);
  // With no accrual every patient is followed for F, so P = share·(1 − e^(−(λ+η)F)).
  if (plan.accrual_time == 0) return -share * std::expm1(-total * plan.follow_up);
  // The chance of being event-free and in the study at the end, averaged over uniform entry.
  const double at_risk_at_end =
      after_follow_up * -std::expm1(-total * plan.accrual_time) / (total * plan.accrual_time);
  return share * (1 - at_risk_at_end);
}

// Events are rounded up first, and patients follow from the rounded count. For D = 246.8 with P1 =
// P2 = 1 and r = 1, this gives 247 events and N = 247, so n1 = ⌈123.5⌉ = 124 and n2 = 124.
SurvivalCounts survival_counts(const SurvivalDesign& design, double events) {
  SurvivalCounts counts{};
  counts.events = whole_above(events);
  if (design.event_probability) {
    counts.control_probability = counts.treated_probability = *design.event_probability;
  } else {
    counts.control_probability = event_probability(*design.accrual, design.accrual->control_hazard);
    counts.treated_probability =
        event_probability(*design.accrual, design.accrual->control_hazard * design.hazard_ratio);
  }
  const double r = design.ratio;
  const double mean_probability = (counts.control_probability + r * counts.treated_probability) / (1 + r);
  const double patients = static_cast<double>(counts.events) / mean_probability;
  counts.control_patients = whole_above(patients / (1 + r));
  // n2 comes from the rounded n1, not from N·q2, so the groups keep the ratio r.
  counts.treated_patients = whole_above(r * static_cast<double>(counts.control_patients));
  counts.control_events = static_cast<double>(counts.control_patients) * counts.control_probability;
  counts.treated_events = static_cast<double>(counts.treated_patients) * counts.treated_probability;
  return counts;
}

std::string survival_method(const SurvivalDesign& design) {
  std::string method = design.method == SurvivalMethod::schoenfeld ? "Schoenfeld" : "Freedman";
  return method + (design.event_probability ? "; patients by the event probability" : "; patients by Lachin-Foulkes");
}

}  // namespace quorvan

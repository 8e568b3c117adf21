// The log-rank test of two groups with proportional hazards: the number of
// events it needs (Schoenfeld's or Freedman's formula), its power at a
// number of events, and the patients that yield those events, from a given
// probability of an event or from accrual, follow-up and dropout with
// exponential survival (Lachin and Foulkes).
//
// Conventions: group 1 is the control, group 2 the treated group with
// r = n2/n1 patients per control patient; the hazard ratio is
// HR = λ2/λ1. The alternative `less` is HR < 1 (the treatment lowers the
// hazard), `greater` HR > 1; a two-sided test rejects on either side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "power/plan.h"

namespace quorvan {

enum class SurvivalMethod { schoenfeld, freedman };

// Accrual uniform over [0, accrual_time], then follow-up until
// accrual_time + follow_up; exponential event times with the control hazard
// (the treated group's is HR times it) and exponential dropout with the same
// hazard in both groups; the time unit is the user's.
struct AccrualPlan {
  double control_hazard;  // λ1 > 0 (ln 2 over the control group's median survival)
  double accrual_time;    // R ≥ 0
  double follow_up;       // F ≥ 0, R + F > 0
  double dropout_hazard;  // η ≥ 0
};

// Domain (survival_design_problem): HR > 0 and finite; r > 0; 0 < α < 1
// (α < 1/2 one-sided); either 0 < event_probability ≤ 1 or an accrual plan
// as above.
struct SurvivalDesign {
  double hazard_ratio = 0.7;
  double ratio = 1;
  double level = 0.05;
  Alternative alternative = Alternative::two_sided;
  SurvivalMethod method = SurvivalMethod::schoenfeld;
  std::optional<double> event_probability;  // the same in both groups
  std::optional<AccrualPlan> accrual;       // used when no probability is given
};

// What is wrong with a design ("hazard_ratio", "ratio", "level",
// "event_probability", "hazard_control", "accrual_time", "follow_up",
// "dropout"); with `target` set, also a hazard ratio of 1 (no number of
// events reaches a power above the level). Empty for a usable design.
struct SurvivalProblem {
  std::string field;
  std::string message;
};
std::optional<SurvivalProblem> survival_design_problem(const SurvivalDesign& design, bool target);

// The standardized effect per event, e with the test statistic ≈ N(e·√D, 1)
// on the side of the alternative:
//  Schoenfeld (1981): e = −ln(HR)·√r/(1 + r);
//  Freedman (1982):   e = (1 − HR)·√r/(1 + r·HR);
// signed so that e > 0 when HR < 1 (for `greater`, −e is used).
double survival_effect_per_event(const SurvivalDesign& design);

// The events needed for `power` (α' = α one-sided, α/2 two-sided):
// D = (z(1 − α') + z(power))²/e², unrounded. Requires HR ≠ 1 and, one-sided,
// HR on the side of the alternative (+∞ otherwise).
double survival_events(const SurvivalDesign& design, double power);

// The power at D events: Φ(e·√D − z(1 − α)) on the side of a one-sided
// alternative; two-sided Φ(|e|·√D − z(1 − α/2)) + Φ(−|e|·√D − z(1 − α/2)).
double survival_power(const SurvivalDesign& design, double events);

// The probability that a patient's event is observed, for hazard λ, under an
// accrual plan (Lachin and Foulkes, 1986, uniform accrual):
// P = λ/(λ + η)·(1 − (e^(−(λ+η)F) − e^(−(λ+η)(R+F)))/((λ + η)·R)), and at R = 0
// P = λ/(λ + η)·(1 − e^(−(λ+η)F)). Computed with expm1 so that short
// periods keep their digits.
double event_probability(const AccrualPlan& plan, double hazard);

// The patients and events of a design at D events in all: the patients
// N = ⌈D⌉/(q1·P1 + q2·P2), q1 = 1/(1 + r), q2 = r/(1 + r), P_i each group's
// event probability (given, or from the accrual plan with λ1 and HR·λ1);
// n1 = ⌈N·q1⌉, n2 = ⌈r·n1⌉ (a product within 1e-9 of a whole number taken as
// it); the expected events of each group n_i·P_i.
struct SurvivalCounts {
  std::int64_t events;            // ⌈D⌉
  double control_events;          // n1·P1
  double treated_events;          // n2·P2
  double control_probability;     // P1
  double treated_probability;     // P2
  std::int64_t control_patients;  // n1
  std::int64_t treated_patients;  // n2
};
SurvivalCounts survival_counts(const SurvivalDesign& design, double events);

// "Schoenfeld" or "Freedman", with the patients' method:
// "; patients by the event probability" or "; patients by Lachin-Foulkes".
std::string survival_method(const SurvivalDesign& design);

}  // namespace quorvan

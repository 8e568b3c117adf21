// The log-rank test's events, power and patients: the published event count,
// the power and the events as inverses of each other, Freedman's formula in
// its equal-groups form, the event probability against direct integration
// over the entry times, the rounding of patients, and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "power/survival.h"

namespace quorvan {
namespace {

SurvivalDesign one_sided(double hazard_ratio, SurvivalMethod method) {
  SurvivalDesign design;
  design.hazard_ratio = hazard_ratio;
  design.level = 0.025;
  design.alternative = Alternative::less;
  design.method = method;
  design.event_probability = 1;
  return design;
}

TEST(Survival, PublishedEventCounts) {
  // Hazard ratio 0.7, one-sided 0.025, power 0.9: 331 events by Schoenfeld's formula.
  EXPECT_EQ(std::ceil(survival_events(one_sided(0.7, SurvivalMethod::schoenfeld), 0.9)), 331);
  // Freedman's equal-groups form (z(1 − α) + z(P))²·(1 + HR)²/(1 − HR)², by hand: 337.41.
  const double z = 1.959963984540054 + 1.2815515655446004;
  EXPECT_NEAR(survival_events(one_sided(0.7, SurvivalMethod::freedman), 0.9), z * z * 1.7 * 1.7 / 0.09, 1e-9);
}

// The events reach the power and one event fewer does not, for both
// methods, every alternative, uneven groups and effects on either side.
TEST(Survival, EventsAndPowerAreInverse) {
  for (const SurvivalMethod method : {SurvivalMethod::schoenfeld, SurvivalMethod::freedman}) {
    for (const auto& [alternative, hazard_ratio] : {std::pair{Alternative::less, 0.6}, {Alternative::greater, 1.4},
                                                    {Alternative::two_sided, 0.8}, {Alternative::two_sided, 1.25}}) {
      for (const double ratio : {1.0, 0.5, 3.0}) {
        SurvivalDesign design = one_sided(hazard_ratio, method);
        design.alternative = alternative;
        design.ratio = ratio;
        const double events = survival_events(design, 0.85);
        EXPECT_NEAR(survival_power(design, events), 0.85, alternative == Alternative::two_sided ? 1e-6 : 1e-12);
        EXPECT_LT(survival_power(design, std::ceil(events) - 1), 0.85);
        EXPECT_GE(survival_power(design, std::ceil(events)), 0.85);
      }
    }
  }
  // An effect against a one-sided alternative has no number of events.
  EXPECT_EQ(survival_events(one_sided(1.3, SurvivalMethod::schoenfeld), 0.9), INFINITY);
}

// P = ∫ over entry times u uniform on [0, R] of λ/(λ + η)·(1 − e^(−(λ+η)(R + F − u))) du/R,
// by Simpson's rule with 2000 panels.
double integrated_event_probability(const AccrualPlan& plan, double hazard) {
  const double total = hazard + plan.dropout_hazard;
  const auto observed = [&](double u) {
    return hazard / total * (1 - std::exp(-total * (plan.accrual_time + plan.follow_up - u)));
  };
  const int panels = 2000;
  const double h = plan.accrual_time / panels;
  double sum = observed(0) + observed(plan.accrual_time);
  for (int i = 1; i < panels; ++i) sum += (i % 2 ? 4 : 2) * observed(i * h);
  return sum * h / 3 / plan.accrual_time;
}

TEST(Survival, EventProbabilityIsTheAverageOverEntryTimes) {
  const AccrualPlan plans[] = {{0.05, 12, 24, 0}, {std::log(2) / 6, 18, 6, 0.01}, {1.2, 0.5, 0, 0.3}, {1e-4, 1, 1, 0}};
  for (const AccrualPlan& plan : plans) {
    for (const double hazard : {plan.control_hazard, 0.7 * plan.control_hazard}) {
      EXPECT_NEAR(event_probability(plan, hazard), integrated_event_probability(plan, hazard), 1e-12)
          << plan.control_hazard << " " << plan.accrual_time;
    }
  }
  // No accrual period: everyone followed for F; the limit is continuous
  // (an accrual of 1e-13 adds some 1.5e-15 of mean follow-up's events).
  const AccrualPlan at_once{0.1, 0, 10, 0.02};
  EXPECT_NEAR(event_probability(at_once, 0.1), 0.1 / 0.12 * (1 - std::exp(-1.2)), 1e-15);
  EXPECT_NEAR(event_probability({0.1, 1e-13, 10, 0.02}, 0.1), event_probability(at_once, 0.1), 1e-12);
}

TEST(Survival, PatientsAreRoundedUpPerGroup) {
  struct Case {
    double ratio;
    std::int64_t control, treated;
  };
  // 331 events with a probability of one half: 662 patients.
  for (const Case& c : {Case{1, 331, 331}, Case{2, 221, 442}, Case{1.5, 265, 398}}) {
    SurvivalDesign design = one_sided(0.7, SurvivalMethod::schoenfeld);
    design.event_probability = 0.5;
    design.ratio = c.ratio;
    const SurvivalCounts counts = survival_counts(design, 330.4);
    EXPECT_EQ(counts.events, 331);
    EXPECT_EQ(counts.control_patients, c.control) << c.ratio;
    EXPECT_EQ(counts.treated_patients, c.treated) << c.ratio;
    EXPECT_DOUBLE_EQ(counts.control_events, 0.5 * c.control);
  }
  // With an accrual plan each group has its own probability; the events
  // expected in both groups cover the events needed, exceeding them by no
  // more than rounding n1 up (under one patient) and n2 = ⌈r·n1⌉ (under 1 + r) adds.
  SurvivalDesign design = one_sided(0.7, SurvivalMethod::schoenfeld);
  design.event_probability.reset();
  design.accrual = AccrualPlan{std::log(2) / 12, 24, 12, 0.005};
  const SurvivalCounts counts = survival_counts(design, 331);
  EXPECT_LT(counts.treated_probability, counts.control_probability);
  EXPECT_GE(counts.control_events + counts.treated_events, 331);
  EXPECT_LT(counts.control_events + counts.treated_events,
            331 + counts.control_probability + 2 * counts.treated_probability);
}

TEST(Survival, RefusesUnusableDesigns) {
  struct Case {
    std::function<void(SurvivalDesign&)> change;
    const char* field;
  };
  const Case cases[] = {
      {[](SurvivalDesign& d) { d.hazard_ratio = 1; }, "hazard_ratio"},
      {[](SurvivalDesign& d) { d.hazard_ratio = 0; }, "hazard_ratio"},
      {[](SurvivalDesign& d) { d.ratio = -1; }, "ratio"},
      {[](SurvivalDesign& d) { d.level = 0.6; }, "level"},
      {[](SurvivalDesign& d) { d.event_probability = 0; }, "event_probability"},
      {[](SurvivalDesign& d) { d.event_probability = 1.2; }, "event_probability"},
      {[](SurvivalDesign& d) { d.event_probability.reset(); }, "event_probability"},
      {[](SurvivalDesign& d) { d.event_probability.reset(), d.accrual = AccrualPlan{0.1, 0, 0, 0}; }, "follow_up"},
      {[](SurvivalDesign& d) { d.event_probability.reset(), d.accrual = AccrualPlan{1e-300, 1e-10, 0, 0}; }, "follow_up"},
      {[](SurvivalDesign& d) { d.event_probability.reset(), d.accrual = AccrualPlan{0, 1, 1, 0}; }, "hazard_control"},
      {[](SurvivalDesign& d) { d.event_probability.reset(), d.accrual = AccrualPlan{0.1, -1, 1, 0}; }, "accrual_time"},
      {[](SurvivalDesign& d) { d.event_probability.reset(), d.accrual = AccrualPlan{0.1, 1, 1, -0.1}; }, "dropout"},
  };
  for (const Case& c : cases) {
    SurvivalDesign design = one_sided(0.7, SurvivalMethod::schoenfeld);
    c.change(design);
    const auto problem = survival_design_problem(design, true);
    ASSERT_TRUE(problem) << c.field;
    EXPECT_EQ(problem->field, c.field);
  }
  // A hazard ratio of 1 has a power (the level) but no events for a target.
  SurvivalDesign no_effect = one_sided(1, SurvivalMethod::schoenfeld);
  EXPECT_FALSE(survival_design_problem(no_effect, false));
  EXPECT_NEAR(survival_power(no_effect, 500), 0.025, 1e-15);
}

}  // namespace
}  // namespace quorvan

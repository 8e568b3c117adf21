/*
 * Builds the catalogue entries for the log-rank test of two groups and for the group-sequential
 * design. Each parameter spec is made by its own function, and the descriptors list these
 * functions together with their callbacks. ParameterValues are turned into a SurvivalDesign or a
 * SequentialDesign and wrapped as a PowerAtSize model inside a SizedPowerDesign. The check,
 * caption, quantity and table callbacks read that model back by dynamic_cast. The sequential model
 * computes its boundaries once, then scales the endpoint's fixed-design size by the inflation
 * factor; its effect search hands a deflated size to the survival, proportions or t-test
 * descriptor.
 */
#include "power/shortest_text.h"
#include "power/catalogue_sequential.h"

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include <boost/math/special_functions/erf.hpp>

#include "distributions/boost_policy.h"
#include "power/group_sequential.h"
#include "power/proportions_power.h"
#include "power/sequential_endpoint.h"
#include "power/survival.h"

namespace quorvan {
namespace {

// z with Φ̄(z) = p, 0 < p < 1.
double upper_point(double p) { return std::numbers::sqrt2 * boost::math::erfc_inv(2 * p, DoublePolicy()); }

// Caption suffix naming a one-sided alternative; a two-sided test adds nothing, so captions
// mention the alternative only when it is one-sided.
std::string sides_text(Alternative alternative) {
  if (alternative == Alternative::greater) return ", one-sided (greater)";
  if (alternative == Alternative::less) return ", one-sided (less)";
  return "";
}

// The parameters, made on each call: the catalogue's table is built while
// the program starts, before another file's objects need be.
constexpr Domain UP_TO_ONE{0, true, 1, false, false};                                   // 0 < x ≤ 1
// By the pattern of UP_TO_ONE, a closed lower end at 0 and an open upper end at infinity, so 0 ≤
// x; used for accrual, follow-up and dropout.
constexpr Domain NOT_NEGATIVE{0, false, std::numeric_limits<double>::infinity(), true, false};
// The trailing true marks a whole-number domain; the upper end is GREATEST_LOOK_COUNT.
constexpr Domain LOOK_COUNT{1, false, GREATEST_LOOK_COUNT, false, false, true};          // 1 to 20
// The Wang-Tsiatis shape, both ends closed by the same pattern: 0 ≤ delta ≤ 0.5.
constexpr Domain WANG_TSIATIS_DELTA{0, false, 0.5, false, false};
// Bounds the gamma of both the alpha and the beta spending to [-40, 40].
constexpr Domain SPENDING_GAMMA{-40, false, 40, false, false};

// The words are the ones compared against in survival_design_of; any word other than "freedman"
// means Schoenfeld.
constexpr std::array<ChoiceWord, 2> METHODS = {{{"schoenfeld", "Schoenfeld's formula (1981)"},
                                                {"freedman", "Freedman's formula (1982)"}}};
// fixed_size, sequential and sequential_check compare against these words; any word other than
// survival or proportions takes the t-test branch.
constexpr std::array<ChoiceWord, 3> ENDPOINTS = {{{"ttest", "two-sample t-test of means (--d)"},
                                                  {"proportions", "two proportions (--p1, --p2)"},
                                                  {"survival", "log-rank test (--hazard-ratio), sizes in events"}}};
// sequential_design_of maps "pocock" and "wt"; any other word gives O'Brien-Fleming.
constexpr std::array<ChoiceWord, 3> BOUNDARIES = {{{"obf", "O'Brien-Fleming"},
                                                   {"pocock", "Pocock"},
                                                   {"wt", "Wang-Tsiatis with --delta"}}};
// Shared by the alpha spending and the futility (beta) spending; spending_of turns each word into
// a SpendingFamily.
constexpr std::array<ChoiceWord, 3> SPENDINGS = {{{"ld-obf", "Lan-DeMets O'Brien-Fleming type"},
                                                  {"ld-pocock", "Lan-DeMets Pocock type"},
                                                  {"hsd", "Hwang-Shih-DeCani with a gamma"}}};

// Shared by both descriptors and by survival_method_chosen; only the survival endpoint reads it.
ParameterSpec method_spec() {
  return {.name = "method", .kind = ParameterKind::choice, .symbol = "schoenfeld|freedman", .label = "Events by",
                           .meaning = METHOD_MEANING, .choices = METHODS,
                           .default_value = std::string("schoenfeld"), .default_words = "default schoenfeld"};
}
// Optional because the accrual plan is the other way to reach the event probability;
// survival_check demands exactly one of the two ways.
ParameterSpec event_probability_spec() {
  return {
    .name = "event_probability", .kind = ParameterKind::number, .domain = UP_TO_ONE, .symbol = "P",
    .label = "Event probability", .meaning = "probability that a patient's event is observed, in both groups",
    .default_words = "or give the control group's survival and the accrual plan", .optional = true};
}
// Turned into a hazard ln 2 / T by survival_design_of, e.g. T = 12 gives about 0.0578 per time
// unit; it may not be given together with hazard_control.
ParameterSpec median_control_spec() {
  return {
    .name = "median_control", .kind = ParameterKind::number, .domain = POSITIVE, .symbol = "T",
    .label = "Median survival (control)", .meaning = "median survival of the control group (exponential), in time units",
    .optional = true};
}
// Used as the hazard as given; it takes precedence over median_control in survival_design_of,
// though survival_check refuses the pair.
ParameterSpec hazard_control_spec() {
  return {
    .name = "hazard_control", .kind = ParameterKind::number, .domain = POSITIVE, .symbol = "L",
    .label = "Hazard (control)", .meaning = "event hazard of the control group per time unit (exponential)",
    .optional = true};
}
// Defaults to 0, which leaves the follow-up as the whole observation time.
ParameterSpec accrual_time_spec() {
  return {
    .name = "accrual_time", .kind = ParameterKind::number, .domain = NOT_NEGATIVE, .symbol = "R",
    .label = "Accrual time", .meaning = "length of the uniform accrual, in time units", .default_value = 0.0,
    .default_words = "default 0"};
}
// Has no default; survival_check requires it whenever the control group's survival is given, and
// survival_design_of substitutes 0 when it is absent.
ParameterSpec follow_up_spec() {
  return {
    .name = "follow_up", .kind = ParameterKind::number, .domain = NOT_NEGATIVE, .symbol = "F",
    .label = "Follow-up", .meaning = "follow-up after the accrual ends, in time units", .optional = true};
}
// Defaults to 0; the same hazard applies to both groups.
ParameterSpec dropout_spec() {
  return {.name = "dropout", .kind = ParameterKind::number, .domain = NOT_NEGATIVE, .symbol = "D",
                            .label = "Dropout hazard", .meaning = "dropout hazard per time unit, in both groups",
                            .default_value = 0.0, .default_words = "default 0"};
}

// Its word picks the fixed-size formula, the size unit and which effect way is allowed.
ParameterSpec endpoint_spec() {
  return {.name = "endpoint", .kind = ParameterKind::choice, .symbol = "E", .label = "Endpoint",
                             .meaning = "the test at each look", .choices = ENDPOINTS,
                             .default_value = std::string("ttest"), .default_words = "default ttest"};
}
// A whole number in LOOK_COUNT; it sets the equal timing, and a given timing list must match it.
ParameterSpec looks_spec() {
  return {.name = "looks", .kind = ParameterKind::whole, .domain = LOOK_COUNT, .symbol = "K",
                          .label = "Looks", .meaning = "number of looks at the data, the last at the end",
                          .default_value = 3.0, .default_words = "default 3"};
}
// When left out, sequential_design_of falls back to equal_timing over the looks; when given,
// sequential_check requires exactly K entries.
ParameterSpec timing_spec() {
  return {.name = "timing", .kind = ParameterKind::list, .domain = UP_TO_ONE, .symbol = "T1,...,TK",
                           .label = "Information fractions",
                           .meaning = "information fraction of each look, increasing, the last 1",
                           .default_words = "equally spaced when left out", .optional = true,
                           .domain_words = "K increasing numbers in (0, 1] separated by commas, the last 1"};
}
// Read on every call, but replaced by the spending family whenever spending is given.
ParameterSpec boundary_spec() {
  return {.name = "boundary", .kind = ParameterKind::choice, .symbol = "B",
                             .label = "Boundaries", .meaning = "the classical boundaries (without {spending})",
                             .choices = BOUNDARIES, .default_value = std::string("obf"),
                             .default_words = "default obf"};
}
// Always copied into the design, whichever boundary family is chosen.
ParameterSpec delta_spec() {
  return {.name = "delta", .kind = ParameterKind::number, .domain = WANG_TSIATIS_DELTA,
                          .symbol = "DELTA", .label = "Wang-Tsiatis delta",
                          .meaning = "the Wang-Tsiatis shape: c_k = C*t_k^(delta - 1/2)", .default_value = 0.25,
                          .default_words = "default 0.25"};
}
// When present, it switches the design to spending boundaries and takes gamma with it.
ParameterSpec spending_spec() {
  return {.name = "spending", .kind = ParameterKind::choice, .symbol = "S",
                             .label = "Alpha spending", .meaning = "alpha spending instead of {boundary}",
                             .choices = SPENDINGS, .default_words = "classical boundaries when left out",
                             .optional = true};
}
// Passed to spending_of for every family, so it is carried along even when the family is not hsd.
ParameterSpec gamma_spec() {
  return {.name = "gamma", .kind = ParameterKind::number, .domain = SPENDING_GAMMA, .symbol = "G",
                          .label = "Spending gamma", .meaning = "the Hwang-Shih-DeCani gamma of the alpha spending",
                          .default_value = -4.0, .default_words = "default -4"};
}
// Shares the symbol S and the SPENDINGS words with spending_spec; beta spending is set only when
// this is given.
ParameterSpec futility_spec() {
  return {.name = "futility", .kind = ParameterKind::choice, .symbol = "S",
                             .label = "Futility (beta spending)",
                             .meaning = "non-binding futility bounds by beta spending (two-sided: an inner region |Z| < a)",
                             .choices = SPENDINGS, .default_words = "none when left out", .optional = true};
}
// Read only when futility is given.
ParameterSpec futility_gamma_spec() {
  return {
    .name = "futility_gamma", .kind = ParameterKind::number, .domain = SPENDING_GAMMA, .symbol = "G",
    .label = "Futility gamma", .meaning = "the Hwang-Shih-DeCani gamma of the beta spending",
    .default_value = -4.0, .default_words = "default -4"};
}
// Marked follows_power: by its default words it takes the target of power when there is one, else
// 0.8. It is also the power at which fixed_size is computed.
ParameterSpec design_power_spec() {
  return {
    .name = "design_power", .kind = ParameterKind::number, .domain = FRACTION, .symbol = "P",
    .label = "Design power",
    .meaning = "power 1 - beta of the design: its inflation factor and futility bounds",
    .default_value = 0.8, .default_words = "the target of {power}, else 0.8", .follows_power = true};
}
// Optional here because only the proportions endpoint needs it; sequential_check refuses its
// absence there.
ParameterSpec p1_of_endpoint_spec() {
  return {.name = "p1", .kind = ParameterKind::number, .domain = FRACTION, .symbol = "P",
                                   .label = "Proportion in group 1",
                                   .meaning = "proportion in group 1", .default_words = "needed with the endpoint proportions", .optional = true};
}

// The log-rank test.

SurvivalDesign survival_design_of(const ParameterValues& p, double hazard_ratio) {
  // Callers that compute only the plan or the events (survival_check, survival_effect) pass a
  // hazard ratio of 1.
  SurvivalDesign design;
  design.hazard_ratio = hazard_ratio;
  design.ratio = p.number("ratio");
  design.level = p.number("level");
  design.alternative = alternative_of(p);
  design.method = p.choice("method") == "freedman" ? SurvivalMethod::freedman : SurvivalMethod::schoenfeld;
  // A given event probability wins; otherwise the accrual plan is built from the control group's
  // hazard. With neither way given, the design has neither set, and survival_check refuses that
  // case.
  if (p.has("event_probability")) {
    design.event_probability = p.number("event_probability");
  } else if (p.has("median_control") || p.has("hazard_control")) {
    // hazard_control wins over median_control; the median of an exponential gives hazard ln 2 / T.
    const double hazard = p.has("hazard_control") ? p.number("hazard_control") : std::log(2.0) / p.number("median_control");
    design.accrual = AccrualPlan{hazard, p.number("accrual_time"), p.has("follow_up") ? p.number("follow_up") : 0,
                                 p.number("dropout")};
  }
  return design;
}

// Adapts the survival formulas to PowerAtSize: n counts events, as the descriptor's size_counts
// says, and design() lets survival_quantities read the design back.
class SurvivalPower : public PowerAtSize {
 public:
  explicit SurvivalPower(const SurvivalDesign& design) : design_(design) {}
  double power(std::int32_t n) const override { return survival_power(design_, n); }
  const SurvivalDesign& design() const { return design_; }

 private:
  SurvivalDesign design_;
};

// The make_design callback: it wraps the full design, with the user's hazard ratio, in a shared
// model.
Design survival(const ParameterValues& p, double hazard_ratio) {
  return SizedPowerDesign{std::make_shared<SurvivalPower>(survival_design_of(p, hazard_ratio))};
}

// Either the event probability or the control group's survival with the
// follow-up; then the plan must yield events.
void survival_check(const ParameterValues& p, std::vector<Refusal>& refusals) {
  // The chain of else-ifs reports only the first problem found, in this order: both survival
  // inputs, an event probability with a survival input, no way at all, survival without follow-up,
  // and then the plan itself.
  const bool survival_given = p.has("median_control") || p.has("hazard_control");
  if (p.has("median_control") && p.has("hazard_control")) {
    refusals.push_back({"hazard_control", "not with {median_control}: give one of them"});
  } else if (p.has("event_probability") && survival_given) {
    refusals.push_back({"event_probability", "not with {median_control} or {hazard_control}: give one way"});
  } else if (!p.has("event_probability") && !survival_given) {
    refusals.push_back({"event_probability", "missing; give it, or {median_control} (or {hazard_control}) with "
                                             "{follow_up} and {accrual_time}"});
  } else if (survival_given && !p.has("follow_up")) {
    refusals.push_back({"follow_up", "missing; {median_control} and {hazard_control} need it"});
  } else if (const auto problem = survival_design_problem(survival_design_of(p, 1), false)) {
    refusals.push_back({problem->field, problem->message});
  }
}

// The hazard ratio at which D events reach the power: the events formula
// solved for it, e·√D = z(1 − α') + z(P), on the side of the alternative
// (both sides, the other tail neglected, for a two-sided test).
std::optional<double> hazard_ratio_reaching(const SurvivalDesign& design, double events, double power, bool below) {
  // A two-sided test spends level / 2 on each side. For level 0.025 one-sided, power 0.9 and 100
  // events: (1.960 + 1.282) / 10 ≈ 0.324 per event.
  const double side_level = design.alternative == Alternative::two_sided ? design.level / 2 : design.level;
  const double per_event = (upper_point(side_level) + upper_point(1 - power)) / std::sqrt(events);
  const double r = design.ratio;
  // The sign of k picks the side: with e ≈ 0.324 and r = 1, Schoenfeld gives exp(−0.648) ≈ 0.523
  // below 1, and about 1.91 above it.
  const double k = below ? per_event : -per_event;  // e for HR < 1, −e above
  if (design.method == SurvivalMethod::schoenfeld) return std::exp(-k * (1 + r) / std::sqrt(r));
  // Freedman's relation solved for HR gives HR(√r + k·r) = √r − k. With r = 1 and k = 0.324 this
  // is 0.676 / 1.324 ≈ 0.510; with k = −0.324 it is 1.324 / 0.676 ≈ 1.96.
  const double denominator = std::sqrt(r) + k * r;  // (1 − HR)√r = k(1 + r·HR)
  // A denominator of zero or below, or a ratio of zero or below, means no positive hazard ratio
  // reaches the power; this happens with r = 1 once |k| ≥ 1, that is, with too few events.
  if (!(denominator > 0)) return std::nullopt;
  const double hr = (std::sqrt(r) - k) / denominator;
  if (!(hr > 0)) return std::nullopt;
  return hr;
}

// size counts events. Fewer than one event yields a single measure with no value. A one-sided test
// gives one measure on its own side; a two-sided test gives both, each at half the level.
std::vector<DetectedMeasure> survival_effect(const ParameterValues& p, std::int32_t size, double power,
                                             const StopRequested& /*stop*/) {
  const SurvivalDesign design = survival_design_of(p, 1);
  if (size < 1) return {{"hr", "hazard ratio", std::nullopt}};
  switch (design.alternative) {
    case Alternative::less:
      return {{"hr", "hazard ratio below 1", hazard_ratio_reaching(design, size, power, true)}};
    case Alternative::greater:
      return {{"hr", "hazard ratio above 1", hazard_ratio_reaching(design, size, power, false)}};
    case Alternative::two_sided:
      break;
  }
  return {{"hr_below", "hazard ratio below 1", hazard_ratio_reaching(design, size, power, true)},
          {"hr_above", "hazard ratio above 1", hazard_ratio_reaching(design, size, power, false)}};
}

// design must hold a SizedPowerDesign whose model is a SurvivalPower; otherwise std::get or the
// dynamic_cast throws. The size is converted into patients and expected events by survival_counts.
std::vector<NamedQuantity> survival_quantities(const ParameterValues& /*p*/, const Design& design, std::int32_t size) {
  const auto& model = dynamic_cast<const SurvivalPower&>(*std::get<SizedPowerDesign>(design).model);
  const SurvivalCounts counts = survival_counts(model.design(), size);
  const double patients = static_cast<double>(counts.control_patients + counts.treated_patients);
  return {{"events", "events in both groups", static_cast<double>(counts.events)},
          {"patients_control", "patients in group 1 (control)", static_cast<double>(counts.control_patients)},
          {"patients_treated", "patients in group 2 (treated)", static_cast<double>(counts.treated_patients)},
          {"patients", "patients in both groups", patients},
          {"events_control", "expected events in group 1", counts.control_events},
          {"events_treated", "expected events in group 2", counts.treated_events},
          {"event_probability_control", "probability of an observed event, group 1", counts.control_probability},
          {"event_probability_treated", "probability of an observed event, group 2", counts.treated_probability},
          {"log_hazard_ratio", "natural logarithm of the hazard ratio", std::log(model.design().hazard_ratio)}};
}

// The ratio is shown only when it differs from 1, through shortest's text of it, and the sides
// only when they are one-sided.
std::string survival_caption(const ParameterValues& p) {
  return std::string("Log-rank test (") + (p.choice("method") == "freedman" ? "Freedman" : "Schoenfeld") + ")" +
         (p.number("ratio") == 1 ? "" : ", ratio " + shortest(p.number("ratio"))) + sides_text(alternative_of(p));
}

// Group-sequential designs.

SpendingFunction spending_of(const std::string& word, double gamma) {
  if (word == "ld-pocock") return {SpendingFamily::lan_demets_pocock, gamma};
  if (word == "hsd") return {SpendingFamily::hwang_shih_decani, gamma};
  return {SpendingFamily::lan_demets_obrien_fleming, gamma};
}

// Rebuilt from the values on each call: by sequential_check, sequential_effect, the boundaries,
// the caption and the model.
SequentialDesign sequential_design_of(const ParameterValues& p) {
  SequentialDesign design;
  // An absent or empty list leads to equally spaced looks; a given list is copied as is, and its
  // length is checked only in sequential_check.
  const auto timing = p.has("timing") ? p.list("timing") : std::span<const double>{};
  design.timing = timing.empty() ? equal_timing(p.whole("looks")) : std::vector<double>(timing.begin(), timing.end());
  design.level = p.number("level");
  design.two_sided = alternative_of(p) == Alternative::two_sided;
  design.power = p.number("design_power");
  design.delta = p.number("delta");
  const std::string& boundary = p.choice("boundary");
  design.boundary = boundary == "pocock" ? BoundaryFamily::pocock
                    : boundary == "wt"   ? BoundaryFamily::wang_tsiatis
                                         : BoundaryFamily::obrien_fleming;
  // spending overrides boundary, so boundary and delta lose their effect on the family whenever
  // spending is given.
  if (p.has("spending")) {
    design.boundary = BoundaryFamily::spending;
    design.alpha_spending = spending_of(p.choice("spending"), p.number("gamma"));
  }
  if (p.has("futility")) design.beta_spending = spending_of(p.choice("futility"), p.number("futility_gamma"));
  return design;
}

// The fixed design's size on the endpoint: N1 of the exact t test or of the
// corrected test of two proportions, or the events ⌈D⌉; empty when the
// effect lies against a one-sided alternative or no size reaches the power.
std::optional<std::int64_t> fixed_size(const ParameterValues& p, double effect, double power) {
  // The effect is the endpoint's measure: d, p2 or the hazard ratio, depending on the endpoint.
  const std::string& endpoint = p.choice("endpoint");
  const Alternative alternative = alternative_of(p);
  if (endpoint == "survival") {
    const double events = survival_events(survival_design_of(p, effect), power);
    if (!std::isfinite(events)) return std::nullopt;
    // The small tolerance stops floating error from rounding up a whole count: 100.00000001 events
    // gives ceil(99.9999999) = 100, not 101.
    return static_cast<std::int64_t>(std::ceil(events - 1e-9 * events));
  }
  if (endpoint == "proportions") {
    const auto n = proportions_first_size(
        make_proportions_design(p.number("level"), p.number("p1"), effect, p.number("ratio"), alternative, true), power);
    if (!n) return std::nullopt;
    return *n;
  }
  // The effect is signed toward the alternative: d = −0.3 becomes 0.3 under less, stays −0.3 under
  // greater (and is then refused), and is taken as |d| when two-sided.
  const double d = alternative == Alternative::less ? -effect : alternative == Alternative::greater ? effect : std::fabs(effect);
  if (!(d > 0)) return std::nullopt;
  const auto n = t_test_fixed_size(p.number("level"), alternative == Alternative::two_sided, d, p.number("ratio"), power);
  if (!n) return std::nullopt;
  return *n;
}

// A model of the maximum size N that holds the design, its boundaries, the fixed size and, for two
// groups, the allocation ratio. result_ is computed from design_ in the initializer list, which
// works because design_ is declared first.
class SequentialPower : public PowerAtSize {
 public:
  SequentialPower(SequentialDesign design, std::optional<std::int64_t> fixed, std::optional<double> ratio)
      : design_(std::move(design)), result_(sequential_design(design_)), fixed_(fixed), ratio_(ratio) {}
  double power(std::int32_t n) const override {
    // Without a fixed size, no size has a defined power, so the power is NaN.
    if (!fixed_) return std::numeric_limits<double>::quiet_NaN();
    return power_at_maximum(design_, result_, *fixed_, n);
  }
  std::int32_t least_size() const override { return ratio_ ? LEAST_T_TEST_SIZE : 1; }
  std::optional<std::int32_t> second_size(std::int32_t n) const override {
    if (!ratio_) return std::nullopt;
    // Group 2's size is ⌈ratio·n⌉ with the same rounding tolerance: ratio 1.5 and n = 41 give 62.
    // Sizes beyond LARGEST_SAMPLE_SIZE yield no second size.
    const double second = std::ceil(*ratio_ * n - 1e-9 * *ratio_ * n);
    if (second > LARGEST_SAMPLE_SIZE) return std::nullopt;
    return static_cast<std::int32_t>(second);
  }
  const SequentialDesign& design() const { return design_; }
  const SequentialResult& result() const { return result_; }
  const std::optional<std::int64_t>& fixed() const { return fixed_; }

 private:
  SequentialDesign design_;
  SequentialResult result_;
  std::optional<std::int64_t> fixed_;
  std::optional<double> ratio_;
};

// The fixed size is taken at design_power, not at the requested power; the survival endpoint has
// one count (events), so it carries no ratio.
Design sequential(const ParameterValues& p, double effect) {
  const bool two_groups = p.choice("endpoint") != "survival";
  return SizedPowerDesign{std::make_shared<SequentialPower>(
      sequential_design_of(p), fixed_size(p, effect, p.number("design_power")),
      two_groups ? std::optional<double>(p.number("ratio")) : std::nullopt)};
}

// Precondition: design was made by sequential, or the get or the cast throws.
const SequentialPower& sequential_model(const Design& design) {
  return dynamic_cast<const SequentialPower&>(*std::get<SizedPowerDesign>(design).model);
}

void sequential_check(const ParameterValues& p, std::vector<Refusal>& refusals) {
  // Checked first and returned on, because sequential_design_of would take a mismatched list as it
  // stands.
  if (p.has("timing") && p.list("timing").size() != static_cast<std::size_t>(p.whole("looks"))) {
    refusals.push_back({"timing", "expects {looks} " + std::to_string(p.whole("looks")) + " fractions",
                        RefusalShows::field_and_value});
    return;
  }
  if (const auto problem = sequential_design_problem(sequential_design_of(p))) {
    refusals.push_back({problem->field, problem->message});
    return;
  }
  // Reached only when the timing and the design pass, so at most one refusal comes from this
  // function.
  if (p.choice("endpoint") == "proportions" && !p.has("p1")) {
    refusals.push_back({"p1", "missing; {endpoint} proportions needs it (" + FRACTION.words() + ")"});
  }
}

// The effect the fixed test detects at ⌊N/IF⌋ (a maximum size N reaches the
// power exactly when the fixed size does not pass N/IF).
std::vector<DetectedMeasure> sequential_effect(const ParameterValues& p, std::int32_t size, double power,
                                               const StopRequested& stop) {
  // Example: N = 120 with inflation 1.2 gives a fixed size of ⌊100⌋ = 100, and the effect is the
  // one the endpoint's fixed test detects at 100.
  const SequentialResult result = sequential_design(sequential_design_of(p));
  const auto fixed = static_cast<std::int32_t>(std::floor(size / result.inflation));
  const std::string& endpoint = p.choice("endpoint");
  // A copy, so the event probability set for the survival search leaves p unchanged.
  ParameterValues values = p;
  if (endpoint == "survival") {
    values.set("event_probability", 1.0);
    return descriptor(Test::survival).detectable_effect(values, fixed, power, stop);
  }
  if (endpoint == "proportions") return descriptor(Test::proportions).detectable_effect(values, fixed, power, stop);
  return descriptor(Test::ttest).detectable_effect(values, fixed, power, stop);
}

// The expected sizes are fractions of the maximum size scaled by N; the fixed and maximum sizes
// are listed only when the endpoint's fixed size exists.
std::vector<NamedQuantity> sequential_quantities(const ParameterValues& /*p*/, const Design& design,
                                                 std::int32_t size) {
  const SequentialPower& model = sequential_model(design);
  const SequentialResult& result = model.result();
  std::vector<NamedQuantity> quantities = {
      {"inflation_factor", "maximum size over the fixed design's, at the design power", result.inflation},
      {"drift", "E[Z] at full information at which the design has its power", result.drift},
      {"expected_size_alternative", "expected size at N under the design's alternative", result.expected_alternative * size},
      {"expected_size_null", "expected size at N under the null hypothesis", result.expected_null * size}};
  if (model.fixed()) {
    quantities.push_back({"fixed_size", "fixed design's size (N1 or events) at the design power",
                          static_cast<double>(*model.fixed())});
    quantities.push_back({"maximum_size", "the fixed size times the inflation factor, rounded up",
                          static_cast<double>(inflated_sizes(*model.fixed(), std::nullopt, result).maximum)});
  }
  return quantities;
}

// The power columns stay NaN when there is no fixed size, and then the cumulative column is NaN as
// well.
std::vector<NamedTable> sequential_tables(const ParameterValues& /*p*/, const Design& design, std::int32_t size) {
  const SequentialPower& model = sequential_model(design);
  const SequentialResult& result = model.result();
  std::vector<double> by_look(result.looks.size(), std::numeric_limits<double>::quiet_NaN());
  if (model.fixed()) {
    // The design's drift scaled by √(N / (IF·N_fixed)): with N = 120, IF = 1.2 and a fixed size of
    // 100 the factor is 1, so the looks reject with the design power.
    const double drift = result.drift * std::sqrt(size / (result.inflation * static_cast<double>(*model.fixed())));
    by_look = rejection_by_look(model.design(), result, drift);
  }
  NamedTable table{"boundaries", "bounds and probabilities at each look",
                   {"look", "timing", "size", "efficacy_z", "nominal_p", "alpha_spent", "futility_z",
                    "power_at_look", "cumulative_power"},
                   {}};
  double cumulative = 0;
  for (std::size_t k = 0; k < result.looks.size(); ++k) {
    const SequentialLook& look = result.looks[k];
    cumulative += by_look[k];
    // The size at a look is ⌈t·N⌉ with a tolerance, so t = 1/3 and N = 120 give 40 even when the
    // product lands a hair above 40.
    table.rows.push_back({static_cast<double>(k + 1), look.timing, std::ceil(look.timing * size - 1e-9 * size),
                          look.efficacy, look.nominal_level, look.alpha_spent, look.futility, by_look[k],
                          cumulative});
  }
  return {table};
}

// N1 of two groups, or events for the log-rank test.
SizeCounts sequential_counts(const ParameterValues& p) {
  // The descriptor's static size_counts says first_group; this callback corrects it to events for
  // the survival endpoint.
  return p.choice("endpoint") == "survival" ? SizeCounts::events : SizeCounts::first_group;
}

LookBoundaries sequential_boundaries(const ParameterValues& p) {
  const SequentialDesign design = sequential_design_of(p);
  const SequentialResult result = sequential_design(design);
  // The futility list and its label stay empty unless beta spending is set.
  LookBoundaries boundaries{design.timing, {}, {}, design.two_sided, efficacy_method(design),
                            design.beta_spending ? "beta spending, " + spending_name(*design.beta_spending) : ""};
  for (const SequentialLook& look : result.looks) {
    boundaries.efficacy.push_back(look.efficacy);
    if (design.beta_spending) boundaries.futility.push_back(look.futility);
  }
  return boundaries;
}

std::string sequential_caption(const ParameterValues& p) {
  const SequentialDesign design = sequential_design_of(p);
  const std::string& endpoint = p.choice("endpoint");
  const std::string name = endpoint == "survival"      ? "log-rank test"
                           : endpoint == "proportions" ? "two proportions"
                                                       : "two-sample t-test";
  std::string method = sequential_method(design);
  // Drops the method text from "; recursive" onward; when the marker is absent, find returns npos
  // and the whole text is kept.
  method = method.substr(0, method.find("; recursive"));
  return "Group-sequential " + name + ", " + std::to_string(design.timing.size()) + " looks, " + method +
         sides_text(alternative_of(p));
}

// The events' formula chosen, with how the patients follow from the events.
std::string survival_method_chosen(const ParameterValues& p) {
  return chosen_words(method_spec(), p) +
         ": events by the normal approximation of the log-rank test; patients = events / event probability "
         "(Lachin-Foulkes, uniform accrual, exponential survival and dropout)";
}

}  // namespace

// A null return allows the way; d, p2 and the hazard ratio are each tied to their one endpoint,
// and any other way passes.
const char* sequential_way_refused(const ParameterValues& values, EffectWay way) {
  const std::string& endpoint = values.choice("endpoint");
  if (way == EffectWay::d && endpoint != "ttest") return "d gives the effect of the endpoint ttest only";
  if (way == EffectWay::p2 && endpoint != "proportions") return "p2 gives the effect of the endpoint proportions only";
  if (way == EffectWay::hazard_ratio && endpoint != "survival")
    return "the hazard ratio gives the effect of the endpoint survival only";
  return nullptr;
}

// The effect's value is the hazard ratio itself; the level count and the values are ignored.
EffectWayInfo hazard_ratio_way() {
  const auto itself = [](std::int32_t /*levels*/, const ParameterValues& /*v*/, const Effect& e) { return e.value; };
  return {EffectWay::hazard_ratio, "hazard-ratio", false, itself, ParameterKind::number, POSITIVE, "HR",
          "Hazard ratio", "hazard ratio of group 2 (treated) to group 1 (control), other than 1"};
}

// Sizes count events, down to a least size of 1; the hazard ratio is the only effect way.
TestDescriptor survival_descriptor() {
  return {.test = Test::survival, .name = "survival",
          .title = "log-rank test of two groups: N events, and the patients they need",
          .parameters = {ratio_spec(), alternative_spec(), method_spec(), event_probability_spec(), median_control_spec(), hazard_control_spec(),
                         accrual_time_spec(), follow_up_spec(), dropout_spec()},
          .ways = {EffectWay::hazard_ratio}, .single_measure = EffectWay::hazard_ratio, .least_size = 1,
          .size_counts = SizeCounts::events, .make_design = survival, .find_detectable_effect = survival_effect,
          .caption = survival_caption,
          .method = "Schoenfeld or Freedman events (normal approximation of the log-rank test); patients = events "
                    "/ event probability (Lachin-Foulkes, uniform accrual, exponential survival and dropout)",
          .check = survival_check, .quantities = survival_quantities,
          .meanings = {{"ratio", "patients in group 2 (treated) per patient in group 1 (control)"},
                       {"alternative", "less: the hazard ratio is below 1; greater: above 1; or either"},
                       {"method", "the formula for the number of events"}},
          .help_notes = "N counts events. The patients follow from the events by the probability of\n"
                        "an event: --event-probability, or --median-control (or --hazard-control)\n"
                        "with --follow-up, --accrual-time and --dropout (exponential survival).\n"
                        "--solve effect gives the hazard ratio (below and above 1 when two-sided).",
          .help_examples = "quorvan --test survival --hazard-ratio 0.7 --alternative less --level 0.025 \\\n"
                           "        --event-probability 0.6 --solve size --power 0.9\n"
                           "quorvan --test survival --hazard-ratio 0.75 --median-control 12 \\\n"
                           "        --accrual-time 24 --follow-up 12 --dropout 0.01 --power 0.8",
          .method_chosen = survival_method_chosen};
}

// single_measure is d, matching the default endpoint ttest; counts_of_design and
// sequential_way_refused adapt the size unit and the effect way to the other endpoints.
TestDescriptor sequential_descriptor() {
  return {.test = Test::sequential, .name = "sequential",
          .title = "group-sequential design: K looks, maximum size N",
          .parameters = {endpoint_spec(), looks_spec(), timing_spec(), boundary_spec(), delta_spec(), spending_spec(), gamma_spec(), futility_spec(), futility_gamma_spec(),
                         design_power_spec(), ratio_spec(), alternative_spec(), p1_of_endpoint_spec(), method_spec()},
          .ways = {EffectWay::d, EffectWay::p2, EffectWay::hazard_ratio}, .single_measure = EffectWay::d,
          .least_size = 1, .size_counts = SizeCounts::first_group, .make_design = sequential,
          .find_detectable_effect = sequential_effect, .caption = sequential_caption,
          .method = "boundaries and crossing probabilities by recursive numerical integration "
                    "(Armitage-McPherson-Rowe); maximum size = inflation factor x the endpoint's fixed size",
          .check = sequential_check, .quantities = sequential_quantities, .tables = sequential_tables,
          .meanings = {{"method", "the survival endpoint's formula for the number of events"}},
          .counts_of_design = sequential_counts, .boundaries = sequential_boundaries,
          .help_notes = "N is the maximum size: group 1's (ttest, proportions) or the events\n"
                        "(survival). Boundaries: --boundary obf|pocock|wt (--delta), or\n"
                        "--spending ld-obf|ld-pocock|hsd (--gamma); --futility adds non-binding\n"
                        "futility bounds by beta spending.\n"
                        "The inflation factor and futility bounds are computed at the power target\n"
                        "of --power (or --design-power without a target). The power at N is the\n"
                        "design's at the drift sqrt(N/(IF*N_fixed)) times its own.\n"
                        "--plot-against information --plot FILE draws the boundaries (z) against\n"
                        "the information fraction, without an effect.",
          .help_examples = "quorvan --test sequential --d 0.3 --looks 3 --solve size --power 0.9\n"
                           "quorvan --test sequential --endpoint proportions --p1 0.1 --p2 0.12 \\\n"
                           "        --looks 4 --spending ld-obf --power 0.8\n"
                           "quorvan --test sequential --looks 4 --spending ld-obf --futility ld-obf \\\n"
                           "        --plot-against information --plot boundaries.svg"};
}

}  // namespace quorvan

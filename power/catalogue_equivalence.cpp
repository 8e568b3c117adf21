/*
 * Builds the catalogue entries of six tests: TOST equivalence of means, non-inferiority or
 * superiority of means, non-inferiority of two proportions, and the exact binomial, McNemar and
 * Fisher tests. Each test turns its ParameterValues into a design struct through a *_of function.
 * `sized` wraps that design's power at N in a SizedModel, so the generic tables and size searches
 * ask only for power(n), least_size and second_size. The check functions report missing or
 * contradictory parameters as Refusals before any design is used. When the effect is absent or out
 * of range, the design builders put in a placeholder effect. equivalence_family_tests ties the
 * parameter specs, builders, solvers, captions and columns into TestDescriptors, and the three
 * *_refusals/refused functions vet an effect way, an effect value and a search target for these
 * tests.
 */
#include "power/shortest_text.h"
#include "power/catalogue_equivalence.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "power/equivalence.h"
#include "power/exact_binomial.h"
#include "power/fisher_exact.h"
#include "power/noninferiority.h"
#include "power/sawtooth.h"

namespace quorvan {
namespace {

// The parameters of these tests. Those of other tests' names mean the same
// thing here (ratio, p1, alternative).

constexpr std::array<ChoiceWord, 6> LAYOUTS = {{
    {"parallel", "two independent groups of N1 and N2 = R*N1; SD of an observation"},
    {"paired", "N pairs; SD of the differences within a pair"},
    {"onesample", "N observations against a fixed value; SD of an observation"},
    {"crossover", "2x2 crossover (TR/RT) of N subjects in all; within-subject SD"},
    {"replicate-2x2x4", "full replicate TRTR/RTRT of N subjects; within-subject SD"},
    {"replicate-2x2x3", "partial replicate TRT/RTR of N subjects; within-subject SD"},
}};
// The alternative words of the exact tests (binomial, McNemar, Fisher), given to them through
// `sided` with the default two-sided.
constexpr std::array<ChoiceWord, 3> TWO_OR_ONE_SIDED = {{{"two-sided", "the proportion differs from the null's"},
                                                        {"greater", "it lies above the null's"},
                                                        {"less", "it lies below the null's"}}};
// The non-inferiority tests offer only the two one-sided words; `one_sided` defaults to greater.
constexpr std::array<ChoiceWord, 2> ONE_SIDED = {{{"greater", "higher values are better"},
                                                 {"less", "lower values are better"}}};
// The scale of the proportions margin; proportions_of matches the chosen word against
// PROPORTIONS_SCALE_WORDS and falls back to the difference scale.
constexpr std::array<ChoiceWord, 3> SCALES = {{{"difference", "p2 - p1"},
                                              {"ratio", "p2/p1"},
                                              {"odds-ratio", "the odds of p2 over the odds of p1"}}};

// A choice parameter defaulting to parallel; study_of matches its word against MEANS_LAYOUT_WORDS
// to set MeansStudy::layout.
ParameterSpec layout_spec() {
  return {.name = "design", .kind = ParameterKind::choice, .symbol = "LAYOUT", .label = "Study design",
          .meaning = "the study design, which fixes the standard error, the degrees of freedom and the SD "
                     "{sigma} (or {cv}) takes: parallel (SD of an observation), paired (SD of the "
                     "differences), onesample, crossover, replicate-2x2x4, replicate-2x2x3 (within-subject SD)",
          .choices = LAYOUTS, .default_value = std::string("parallel"), .default_words = "default parallel"};
}
// A flag read by on_log_scale; it decides whether cv or sigma is required and whether effects,
// bounds and margins are ratios.
ParameterSpec log_spec() {
  return {.name = "log", .kind = ParameterKind::flag, .label = "Ratio scale",
          .meaning = "the ratio scale: the test of the log means; the bounds (or the margin) are ratios, "
                     "the effect {ratio_true}, the SD from {cv}",
          .default_value = false, .default_words = "additive scale when left out"};
}
// Numbers made here are optional, so the spec itself never demands them; the check functions
// refuse a missing bound, margin or SD where the chosen scale needs it. The domain defaults to
// ANY_NUMBER.
ParameterSpec number_spec(std::string_view name, std::string_view symbol, std::string_view label,
                          std::string_view meaning, Domain domain = ANY_NUMBER) {
  return {.name = name, .kind = ParameterKind::number, .domain = domain, .symbol = symbol, .label = label,
          .meaning = meaning, .optional = true};
}
// Read only on the additive scale; with --log the SD comes from cv instead.
ParameterSpec sigma_spec() {
  return number_spec("sigma", "S", "Standard deviation",
                     "the standard deviation the design takes (see {design}), without {log}", POSITIVE);
}
// Read only with --log, where noninferiority_of passes it through log_scale_sd and equivalence
// hands it to ratio_equivalence_design.
ParameterSpec cv_spec() {
  return number_spec("cv", "CV", "Coefficient of variation",
                     "coefficient of variation of the design's SD (see {design}), with {log}: "
                     "SD = sqrt(ln(1 + CV^2)) on the log scale", POSITIVE);
}
// The help wording follows the default word: "greater" gives "default greater", and any other word
// gives "default two-sided". The two callers pass "greater" and "two-sided".
ParameterSpec alternative_spec(std::span<const ChoiceWord> choices, std::string_view meaning, std::string default_word) {
  return {.name = "alternative", .kind = ParameterKind::choice, .symbol = "H1", .label = "Alternative",
          .meaning = meaning, .choices = choices, .default_value = default_word,
          .default_words = default_word == "greater" ? "default greater" : "default two-sided"};
}
// Proportions are limited to FRACTION and are required unless the caller sets optional afterwards,
// as it does for p21 and p_discordant.
ParameterSpec proportion_spec(std::string_view name, std::string_view label, std::string_view meaning) {
  return {.name = name, .kind = ParameterKind::number, .domain = FRACTION, .symbol = "P", .label = label,
          .meaning = meaning};
}
// Handed to margin_bound, which uses it to place the margin on the other side of no effect.
ParameterSpec superiority_spec() {
  return {.name = "superiority", .kind = ParameterKind::flag, .label = "Superiority by the margin",
          .meaning = "superiority by the margin: the same test with the margin on the other side of no effect",
          .default_value = false, .default_words = "non-inferiority when left out"};
}

// Leaves layout at MeansStudy's default when no word matches; if several words matched, the last
// match would win.
MeansStudy study_of(const ParameterValues& p) {
  MeansStudy study;
  for (const LayoutWord& word : MEANS_LAYOUT_WORDS) {
    if (word.word == p.choice("design")) study.layout = word.layout;
  }
  // The ratio is copied for every layout, but only parallel_second turns it into a second group
  // size.
  study.ratio = p.number("ratio");
  return study;
}

// Whether means and bounds are taken as ratios; each builder calls it again rather than caching
// the flag.
bool on_log_scale(const ParameterValues& p) { return p.flag("log"); }

// A design known by its power at N, for the generic tables and searches;
// a discrete test's also by its attained level at N (a column of its rows).
class SizedModel : public PowerAtSize {
 public:
  using Second = std::function<std::optional<std::int32_t>(std::int32_t)>;
  using Level = std::function<double(std::int32_t)>;
  // The power function, the least size and the monotone flag are required; `second` and
  // `attained_level` may be empty std::functions, and the accessors below test for that.
  SizedModel(std::function<double(std::int32_t)> power, std::int32_t least, bool monotone, Second second,
             Level attained_level)
      : power_(std::move(power)), least_(least), monotone_(monotone), second_(std::move(second)),
        attained_level_(std::move(attained_level)) {}
  // Delegates to the stored function; for Fisher's test this can be NaN when fisher_answer finds
  // no answer at n.
  double power(std::int32_t n) const override { return power_(n); }
  // The least N in command-line units, as computed by least_at for the means tests or passed as 1
  // for the others.
  std::int32_t least_size() const override { return least_; }
  // An empty function gives nullopt, which is how one-group, paired and crossover designs report
  // that no second group exists.
  std::optional<std::int32_t> second_size(std::int32_t n) const override {
    return second_ ? second_(n) : std::nullopt;
  }
  // True for the means tests, whose power grows with N. False for the discrete tests, whose power
  // saws up and down with N.
  bool monotone() const override { return monotone_; }
  // Hands the first size reaching the target and the base class's search_bound() to
  // sawtooth_bound.
  std::int32_t sustained_bound(std::int32_t first) const override { return sawtooth_bound(first, search_bound()); }
  // Not an override: attained_level_column reaches it through a dynamic_cast. It is nullopt for
  // the means and proportions non-inferiority tests, which pass no level function.
  std::optional<double> attained_level(std::int32_t n) const {
    if (!attained_level_) return std::nullopt;
    return attained_level_(n);
  }

 private:
  // The closures below own copies of their design structs, so the model outlives the
  // ParameterValues it was built from.
  std::function<double(std::int32_t)> power_;
  std::int32_t least_;
  bool monotone_;
  // Gives N2 from N1; empty when the design has a single group.
  Second second_;
  // The rejection probability under the null at N; set only for the binomial, McNemar and Fisher
  // tests.
  Level attained_level_;
};

// The model goes into a shared_ptr inside SizedPowerDesign, which lets copies of the Design share
// one model.
Design sized(std::function<double(std::int32_t)> power, std::int32_t least, bool monotone,
             SizedModel::Second second = {}, SizedModel::Level attained_level = {}) {
  return SizedPowerDesign{std::make_shared<SizedModel>(std::move(power), least, monotone, std::move(second),
                                                       std::move(attained_level))};
}

// The attained level of a discrete test's row, as a column.
std::vector<NamedQuantity> attained_level_column(const Design& design, std::int32_t size) {
  // Either cast can come up empty: the design may be another Design alternative, or the model may
  // be another PowerAtSize.
  const auto* generic = std::get_if<SizedPowerDesign>(&design);
  const auto* model = generic == nullptr ? nullptr : dynamic_cast<const SizedModel*>(generic->model.get());
  const std::optional<double> level = model == nullptr ? std::nullopt : model->attained_level(size);
  // No column at all, rather than an empty value, when the level is unknown, so tests without a
  // level function add nothing to their rows.
  if (!level) return {};
  return {{"attained_level", "the rejection probability under the null hypothesis", *level}};
}

// N of the command line is a multiple of the design's sequences: the
// crossover and replicate designs count the subjects of each of their two
// sequences (2N in all), the others as MeansLayout says.
std::int32_t subjects_at(const MeansStudy& study, std::int32_t n) { return n * means_size_step(study); }

// The least N with a test, in those units.
std::int32_t least_at(const MeansStudy& study) {
  // Ceiling division, so that the least N times the step covers the least subject count. For
  // example, a least count of 3 with a step of 2 gives (3 + 2 - 1) / 2 = 2 units, or 4 subjects.
  const std::int32_t step = means_size_step(study);
  return (least_means_size(study) + step - 1) / step;
}

// Only the parallel layout has a second group. The lambda captures the ratio by value, so it stays
// valid after the study is gone.
std::function<std::optional<std::int32_t>(std::int32_t)> parallel_second(const MeansStudy& study) {
  if (study.layout != MeansLayout::parallel) return {};
  return [ratio = study.ratio](std::int32_t n) { return second_group_size(ratio, n); };
}

// Equivalence.

EquivalenceDesign equivalence_of(const ParameterValues& p, double effect) {
  // The design is rebuilt from the parameters on every call, so the checks, solvers and quantities
  // all see the same study.
  const MeansStudy study = study_of(p);
  // On the ratio scale the bounds and the effect are ratios, and the SD comes from cv;
  // ratio_equivalence_design does the conversion.
  if (on_log_scale(p)) {
    return ratio_equivalence_design(p.number("level"), study, p.number("lower"), p.number("upper"), effect,
                                    p.number("cv"));
  }
  // Aggregate order: level, study, lower, upper, effect, SD.
  return {p.number("level"), study, p.number("lower"), p.number("upper"), effect, p.number("sigma")};
}

Design equivalence(const ParameterValues& p, double effect) {
  // The size check of a host makes the design with a placeholder effect.
  const EquivalenceDesign design = equivalence_of(p, on_log_scale(p) && effect <= 0 ? 1 : effect);
  // The closure converts N to subjects with subjects_at before the power call, since the design's
  // power counts subjects. Power is declared monotone, and a second group is reported only for
  // parallel.
  return sized([design](std::int32_t n) { return equivalence_power(design, subjects_at(design.study, n)); },
               least_at(design.study), true, parallel_second(design.study));
}

void equivalence_check(const ParameterValues& p, std::vector<Refusal>& refusals) {
  // The name of the SD parameter the scale needs; it is also used to rename the design's "sd"
  // refusal field.
  const char* sd = on_log_scale(p) ? "cv" : "sigma";
  // Stops at the first missing name, so at most one "missing" refusal is reported and the later
  // checks never see absent values.
  for (const char* needed : {"lower", "upper", sd}) {
    if (!p.has(needed)) {
      refusals.push_back({needed, on_log_scale(p) ? "missing; the ratio scale needs {lower}, {upper} and {cv}"
                                                  : "missing; the additive scale needs {lower}, {upper} and {sigma}"});
      return;
    }
  }
  // Ratio bounds must both be positive before the design is built. The refusal names lower even
  // when upper is the bad one.
  if (on_log_scale(p) && !(p.number("lower") > 0 && p.number("upper") > 0)) {
    refusals.push_back({"lower", "with {log} the bounds are ratios, above 0"});
    return;
  }
  // Checked with a placeholder effect of 1, so only the bounds, the SD and the study are judged
  // here. The design's generic "sd" field is mapped to the parameter the user gave.
  if (const std::optional<DesignRefusal> refusal = equivalence_refusal(equivalence_of(p, 1))) {
    refusals.push_back({refusal->field == "sd" ? sd : refusal->field, refusal->message});
  }
}

std::vector<DetectedMeasure> equivalence_effect(const ParameterValues& p, std::int32_t size, double power,
                                                const StopRequested& /*stop*/) {
  // The effect is what is solved for, so a neutral placeholder goes in: 1 for a ratio and 0 for a
  // difference.
  const EquivalenceDesign design = equivalence_of(p, on_log_scale(p) ? 1 : 0);
  const std::optional<EquivalenceRange> range =
      equivalence_detectable_range(design, subjects_at(design.study, size), power);
  // The range comes back in the design's units, and on the ratio scale exp turns it back into
  // ratios. For example, a range of -0.1 to 0.1 becomes about 0.905 to 1.105.
  const auto scaled = [&](std::optional<double> x) -> std::optional<double> {
    if (!x) return std::nullopt;
    return on_log_scale(p) ? std::exp(*x) : *x;
  };
  // When no range exists at this size and power, both ends are reported without a value.
  const std::optional<double> lowest = range ? std::optional<double>(range->lowest) : std::nullopt;
  const std::optional<double> highest = range ? std::optional<double>(range->highest) : std::nullopt;
  if (on_log_scale(p)) {
    return {{"lowest", "lowest true ratio at which the power reaches the target", scaled(lowest)},
            {"highest", "highest true ratio at which the power reaches the target", scaled(highest)}};
  }
  return {{"lowest", "lowest true difference at which the power reaches the target", lowest},
          {"highest", "highest true difference at which the power reaches the target", highest}};
}

// The exact power's quantities at N that do not depend on the true
// difference: ν, t, SE and R (δ1, δ2 do; they are (Δ − θ1,2)/SE).
std::vector<NamedQuantity> equivalence_quantities(const ParameterValues& p, const Design& /*design*/,
                                                  std::int32_t size) {
  // A placeholder effect of 1 is enough, since df, critical t, SE and R do not depend on the true
  // difference.
  const EquivalenceDesign design = equivalence_of(p, 1);
  const std::optional<TostQuantities> q = tost_quantities(design, subjects_at(design.study, size));
  // When tost_quantities has nothing for this size, the row gets no extra quantities.
  if (!q) return {};
  // The total subject count is converted to double, because every NamedQuantity carries a double.
  return {{"df", "degrees of freedom of the t tests", q->df},
          {"critical_t", "upper level point of Student's t", q->critical_t},
          {"se", "standard error of the estimated difference (of log means with --log)", q->se},
          {"r", "upper limit R of Owen's Q integrals", q->r},
          {"total", "subjects in all", 1.0 * q->total}};
}

std::string equivalence_caption(const ParameterValues& p) {
  // For example, "Equivalence (TOST), crossover, ratio scale".
  return "Equivalence (TOST), " + p.choice("design") + (on_log_scale(p) ? ", ratio scale" : "");
}

// Non-inferiority of means.

NoninferiorityMeansDesign noninferiority_of(const ParameterValues& p, double effect) {
  // The alternative and superiority together decide on which side of no effect margin_bound puts
  // the margin.
  const Alternative alternative = alternative_of(p);
  const bool superiority = p.flag("superiority");
  if (on_log_scale(p)) {
    // |ln M| makes margins of 0.8 and 1.25 the same 0.223, so the side comes only from the
    // alternative and --superiority. The effect is taken as a log, which is why the callers never
    // pass a ratio of zero or less.
    const double margin = std::abs(std::log(p.number("margin")));
    return {p.number("level"), study_of(p), margin_bound(margin, alternative, superiority), std::log(effect),
            log_scale_sd(p.number("cv")), alternative};
  }
  // On the additive scale the margin, the effect and sigma are used as given.
  return {p.number("level"), study_of(p), margin_bound(p.number("margin"), alternative, superiority), effect,
          p.number("sigma"), alternative};
}

Design noninferiority(const ParameterValues& p, double effect) {
  // The same placeholder rule as for equivalence: a ratio of zero or less becomes 1 before its log
  // is taken.
  const NoninferiorityMeansDesign design = noninferiority_of(p, on_log_scale(p) && effect <= 0 ? 1 : effect);
  return sized([design](std::int32_t n) { return noninferiority_means_power(design, subjects_at(design.study, n)); },
               least_at(design.study), true, parallel_second(design.study));
}

void noninferiority_check(const ParameterValues& p, std::vector<Refusal>& refusals) {
  // Only the SD the scale needs is checked; a missing margin is left to the spec, which declares
  // it as required.
  if (on_log_scale(p) ? !p.has("cv") : !p.has("sigma")) {
    refusals.push_back({on_log_scale(p) ? "cv" : "sigma", "missing; the test needs the design's SD"});
    return;
  }
  // A ratio margin of 1 has a log of 0, which would put the null bound at no effect.
  if (on_log_scale(p) && p.number("margin") == 1) {
    refusals.push_back({"margin", "a margin on the ratio scale must differ from 1"});
    return;
  }
  // Checked with the neutral effect 1, and the design's "sd" field is renamed to cv or sigma.
  if (const std::optional<DesignRefusal> refusal = noninferiority_means_refusal(noninferiority_of(p, 1))) {
    refusals.push_back({refusal->field == "sd" ? (on_log_scale(p) ? "cv" : "sigma") : refusal->field,
                        refusal->message});
  }
}

std::vector<DetectedMeasure> noninferiority_effect(const ParameterValues& p, std::int32_t size, double power,
                                                   const StopRequested& /*stop*/) {
  // The placeholder 1 is a ratio of 1 on the log scale, since the effect is logged, and a
  // difference of 1 otherwise. The solver replaces the effect anyway.
  const NoninferiorityMeansDesign design = noninferiority_of(p, 1);
  // With no estimate of the difference at this size, the test has no answer, so one "nearest"
  // entry with no value is returned.
  if (!difference_estimate(design.study, subjects_at(design.study, size))) return {{"nearest", "", std::nullopt}};
  const double difference = noninferiority_means_detectable(design, subjects_at(design.study, size), power);
  if (on_log_scale(p)) {
    // The difference is found on the log scale and exponentiated back into a ratio.
    return {{"nearest", "true ratio nearest the margin at which the power reaches the target", std::exp(difference)}};
  }
  return {{"nearest", "true difference nearest the margin at which the power reaches the target", difference}};
}

std::string noninferiority_caption(const ParameterValues& p) {
  // For example, "Superiority of means, parallel" or "Non-inferiority of means, paired, ratio
  // scale".
  return std::string(p.flag("superiority") ? "Superiority" : "Non-inferiority") + " of means, " +
         p.choice("design") + (on_log_scale(p) ? ", ratio scale" : "");
}

// Non-inferiority of two proportions.

NoninferiorityProportionsDesign proportions_of(const ParameterValues& p, double p2) {
  // The difference scale is used when no scale word matches.
  ProportionsScale scale = ProportionsScale::difference;
  for (const ScaleWord& word : PROPORTIONS_SCALE_WORDS) {
    if (word.word == p.choice("scale")) scale = word.scale;
  }
  const Alternative alternative = alternative_of(p);
  const bool superiority = p.flag("superiority");
  const double margin = p.number("margin");
  // On the difference scale the bound is a difference. On the ratio and odds-ratio scales the
  // margin is folded to |ln M|, placed by margin_bound, and exponentiated back, so the bound is
  // again a ratio. For example, 0.8 and 1.25 both fold to 0.223 before exp.
  const double bound = scale == ProportionsScale::difference
                           ? margin_bound(margin, alternative, superiority)
                           : std::exp(margin_bound(std::abs(std::log(margin)), alternative, superiority));
  // The ratio here gives the second group's size, not a scale; the scale is passed separately.
  return {p.number("level"), p.number("p1"), p2, p.number("ratio"), scale, bound, alternative};
}

Design noninferiority_proportions(const ParameterValues& p, double p2) {
  // A p2 outside the open interval (0, 1) is replaced by p1 as a placeholder. The power counts the
  // first group's N directly, and N2 always comes from the ratio.
  const NoninferiorityProportionsDesign design = proportions_of(p, p2 > 0 && p2 < 1 ? p2 : p.number("p1"));
  return sized([design](std::int32_t n) { return noninferiority_proportions_power(design, n); }, 1, true,
               [ratio = design.ratio](std::int32_t n) { return second_group_size(ratio, n); });
}

void noninferiority_proportions_check(const ParameterValues& p, std::vector<Refusal>& refusals) {
  // On the ratio and odds-ratio scales, a margin of 1 folds to a log of 0 and would sit at no
  // effect.
  if (p.choice("scale") != "difference" && p.number("margin") == 1) {
    refusals.push_back({"margin", "a margin on a ratio must differ from 1"});
    return;
  }
  // Checked with p2 = p1, so only the fixed parameters are judged here.
  if (const std::optional<DesignRefusal> refusal =
          noninferiority_proportions_refusal(proportions_of(p, p.number("p1")))) {
    refusals.push_back({refusal->field, refusal->message});
  }
}

std::vector<DetectedMeasure> noninferiority_proportions_effect(const ParameterValues& p, std::int32_t size,
                                                               double power, const StopRequested& /*stop*/) {
  // The solver receives a design with the placeholder p2 = p1 and searches p2 itself.
  return {{"p2", "proportion of the new treatment nearest the margin at which the power reaches the target",
           noninferiority_detectable_p2(proportions_of(p, p.number("p1")), size, power)}};
}

std::string noninferiority_proportions_caption(const ParameterValues& p) {
  // shortest gives the number in its shortest text form for the caption.
  return std::string(p.flag("superiority") ? "Superiority" : "Non-inferiority") + " of two proportions, p1 = " +
         shortest(p.number("p1")) + ", " + p.choice("scale");
}

// The exact binomial test.

BinomialDesign binomial_of(const ParameterValues& p, double p1) {
  return {p.number("level"), p.number("p0"), p1, alternative_of(p)};
}

Design binomial(const ParameterValues& p, double p1) {
  // A p1 outside the open interval (0, 1) becomes p0 as a placeholder.
  const BinomialDesign design = binomial_of(p, p1 > 0 && p1 < 1 ? p1 : p.number("p0"));
  // The power and the level lambdas each compute binomial_test_answer again for the same n. Power
  // is declared non-monotone, since it saws with N, and there is no second group.
  return sized([design](std::int32_t n) { return binomial_test_answer(design, n).power; }, 1, false, {},
               [design](std::int32_t n) { return binomial_test_answer(design, n).attained_level; });
}

std::vector<DetectedMeasure> binomial_effect(const ParameterValues& p, std::int32_t size, double power,
                                             const StopRequested& /*stop*/) {
  // The design is built with p1 = p0, and the solver searches both sides of p0; a side with no
  // answer is left without a value.
  const DetectableProportion found = binomial_detectable_p1(binomial_of(p, p.number("p0")), size, power);
  return {{"p1_above", "true proportion above p0", found.above},
          {"p1_below", "true proportion below p0", found.below}};
}

// The critical counts and the attained level of a discrete test at N.
std::vector<NamedQuantity> discrete_quantities(const DiscreteAnswer& answer, std::int32_t n) {
  std::vector<NamedQuantity> quantities;
  // Counts outside 0..n cannot be observed, so a lower count below 0 or an upper count above n
  // means that tail never rejects, and it is left out.
  if (answer.counts.lower >= 0) {
    quantities.push_back({"critical_lower", "rejects at this count or fewer", 1.0 * answer.counts.lower});
  }
  if (answer.counts.upper <= n) {
    quantities.push_back({"critical_upper", "rejects at this count or more", 1.0 * answer.counts.upper});
  }
  // The attained level is always reported, whichever tails appear.
  quantities.push_back({"attained_level", "the rejection probability under the null hypothesis",
                        answer.attained_level});
  return quantities;
}

std::vector<NamedQuantity> binomial_quantities(const ParameterValues& p, const Design& design, std::int32_t size) {
  (void)design;
  // The design is ignored; the answer is computed again from the parameters with p1 = p0, since
  // the critical counts come from the null.
  return discrete_quantities(binomial_test_answer(binomial_of(p, p.number("p0")), size), size);
}

std::string binomial_caption(const ParameterValues& p) {
  return "Exact binomial test, p0 = " + shortest(p.number("p0"));
}

// McNemar's test.

// The design of p12 with p21, or of the odds ratio with the discordant share.
McNemarDesign mcnemar_of(const ParameterValues& p, double effect) {
  // With p_discordant the effect is an odds ratio, converted by mcnemar_from_odds_ratio. Otherwise
  // the effect is p12, which is paired with p21.
  if (p.has("p_discordant")) {
    return mcnemar_from_odds_ratio(p.number("level"), p.number("p_discordant"), effect, alternative_of(p));
  }
  // Aggregate order: level, p12, p21, alternative.
  return {p.number("level"), effect, p.number("p21"), alternative_of(p)};
}

Design mcnemar(const ParameterValues& p, double effect) {
  // The size check of a host makes the design with a placeholder effect.
  const bool usable = p.has("p_discordant") ? effect > 0 : effect > 0 && effect + p.number("p21") <= 1;
  // An unusable effect is replaced by no effect: an odds ratio of 1, or p12 = p21.
  const McNemarDesign design = mcnemar_of(p, usable ? effect : (p.has("p_discordant") ? 1 : p.number("p21")));
  // Like the binomial test, the power is non-monotone, there is no second group, and the attained
  // level is computed separately.
  return sized([design](std::int32_t n) { return mcnemar_answer(design, n).power; }, 1, false, {},
               [design](std::int32_t n) { return mcnemar_answer(design, n).attained_level; });
}

void mcnemar_check(const ParameterValues& p, std::vector<Refusal>& refusals) {
  // Equal answers mean both or neither were given, and either way it is refused; exactly one of
  // the two is needed.
  if (p.has("p21") == p.has("p_discordant")) {
    refusals.push_back({"p21", "give {p21} (with {p12}) or {p_discordant} (with {odds_ratio}), one of them"});
  }
}

// With p21: p12 moved away from it (above, and for a two-sided test below
// too) until the power reaches the target, 60 halvings. With the discordant
// share: the engine's search of p12 with πD held, as odds ratios.
std::vector<DetectedMeasure> mcnemar_effect(const ParameterValues& p, std::int32_t size, double power,
                                            const StopRequested& /*stop*/) {
  if (p.has("p_discordant")) {
    const double discordant = p.number("p_discordant");
    // Holding πD fixed, the engine searches p12. Each p12 it finds is turned into an odds ratio as
    // p12 / (πD - p12), which is p12 / p21. For example, πD = 0.2 and p12 = 0.15 give 0.15 / 0.05
    // = 3.
    const DetectableProportion found = mcnemar_detectable_p12(mcnemar_of(p, 1), size, power);
    const auto odds = [&](std::optional<double> p12) -> std::optional<double> {
      if (!p12) return std::nullopt;
      return *p12 / (discordant - *p12);
    };
    return {{"or_high", "odds ratio above 1 at which the power reaches the target", odds(found.above)},
            {"or_low", "odds ratio below 1 at which the power reaches the target", odds(found.below)}};
  }
  const double p21 = p.number("p21");
  const Alternative alternative = alternative_of(p);
  // Without p_discordant, mcnemar_of takes the given p12 as the effect alongside the fixed p21.
  const auto power_at = [&](double p12) { return mcnemar_answer(mcnemar_of(p, p12), size).power; };
  const auto side = [&](double end) -> std::optional<double> {
    // A side whose far end does not reach the target has no answer. The negated test also rejects
    // a NaN power.
    if (!(power_at(end) >= power)) return std::nullopt;
    double from = p21;
    double to = end;
    // Bisection between p21 (no effect) and the end. `to` starts at an end that reaches the target
    // and moves only to midpoints that do, so the returned p12 always reaches the target. After 60
    // halvings the interval is 2^-60 of its first width.
    for (int step = 0; step < 60; ++step) {
      const double middle = (from + to) / 2;
      (power_at(middle) >= power ? to : from) = middle;
    }
    return to;
  };
  // The ends: p12 + p21 = 1, and a hair above 0.
  const std::optional<double> above = alternative == Alternative::less ? std::nullopt : side(1 - p21);
  const std::optional<double> below = alternative == Alternative::greater ? std::nullopt : side(1e-12);
  return {{"p12_high", "share of (1, 2) pairs above p21 at which the power reaches the target", above},
          {"p12_low", "share of (1, 2) pairs below p21 at which the power reaches the target", below}};
}

std::string mcnemar_caption(const ParameterValues& p) {
  // With p_discordant the caption names the discordant share; otherwise it names p21.
  if (p.has("p_discordant")) return "McNemar exact test, discordant " + shortest(p.number("p_discordant"));
  return "McNemar exact test, p21 = " + shortest(p.number("p21"));
}

// Fisher's exact test.

FisherDesign fisher_of(const ParameterValues& p, double p2) {
  return {p.number("level"), p.number("p1"), p2, p.number("ratio"), alternative_of(p)};
}

Design fisher(const ParameterValues& p, double p2) {
  // A p2 outside the open interval (0, 1) becomes p1 as a placeholder.
  const FisherDesign design = fisher_of(p, p2 > 0 && p2 < 1 ? p2 : p.number("p1"));
  return sized(
      [design](std::int32_t n) {
        const std::optional<FisherAnswer> answer = fisher_answer(design, n);
        // When fisher_answer returns nothing, NaN is reported for the power (and below for the
        // level) instead of failing.
        return answer ? answer->power : std::numeric_limits<double>::quiet_NaN();
      },
      1, false, [ratio = design.ratio](std::int32_t n) { return second_group_size(ratio, n); },
      [design](std::int32_t n) {
        const std::optional<FisherAnswer> answer = fisher_answer(design, n);
        return answer ? answer->attained_level : std::numeric_limits<double>::quiet_NaN();
      });
}

std::vector<DetectedMeasure> fisher_effect(const ParameterValues& p, std::int32_t size, double power,
                                           const StopRequested& stop) {
  // The only solver here that passes the stop request on.
  const DetectableSecondProportion found = fisher_detectable_p2(fisher_of(p, p.number("p1")), size, power, stop);
  return {{"p2_above", "proportion in group 2, above p1", found.above},
          {"p2_below", "proportion in group 2, below p1", found.below}};
}

std::string fisher_caption(const ParameterValues& p) {
  // The ratio is left out of the caption when it is 1.
  return "Fisher's exact test, p1 = " + shortest(p.number("p1")) +
         (p.number("ratio") == 1 ? "" : ", ratio " + shortest(p.number("ratio")));
}

// Every effect way of this family uses the given value as the effect, ignoring the levels and the
// other parameters.
double itself(std::int32_t /*levels*/, const ParameterValues& /*values*/, const Effect& e) { return e.value; }

}  // namespace

// One entry per effect way: its enum, its command-line name, its converter (always `itself`), and
// the kind, domain, symbol, label and meaning of its value.
std::vector<EffectWayInfo> equivalence_family_ways() {
  return {
      {EffectWay::true_difference, "difference", false, itself, ParameterKind::number, ANY_NUMBER, "D",
       "True difference", "true difference between the means, in the units of {sigma}"},
      {EffectWay::ratio_true, "ratio-true", false, itself, ParameterKind::number, POSITIVE, "R", "True ratio",
       "true ratio of the means (with {log})"},
      {EffectWay::p1_true, "p1", false, itself, ParameterKind::number, FRACTION, "P", "True proportion",
       "true proportion, other than {p0}"},
      {EffectWay::p2_true, "p2", false, itself, ParameterKind::number, FRACTION, "P",
       "Proportion of the new treatment", "proportion of the new treatment (group 2)"},
      {EffectWay::p12, "p12", false, itself, ParameterKind::number, FRACTION, "P", "Discordant share (1, 2)",
       "share of the pairs with a success under the first condition only, with {p21}"},
      {EffectWay::odds_ratio, "odds-ratio", false, itself, ParameterKind::number, POSITIVE, "OR", "Odds ratio",
       "odds ratio: the test's own meaning says of what"},
  };
}

std::vector<TestDescriptor> equivalence_family_tests() {
  const ParameterSpec lower = number_spec("lower", "L", "Lower bound",
                                          "lower equivalence bound: a difference below 0, or with {log} a ratio "
                                          "below 1");
  const ParameterSpec upper = number_spec("upper", "U", "Upper bound",
                                          "upper equivalence bound: a difference above 0, or with {log} a ratio "
                                          "above 1");
  // Required, unlike the bounds. On a ratio scale the builders fold a ratio M and 1/M to the same
  // |ln M|.
  const ParameterSpec margin{.name = "margin", .kind = ParameterKind::number, .domain = POSITIVE, .symbol = "M",
                             .label = "Margin",
                             .meaning = "the margin: a difference M > 0 (the null hypothesis is a difference of -M "
                                        "or worse; +M with less), or on a ratio scale a ratio (0.8 and 1.25 alike)"};
  const ParameterSpec scale{.name = "scale", .kind = ParameterKind::choice, .symbol = "SCALE", .label = "Scale",
                            .meaning = "the scale of the margin: p2 - p1, p2/p1, or the odds ratio of p2 to p1",
                            .choices = SCALES, .default_value = std::string("difference"),
                            .default_words = "default difference"};
  // The alternative means here what it means in every test; the one-sided
  // tests take two of its words.
  const std::string_view alternative_meaning = quorvan::alternative_spec().meaning;
  // Both alternatives share the generic spec's meaning and differ only in their words and default.
  const ParameterSpec one_sided = alternative_spec(ONE_SIDED, alternative_meaning, "greater");
  const ParameterSpec sided = alternative_spec(TWO_OR_ONE_SIDED, alternative_meaning, "two-sided");
  const ParameterSpec p0 = proportion_spec("p0", "Null proportion", "proportion under the null hypothesis");
  ParameterSpec p21 = proportion_spec("p21", "Discordant share (2, 1)",
                                      "share of the pairs with a success under the second condition only, with "
                                      "{p12}");
  // McNemar takes either p21 or p_discordant, so neither may be required; mcnemar_check demands
  // exactly one of them.
  p21.optional = true;
  ParameterSpec discordant = proportion_spec("p_discordant", "Discordant share",
                                             "share of the discordant pairs p12 + p21, with {odds_ratio}");
  discordant.optional = true;
  const ParameterSpec p1 = proportion_spec("p1", "Proportion in group 1", "proportion in group 1");
  // The six descriptors. The means tests count N in the units of subjects_at and start at 2; the
  // others start at 1. Only the discrete tests get the attained_level column. Binomial and Fisher
  // have no check function, and Fisher has no quantities.
  return {
      {.test = Test::equivalence, .name = "equivalence",
       .title = "equivalence of two means by two one-sided t tests (TOST)",
       .parameters = {layout_spec(), ratio_spec(), log_spec(), lower, upper, sigma_spec(), cv_spec()},
       .ways = {EffectWay::true_difference, EffectWay::ratio_true}, .single_measure = EffectWay::true_difference,
       .least_size = 2, .size_counts = SizeCounts::subjects, .make_design = equivalence,
       .find_detectable_effect = equivalence_effect, .caption = equivalence_caption, .method = EQUIVALENCE_METHOD,
       .check = equivalence_check, .quantities = equivalence_quantities,
       .help_notes = "N counts the pairs (paired), the observations (onesample), the first group\n"
                     "(parallel: N2 = R*N1), or the subjects of each of the two sequences (crossover\n"
                     "and replicates: 2N in all).\n"
                     "The SD each design takes: parallel and onesample that of an observation, paired\n"
                     "that of the differences, crossover and the replicates the within-subject SD.\n"
                     "Additive: --lower, --upper, --sigma and --difference. Ratio: --log with the\n"
                     "limits as --lower and --upper, --cv and --ratio-true.\n"
                     "--solve effect gives the range of true values whose power reaches the target.",
       .help_examples = "quorvan --test equivalence --design crossover --log --lower 0.8 --upper 1.25 \\\n"
                        "        --cv 0.2 --ratio-true 0.95 --solve size --power 0.8\n"
                        "quorvan --test equivalence --lower -19.2 --upper 19.2 --sigma 18 \\\n"
                        "        --difference -4 --sizes 15:15"},
      {.test = Test::binomial, .name = "binomial", .title = "exact test of one proportion with N observations",
       .parameters = {p0, sided}, .ways = {EffectWay::p1_true}, .single_measure = EffectWay::p1_true,
       .least_size = 1, .size_counts = SizeCounts::total, .make_design = binomial,
       .find_detectable_effect = binomial_effect, .caption = binomial_caption, .method = EXACT_BINOMIAL_METHOD,
       .quantities = binomial_quantities, .columns = attained_level_column,
       .help_notes = "The critical counts come from the binomial null, each tail at most A/2 when\n"
                     "two-sided. The power saws up and down with N: --power gives the first N that\n"
                     "reaches it and the N from which every N up to twice it does.\n"
                     "--solve effect gives the true proportion above and below p0.",
       .help_examples = "quorvan --test binomial --p0 0.65 --p1 0.8 --alternative greater --sizes 20:20\n"
                        "quorvan --test binomial --p0 0.65 --p1 0.8 --alternative greater --power 0.8"},
      {.test = Test::noninferiority, .name = "noninferiority",
       .title = "non-inferiority or superiority of two means by a margin",
       .parameters = {layout_spec(), ratio_spec(), log_spec(), margin, superiority_spec(), one_sided,
                      sigma_spec(), cv_spec()},
       .ways = {EffectWay::true_difference, EffectWay::ratio_true}, .single_measure = EffectWay::true_difference,
       .least_size = 2, .size_counts = SizeCounts::subjects, .make_design = noninferiority,
       .find_detectable_effect = noninferiority_effect, .caption = noninferiority_caption,
       .method = NONINFERIORITY_MEANS_METHOD, .check = noninferiority_check,
       .help_notes = "Higher is better unless --alternative less; the null hypothesis is a difference\n"
                     "of -M or worse (+M with less; --superiority turns the margin's side).\n"
                     "N counts as for the test equivalence.",
       .help_examples = "quorvan --test noninferiority --design parallel --margin 5 --sigma 12 \\\n"
                        "        --difference 0 --power 0.9"},
      {.test = Test::noninferiority_proportions, .name = "noninferiority-proportions",
       .title = "non-inferiority of two proportions by the score method",
       .parameters = {p1, ratio_spec(), scale, margin, superiority_spec(), one_sided},
       .ways = {EffectWay::p2_true}, .single_measure = EffectWay::p2_true, .least_size = 1,
       .size_counts = SizeCounts::first_group, .make_design = noninferiority_proportions,
       .find_detectable_effect = noninferiority_proportions_effect, .caption = noninferiority_proportions_caption,
       .method = NONINFERIORITY_PROPORTIONS_METHOD, .check = noninferiority_proportions_check,
       .help_notes = "The score test of Farrington and Manning, its null variance from the\n"
                     "restricted maximum likelihood estimates, on the difference p2 - p1, the ratio\n"
                     "p2/p1 or the odds ratio; p1 the reference, p2 the new treatment.",
       .help_examples = "quorvan --test noninferiority-proportions --p1 0.8 --margin 0.1 --p2 0.8 \\\n"
                        "        --level 0.025 --power 0.9"},
      {.test = Test::mcnemar, .name = "mcnemar", .title = "McNemar's exact test of N pairs",
       .parameters = {p21, discordant, sided}, .ways = {EffectWay::p12, EffectWay::odds_ratio},
       .single_measure = EffectWay::p12, .least_size = 1,
       .size_counts = SizeCounts::pairs, .make_design = mcnemar, .find_detectable_effect = mcnemar_effect,
       .caption = mcnemar_caption, .method = MCNEMAR_METHOD, .check = mcnemar_check,
       .columns = attained_level_column,
       .meanings = {{"odds-ratio", "odds ratio p12/p21 of the discordant pairs, other than 1, with {p_discordant}"}},
       .help_notes = "The exact conditional test of the discordant pairs, its power summed over\n"
                     "their number. The effect: --p12 with --p21, or --odds-ratio (p12/p21) with\n"
                     "--p-discordant (p12 + p21). The power saws with N, as for the test binomial.",
       .help_examples = "quorvan --test mcnemar --p12 0.15 --p21 0.05 --power 0.8\n"
                        "quorvan --test mcnemar --p-discordant 0.2 --odds-ratio 3 --power 0.8"},
      {.test = Test::fisher, .name = "fisher", .title = "Fisher's exact test of two proportions, N1 and N2 = R*N1",
       .parameters = {p1, ratio_spec(), sided}, .ways = {EffectWay::p2}, .single_measure = EffectWay::p2,
       .least_size = 1, .size_counts = SizeCounts::first_group, .make_design = fisher,
       .find_detectable_effect = fisher_effect, .caption = fisher_caption, .method = FISHER_METHOD,
       .columns = attained_level_column,
       .help_notes = "The exact power over both binomials. The power saws with N, as for the test\n"
                     "binomial.",
       .help_examples = "quorvan --test fisher --p1 0.6 --p2 0.4 --power 0.8"},
  };
}

const char* equivalence_family_way_refused(Test test, const ParameterValues& values, EffectWay way) {
  // Each McNemar way needs its partner parameter: p12 goes with p21, and the odds ratio goes with
  // p_discordant.
  if (test == Test::mcnemar) {
    if (way == EffectWay::p12 && !values.has("p21")) return "p12 goes with --p21";
    if (way == EffectWay::odds_ratio && !values.has("p_discordant")) return "the odds ratio goes with --p-discordant";
    return nullptr;
  }
  // Only the two means tests tie their effect way to --log; all other tests accept every way they
  // list.
  if (test != Test::equivalence && test != Test::noninferiority) return nullptr;
  if (way == EffectWay::ratio_true && !values.flag("log")) return "the true ratio goes with --log";
  if (way == EffectWay::true_difference && values.flag("log")) return "with --log the effect is --ratio-true";
  return nullptr;
}

void equivalence_family_effect_refusals(Test test, const ParameterValues& values, const Effect& effect,
                                        std::vector<Refusal>& refusals) {
  // At p1 = p0 the binomial test has no effect to detect.
  if (test == Test::binomial && effect.value == values.number("p0")) {
    refusals.push_back({"p1", "expects a proportion other than {p0}", RefusalShows::field_and_value});
  }
  if (test == Test::mcnemar && effect.way == EffectWay::odds_ratio && effect.value == 1) {
    refusals.push_back({"odds_ratio", "expects an odds ratio other than 1", RefusalShows::field_and_value});
  }
  // The negated comparison also refuses a NaN sum. For example, p12 = 0.7 with p21 = 0.4 adds up
  // to 1.1 and is refused.
  if (test == Test::mcnemar && effect.way == EffectWay::p12 && !(effect.value + values.number("p21") <= 1)) {
    refusals.push_back({"p12", "expects at most 1 - {p21}: the discordant shares add up to at most 1",
                        RefusalShows::field_and_value});
  }
}

void equivalence_family_search_refusals(Test test, const ParameterValues& values, const Effect& effect,
                                        std::vector<Refusal>& refusals) {
  // Appended to every message here: these targets are ones whose power never rises above the
  // level.
  const std::string never = ": the power stays at most the level at every size";
  const bool ratio = values.flag("log");
  const std::string effect_words = ratio ? "the true ratio " : "the true difference ";
  const std::string value = shortest(effect.value);
  const std::string field = ratio ? "ratio_true" : "difference";
  // The design is built with the effect as given, so the refusal judges the user's value itself
  // against the bounds.
  if (test == Test::equivalence && equivalence_target_refusal(equivalence_of(values, effect.value))) {
    refusals.push_back({field,
                        effect_words + value + " lies outside the equivalence " + (ratio ? "limits" : "bounds") +
                            " (" + shortest(values.number("lower")) + ", " + shortest(values.number("upper")) +
                            ")" + never,
                        RefusalShows::message});
  }
  if (test == Test::noninferiority) {
    const NoninferiorityMeansDesign design = noninferiority_of(values, effect.value);
    if (noninferiority_means_target_refusal(design)) {
      // noninferiority_of stores the log bound on the ratio scale, so it is exponentiated for the
      // message.
      const double bound = ratio ? std::exp(design.bound) : design.bound;
      refusals.push_back({field,
                          effect_words + value + " lies on the null hypothesis's side of the margin (" +
                              (ratio ? "ratio " : "difference ") + shortest(bound) + ")" + never,
                          RefusalShows::message});
    }
  }
  if (test == Test::noninferiority_proportions) {
    // The effect here is p2, and the bound is shown on the chosen scale.
    const NoninferiorityProportionsDesign design = proportions_of(values, effect.value);
    if (noninferiority_proportions_target_refusal(design)) {
      refusals.push_back({"p2",
                          "p2 = " + value + " lies on the null hypothesis's side of the margin (the " +
                              values.choice("scale") + " bound " + shortest(design.bound) + ", p1 = " +
                              shortest(values.number("p1")) + ")" + never,
                          RefusalShows::message});
    }
  }
  // The exact tests: an effect on the side a one-sided alternative does not test.
  std::optional<DesignRefusal> side;
  // At most one of these three applies, since the test is only one of them.
  if (test == Test::binomial) side = binomial_refusal(binomial_of(values, effect.value));
  if (test == Test::mcnemar) side = mcnemar_refusal(mcnemar_of(values, effect.value));
  if (test == Test::fisher) side = fisher_refusal(fisher_of(values, effect.value));
  if (side) {
    std::string way = effect_way(effect.way).name;
    // Effect way names use dashes, as in "odds-ratio", while refusal fields use underscores, as
    // "odds_ratio" does in effect_refusals. The message keeps the dashed name.
    std::replace(way.begin(), way.end(), '-', '_');
    refusals.push_back({way, std::string(effect_way(effect.way).name) + " = " + value + ": " + side->message + never,
                        RefusalShows::message});
  }
}

}  // namespace quorvan

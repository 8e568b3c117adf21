// The catalogue of tests: one descriptor per test, from which every host (the
// dialogue, the command line, a module or a page) builds its designs. A
// descriptor names the test, declares its design parameters as data
// (power/parameters.h) and the ways its effect may be given, makes its
// design from the values a host read, refuses what it cannot compute (with
// the field and the message), and finds its smallest detectable effect. The
// dispatch on a design (its table, its power at a size, its smallest size)
// is here as well, so that a host never switches on the test.
//
// Adding a test: a test writes its engine code and one catalogue entry, and
// touches no host.
// 1. The design: either a PowerAtSize (power/sized_power.h: power(n), least
//    size, second group's size, whether the power rises with N) made into a
//    SizedPowerDesign, which needs nothing more; or, for a test with a table
//    of its own, a Design alternative with its three dispatch routines below.
// 2. Its parameters: a ParameterSpec each (power/parameters.h), reusing
//    those of catalogue.cpp that mean the same thing (level, alternative,
//    ratio, ...): name, kind, domain, default, symbol, label, meaning.
// 3. Its effect ways (EffectWay, EFFECT_WAYS: name, kind, domain,
//    conversion, companions), reusing the existing ones where they fit.
// 4. One TestDescriptor in TESTS (catalogue.cpp) and its Test enumerator:
//    name, title, parameters, ways, method, what N counts, make_design,
//    detectable_effect (one or several measures: each convention side by
//    side), caption; and optionally `check` (its cross-field refusals, each
//    with its field and message), `quantities` (named values of an answer:
//    λ, df, the attained level, ...), `columns` (extra per-row values),
//    `tables` (small named tables such as boundaries per look),
//    `boundaries` (the bounds of a design with several looks, for their
//    plot) and `counts_of_design` (what N counts, where the design decides).
// The command line's options and help, the module's keywords and the page's
// form, checks and outputs follow from the entry.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "power/chi_square_test.h"
#include "power/correlation_power.h"
#include "power/detectable_effect.h"
#include "power/f_test.h"
#include "power/parameters.h"
#include "power/plan.h"
#include "power/proportions_power.h"
#include "power/sized_power.h"
#include "power/t_test.h"

namespace quorvan {

// The tests, in the catalogue's order: those of the dialogue's modes 1 to 7,
// then the tests only the other hosts offer.
enum class Test {
  anova, twoway, blocks, paired, ftest, correlation, proportions, ttest, onesample, regression, chisq,
  rmanova, ancova,
  equivalence, binomial, noninferiority, noninferiority_proportions, mcnemar, fisher,
  survival, sequential,
  cluster, rmsea, logistic, poisson, rates, correlations, dependent_correlations,  // power/catalogue_regressions.cpp
  wilcoxon, mannwhitney,  // power/catalogue_rank_tests.cpp
  mixed,  // power/catalogue_mixed.cpp
};

// The ways of giving a test's effect, each named as the command line's option.
// r2_full goes with Effect::reduced (the R² of the reduced model); cell_means
// with Effect::effects (the A·B cell means, row by row) and Effect::sd.
// true_difference, ratio_true: the true difference of means (with the design's
// own SD) and the true ratio of means; p1_true: one proportion's true value;
// p2_true: the new treatment's proportion, which may equal the reference's;
// p12: the share of discordant pairs of the (1, 2) kind; odds_ratio: p12/p21;
// event_rate: logistic's event rate at X = 1 of a binary predictor.
enum class EffectWay {
  effects, range, delta, f, difference, d, c, rho, p2, f2, r2, r2_full, w, cell_means,
  eta2, partial_eta2, measure_means,
  true_difference, ratio_true, p1_true, p2_true, p12, odds_ratio,
  hazard_ratio,
  rmsea1, rate_ratio, rho2, event_rate,  // power/catalogue_regressions.cpp
  p_greater,  // power/catalogue_rank_tests.cpp
  scale,  // power/catalogue_mixed.cpp
};

// Which effect of a two-way design is tested.
enum class TwoWayEffect { a, b, interaction };

// A choice of a design as every host spells it (the command line's option
// values, the module's and the page's words).
template <typename Value>
struct Choice {
  std::string_view word;
  Value value;
};
// The description of --method, which tests share by name (one description per
// name): the proportions' methods; each other test that takes --method states
// its own meaning (TestDescriptor::meanings) and has its own choices.
inline constexpr std::string_view METHOD_MEANING =
    "the method of the power: the normal approximation with the continuity correction, without it "
    "(as {no_correction}), or the arcsine transformation (Cohen's h)";

inline constexpr std::array<Choice<Alternative>, 3> ALTERNATIVE_WORDS = {
    {{"two-sided", Alternative::two_sided}, {"greater", Alternative::greater}, {"less", Alternative::less}}};
inline constexpr std::array<Choice<TwoWayEffect>, 3> TWO_WAY_EFFECT_WORDS = {
    {{"a", TwoWayEffect::a}, {"b", TwoWayEffect::b}, {"interaction", TwoWayEffect::interaction}}};

// The value spelt `word`, or empty.
template <typename Value, std::size_t N>
std::optional<Value> chosen(const std::array<Choice<Value>, N>& choices, std::string_view word) {
  for (const Choice<Value>& choice : choices) {
    if (choice.word == word) return choice.value;
  }
  return std::nullopt;
}

// The word of `value`.
template <typename Value, std::size_t N>
std::string_view word_of(const std::array<Choice<Value>, N>& choices, Value value) {
  for (const Choice<Value>& choice : choices) {
    if (choice.value == value) return choice.word;
  }
  return choices.front().word;
}

// The most effects EffectWay::effects takes.
constexpr int MAX_EFFECTS = 50;

// The common choices' values, as parameters of kind choice take them.
Alternative alternative_of(const ParameterValues& values);     // "alternative"
TwoWayEffect two_way_effect_of(const ParameterValues& values);  // "effect"

// An effect given one way: `value`, or `effects` (one per group or level of
// A, or the cell means) for the ways of kind list and matrix; `sd` for the
// ways that take one; `reduced` for r2_full.
struct Effect {
  EffectWay way = EffectWay::delta;
  double value = 0;
  std::span<const double> effects = {};
  double sd = 0;
  double reduced = 0;  // r2_full: the reduced model's R²
};

// The parameters that go with some effect ways: the standard deviation and
// the reduced model's R².
const ParameterSpec& sd_spec();
const ParameterSpec& r2_reduced_spec();
// Every companion of an effect way (sd, r2_reduced).
std::vector<const ParameterSpec*> companion_specs();
// The level of every test (α, default 0.05).
const ParameterSpec& level_spec();
// The alternative (two-sided, greater, less) and the ratio N2/N1 of the tests that take them.
const ParameterSpec& alternative_spec();
const ParameterSpec& ratio_spec();
// The degrees of freedom of a chi-square statistic (chisq, rmsea).
const ParameterSpec& chi_square_df_spec();

// A way of giving the effect as data: its name (the command line's option
// without the dashes, "r2-full"), its kind (number, list, matrix), the domain
// of each value, its symbol, label and usual meaning, its companions (sd,
// r2_reduced), and the conversion to the test's effect parameter (see
// effect_parameter). `levels` is the number of levels of the factor tested
// (TestDescriptor::levels), 0 where the test has none.
struct EffectWayInfo {
  EffectWay way;
  const char* name;
  bool takes_sd;
  double (*parameter)(std::int32_t levels, const ParameterValues& values, const Effect& effect);
  ParameterKind kind;
  Domain domain;
  std::string_view symbol;
  std::string_view label;
  std::string_view meaning;
  std::string_view domain_words = {};  // a list's domain in words, where its rule says more
  const ParameterSpec* companion = nullptr;  // besides sd: r2_full's r2_reduced
  // A plot of power against the effect may go along it by its name (delta),
  // besides along the test's single measure.
  bool swept_by_name = false;
};

// What a test's sample size N counts.
enum class SizeCounts {
  per_cell,     // observations in each cell (or blocks)
  pairs,        // pairs of observations
  first_group,  // the first group's size; the second is ratio·N rounded up
  total,        // all the observations (one sample, a regression, a chi-square test)
  per_group,    // each of equal groups
  subjects,     // subjects, each measured several times
  clusters,     // clusters of observations
  events,       // events (a survival test)
};

// What N counts in the design `values` of `test`: its descriptor's
// counts_of_design, or size_counts.
SizeCounts size_counts(Test test, const ParameterValues& values);

// What N counts, as the hosts' outputs name it ("per_cell", "pairs", "first_group", "total", ...).
const char* size_counts_name(SizeCounts counts);

// What N counts in words: an axis label ("Pairs"), what follows "N = 20"
// in a legend (" pairs"), a table's size column heading ("(pairs)"), and
// what follows a size in an answer ("97 pairs", "45 per cell").
struct SizeWords {
  const char* axis;
  const char* legend;
  const char* heading;
  const char* after_size;
};
SizeWords size_words(SizeCounts counts);

using Design = std::variant<FTestDesign, CorrelationDesign, ProportionsDesign, TTestDesign, SizedPowerDesign>;

// Whether the power of `design` rises with N: false for a generic design
// whose model saws (PowerAtSize::monotone), a discrete test's.
inline bool power_monotone(const Design& design) {
  const auto* sized = std::get_if<SizedPowerDesign>(&design);
  return sized == nullptr || sized->model->monotone();
}

// One measure of a smallest detectable effect: its name (as the csv and json
// outputs name it), its meaning in words, and its value (empty: no effect
// reaches the power at that size).
struct DetectedMeasure {
  const char* name;
  const char* meaning;
  std::optional<double> value;
};

// A named quantity of an answer (λ, df2, an attained level, a critical
// count): its name as the outputs write it, its meaning, its value. Empty
// value: not computed, and the meaning says why.
struct NamedQuantity {
  std::string name;
  std::string meaning;
  std::optional<double> value;
};

// A small named table of an answer (the boundaries per look of a sequential
// design): its name, its meaning, its column names and its rows.
struct NamedTable {
  std::string name;
  std::string meaning;
  std::vector<std::string> columns;
  std::vector<std::vector<double>> rows;
};

// What an answer at one size declares beyond its power: the test's named
// quantities and small tables (both empty for a test that declares none).
struct AnswerDetails {
  std::vector<NamedQuantity> quantities;
  std::vector<NamedTable> tables;
  bool empty() const { return quantities.empty() && tables.empty(); }
};

// A refusal of a design or an effect: the field (a parameter's or effect
// way's name, "level", "sizes", "size") and the message. The message names
// other fields in braces ("expects at most {predictors} 3"): each host
// spells them its own way (field_names_spelt).
// How a host shows it: the field ("--effects: the effects are all equal"),
// the field with the value given ("--tested '5': expects at most
// --predictors 3"), the design's fields given ("--levels-a 3 --effect
// interaction: ..."), or the message alone, which says itself what it
// refuses ("d = 0.3 with --alternative less: ...").
enum class RefusalShows { field, field_and_value, design, message };
struct Refusal {
  std::string field;
  std::string message;
  RefusalShows shows = RefusalShows::field;
  std::string value = {};  // the value refused, where a list holds several; empty: the one given
};

// The boundaries of a design that looks at its data several times, on the
// scale of the standardized statistic Z (large in the effect's direction),
// at each look's information fraction.
struct LookBoundaries {
  std::vector<double> timing;    // t_1 < … < t_K = 1
  std::vector<double> efficacy;  // c_k: H0 rejected at Z ≥ c_k (+∞: not at that look)
  std::vector<double> futility;  // a_k: stop for futility at Z ≤ a_k; empty: no futility bounds
  bool two_sided = false;        // rejected at Z ≤ −c_k too; futility then at |Z| < a_k
  std::string efficacy_method;   // how the bounds were found, as a legend names them
  std::string futility_method;
};

// The meaning a test gives to one of its effect ways or their companions
// ("sd": "standard deviation of the differences, with {difference}"), where
// the usual one says too little.
struct MeaningOf {
  std::string_view name;
  std::string_view meaning;
};

// A design parameter that a search finds besides the size and the level (a
// cluster trial's cluster size): the smallest value at which `size` reaches
// `power` with `effect`, and its power; or, when none does, why.
struct ParameterFound {
  std::optional<double> value;
  double power = 0;
  std::string why = {};
};
struct ParameterSearch {
  const char* parameter;  // its name ("cluster_size"); the command line's --solve cluster-size
  ParameterFound (*smallest)(const ParameterValues& values, const Effect& effect, std::int32_t size, double power);
};

struct TestDescriptor {
  Test test;
  const char* name;   // "anova", the command line's --test
  const char* title;  // "one-way analysis of variance: K groups of N"
  std::vector<ParameterSpec> parameters;
  std::vector<EffectWay> ways;  // the ways its effect may be given, the usual first
  EffectWay single_measure;     // the measure it takes as one number (plots against it)
  std::int32_t least_size;      // below it the test has no power at any design
  SizeCounts size_counts;       // what N counts (its usual design's, see counts_of_design)
  // The design of `values` with the test's effect parameter: for the F
  // tests λ₁ (for twoway that of a level of factor A, the design's λ₁ being
  // B times it), ρ for the correlation test, P2 for two proportions.
  Design (*make_design)(const ParameterValues& values, double effect_parameter);
  // The smallest detectable effect at `size` with `power` (0 < power < 1),
  // in the test's measures:
  // - anova, blocks: lambda1, delta = lambda1/K and f = √delta;
  // - twoway: lambda1 of a cell, delta = lambda1/(B·A) (per level of A) and f = √delta;
  // - paired: d, the mean difference over its standard deviation (√lambda1);
  // - ftest: c (lambda1);
  // - ttest, onesample, and paired with a one-sided alternative: d;
  // - regression: f2 and r2 (= f2/(1 + f2); f2 alone with some predictors tested);
  // - chisq: w;
  // - correlation: rho, the smallest |ρ|;
  // - proportions: p2_above and p2_below, the nearest P2 above and below P1.
  // Fails with a numerical routine's RoutineFailure (power/detectable_effect.h);
  // throws SearchStopped once `stop` answers true (asked before each power
  // evaluation of the searches that take it: the F, t, chi-square,
  // correlation, proportions, Fisher, repeated-measures, ANCOVA and mixed
  // designs').
  std::vector<DetectedMeasure> (*find_detectable_effect)(const ParameterValues& values, std::int32_t size,
                                                          double power, const StopRequested& stop);
  std::vector<DetectedMeasure> detectable_effect(const ParameterValues& values, std::int32_t size, double power,
                                                 const StopRequested& stop = {}) const {
    return find_detectable_effect(values, size, power, stop);
  }
  // The test and its design in a few words, as a plot's title begins
  // ("One-way ANOVA, 3 groups"); numbers in their shortest round-trip form.
  std::string (*caption)(const ParameterValues& values);
  // The method of its power, as an answer names it ("exact noncentral F").
  const char* method;
  // The levels of the factor whose effect is tested (one effect each for
  // EffectWay::effects); null for the tests without such a factor.
  std::int32_t (*levels)(const ParameterValues& values) = nullptr;
  // The parameter holding the value of its effect parameter under the null
  // hypothesis ("p1"), or null_at_zero for a null value of 0; a one-sided
  // alternative's side is taken from it, so that a search with an effect on
  // the excluded side is refused. Neither: no such refusal (the tests whose
  // null value is neither, as a ratio's 1 or a margin's edge).
  const char* null_effect = nullptr;
  bool null_at_zero = false;
  // Its cross-field refusals of a design whose fields are each in their
  // domain, in the order a reader would fix them; null: none.
  void (*check)(const ParameterValues& values, std::vector<Refusal>& refusals) = nullptr;
  // Its refusals of a design asked for its smallest detectable effect (the
  // search starts from the design's null value); null: none.
  void (*effect_question_check)(const ParameterValues& values, std::vector<Refusal>& refusals) = nullptr;
  // Named quantities of an answer at `size`; null: none.
  std::vector<NamedQuantity> (*quantities)(const ParameterValues& values, const Design& design,
                                           std::int32_t size) = nullptr;
  // Extra values of a table's row at `size`, by name; null: none.
  std::vector<NamedQuantity> (*columns)(const Design& design, std::int32_t size) = nullptr;
  // Small named tables of an answer at `size`; null: none.
  std::vector<NamedTable> (*tables)(const ParameterValues& values, const Design& design,
                                    std::int32_t size) = nullptr;
  std::vector<MeaningOf> meanings = {};
  // What N counts where it depends on the design (a sequential design's
  // endpoint: events for the log-rank test); null: size_counts.
  SizeCounts (*counts_of_design)(const ParameterValues& values) = nullptr;
  // The boundaries of a design with several looks (drawn against the
  // information fraction); null for a test with one look.
  LookBoundaries (*boundaries)(const ParameterValues& values) = nullptr;
  // Its help besides its title and options: how its effect is given and
  // what --solve effect gives, then example command lines, one per line.
  std::string help_notes = {};
  std::string help_examples = {};
  // The design of `values` with `effect` itself, for a test whose ways are
  // not conversions of one effect parameter (a rank test's d or Noether's
  // P(X > Y), two methods); null: make_design of the way's conversion.
  Design (*make_effect_design)(const ParameterValues& values, const Effect& effect) = nullptr;
  // The design parameter a search finds at a given size, if any.
  std::optional<ParameterSearch> parameter_search = {};
  // The method of a design of `values`, where the test lets the user choose
  // it (--method, --correction): what an answer names; null: `method`.
  std::string (*method_chosen)(const ParameterValues& values) = nullptr;

  std::string method_of(const ParameterValues& values) const {
    return method_chosen != nullptr ? method_chosen(values) : std::string(method);
  }
};

// The words of the choice `values` has for `spec`, as an answer names a
// chosen method: "Hsieh, Bloch and Larsen (1998), --method hsieh".
std::string chosen_words(const ParameterSpec& spec, const ParameterValues& values);

// Every test, in the order of the enum Test.
std::span<const TestDescriptor> catalogue();
const TestDescriptor& descriptor(Test test);
// The test named `name` ("anova"); null for none.
const TestDescriptor* descriptor_named(std::string_view name);

const EffectWayInfo& effect_way(EffectWay way);
// The way named `name` ("r2-full" or "r2_full") among the test's; null for none.
const EffectWayInfo* effect_way_named(const TestDescriptor& test, std::string_view name);

// The meaning of the effect way or companion `name` in `test` (its own, or
// the usual `usual`).
std::string_view meaning_in(const TestDescriptor& test, std::string_view name, std::string_view usual);

// The parameter of the test named `name` (level included); null for none.
const ParameterSpec* parameter_named(const TestDescriptor& test, std::string_view name);

// What a parameter accepts in words ("a whole number from 2 to 2147483647",
// "two-sided, greater or less", "no value" for a flag).
std::string accepted_words(const ParameterSpec& spec);

// The companions that some of the test's ways take and that are not design
// parameters of the test (a mixed design's sd, a list, is its own), in the
// order of companion_specs.
std::vector<const ParameterSpec*> effect_companions(const TestDescriptor& test);

// The measure of a plot of power against the effect, by the word a host
// names it with: "effect" for the test's single measure, or the name of one
// of its ways swept by name ("delta"); empty for another word.
std::optional<EffectWay> swept_measure_named(const TestDescriptor& test, std::string_view word);

// An effect way of `test` as a parameter: its name, kind, domain, symbol,
// label and meaning in that test.
ParameterSpec way_spec(const TestDescriptor& test, EffectWay way);

// The level and the defaults of the test's parameters (those that have one).
ParameterValues defaults_of(const TestDescriptor& test);

// The value a parameter left out takes as the test understands it: its
// default, or the value of the parameter it defaults from; null for none.
const ParameterValue* understood_value(const ParameterSpec& spec, const ParameterValues& values);

// The levels of the factor whose effect is tested (TestDescriptor::levels),
// 0 for a test without one.
std::int32_t tested_levels(Test test, const ParameterValues& values);

// Why `way` cannot give the effect of `test` with `values` (the ways the
// descriptor lists may not all suit every design: the cell means give the
// twoway interaction only, the interaction needs interactions in the model),
// or null when it can.
const char* effect_way_refused(Test test, const ParameterValues& values, EffectWay way);

// The measure a plot of power against the effect sweeps for the design
// `values`: the test's single measure, or where the design gives its effect
// another way (a sequential design's endpoint, a ratio on the log scale), the
// first of the test's ways that takes one number and that the design accepts.
EffectWay plotted_measure(Test test, const ParameterValues& values);

// Every refusal of the design `values` of `test`: first each field outside
// its domain (or missing, or of another kind), then the cross-field checks.
// Empty: the design can be computed.
std::vector<Refusal> design_refusals(Test test, const ParameterValues& values);

// Every refusal of `effect` given `values` (a design without refusals):
// the way's values and companions in their domains, then the rules that
// join them (the effects all equal, the cell means without interaction,
// r2_reduced not below r2_full, p2 equal to p1, ...).
std::vector<Refusal> effect_refusals(Test test, const ParameterValues& values, const Effect& effect);

// What a host asks of a design: a table of sizes, a power target, power
// curves against the effect at some sizes, or a search for the smallest
// effect, the smallest size or the level; the
// largest size it asks about (the range's last, the size given; 0: none)
// and the power it asks for (0: none).
enum class Asks { sizes, power_target, curves, effect, size, level };
struct Question {
  Asks asks;
  std::int32_t largest_size = 0;
  double power = 0;
};

// A question's power target in the design: each parameter of `test` that
// follows it (ParameterSpec::follows_power, such as a sequential design's
// power) and that the user left out (`given` names those given) takes
// `power` (nothing changes for power ≤ 0: no target). Returns the refusals:
// a parameter given with another value than the target, then those of the
// design so completed (design_refusals), a followed field named "power".
std::vector<Refusal> follow_power_target(Test test, ParameterValues& values,
                                         const std::function<bool(std::string_view name)>& given, double power);

// Every refusal of `question` of the design `values` (a design without
// refusals): a second group past the largest sample size at the largest
// first group asked ("sizes" for a table of sizes, else "size"); a power at
// or below the level where the smallest effect or size is asked ("power"),
// which no effect is needed for.
std::vector<Refusal> question_refusals(Test test, const ParameterValues& values, const Question& question);
// The refusals of the span LO to HI of a plot of power against the measure
// `way` (field "effect_range"): each end a value of the way's domain, and LO
// below HI. The values inside that the way excludes (0 of a nonzero
// measure, p2 = p1) are left out of the curves, not refused.
std::vector<Refusal> effect_range_refusals(EffectWay way, double low, double high);
// The refusals of a search for the smallest size reaching a power with
// `effect` (a design and an effect without refusals): an effect on the side
// that a one-sided alternative excludes (or at the null value), whose power
// never exceeds the level at any size, so that no size reaches the power;
// a true difference outside equivalence bounds or on the null hypothesis's
// side of a non-inferiority margin, for the same reason
// (equivalence_family_search_refusals).
std::vector<Refusal> size_search_refusals(Test test, const ParameterValues& values, const Effect& effect);

// A refusal's message with each {name} spelt by `spell` (the command line
// writes "--name", the module and the page the name itself).
std::string spelt_message(const std::string& message, const std::function<std::string(std::string_view)>& spell);

// The test's effect parameter of `effect`, by the way's conversion:
// - effects: λ₁ = SS/sd² with SS the effects' sum of squared deviations;
// - range: λ₁ = SS/sd² with the K means spread evenly over the range;
// - delta: λ₁ = delta·K; f: λ₁ = f²·K;
// - difference: d = difference/sd; d: d itself (signed: the paired test's
//   two-sided F design squares it, the t tests take it as it is);
// - f2: itself; r2: R²/(1 − R²); r2_full: (R²full − R²reduced)/(1 − R²full);
// - cell_means: the interaction's λ₁ of a level of A, Σ(αβ)²/(σ²·B) with
//   (αβ)ij = mij − mi. − m.j + m.. over the A·B cells;
// - for twoway, effects, range, delta and f speak of the factor tested (A or
//   B; A for the interaction, whose f is that of the A·B cells);
// - c, rho, p2, w: the value itself.
// (power/f_test.h states each formula and its rounding.)
double effect_parameter(Test test, const ParameterValues& values, const Effect& effect);

// The design of `test` with `values` and `effect`.
Design make_design(Test test, const ParameterValues& values, const Effect& effect);

// Computes the table of `design` under `plan`, handing its rows to `observer`
// (f_test_table, correlation_table or proportions_table).
TableOutcome run_table(const Design& design, const Plan& plan, TableObserver& observer,
                       const WorkLimits& limits = {});

// The power of `design` at `size` (≥ smallest_size(design)) by the single-power
// functions; empty where the test has none: df2 < 1, an unusable
// noncentrality, or a power that is not a number.
std::optional<double> power_at(const Design& design, std::int32_t size);

// The named quantities and tables of the answer of `test` with `values` and
// `design` at `size` (TestDescriptor::quantities and ::tables).
AnswerDetails answer_details(Test test, const ParameterValues& values, const Design& design, std::int32_t size);

// The extra values of a table's row of `test` at `size`, by name
// (TestDescriptor::columns); empty for a test that declares none.
std::vector<NamedQuantity> row_columns(Test test, const Design& design, std::int32_t size);

// The smallest size at which the test of `design` has a power: 3 pairs for
// the correlation test, the first N with df2 ≥ 1 for an F test (the largest
// sample size when there is none), else 1.
std::int32_t smallest_size(const Design& design);

}  // namespace quorvan

// The size and level searches on a design; after the declarations above,
// which they use.
#include "power/searches.h"

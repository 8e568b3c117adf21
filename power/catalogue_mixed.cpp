/*
 * The catalogue entry of the mixed-design test, with between-subject and within-subject factors.
 * The parameter specs describe the levels, cell means, standard deviations and correlation.
 * mixed_design turns parsed values into a MixedDesign, and mixed wraps it in a MixedPower model
 * inside a SizedPowerDesign. The other hooks (check, quantities, detectable-scale search, caption,
 * method words) each rebuild the design from the same values. mixed, mixed_caption and
 * mixed_quantities index the effect list by chosen_effect without bounds checks, so they rely on
 * mixed_check having accepted the values; chosen_effect gives the list's size for an unknown name.
 */
#include "power/catalogue_mixed.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "power/mixed_design.h"

namespace quorvan {
namespace {

// Each word at position i names the test at position i of MIXED_TEST_ORDER; test_of and
// mixed_quantities pair the two arrays by index, so both must keep the same order.
constexpr std::array<ChoiceWord, 4> MIXED_TESTS = {
    {{"uncorrected", "the univariate F test, without correction"},
     {"gg", "the univariate F test with the Greenhouse-Geisser correction"},
     {"hf", "the univariate F test with the Huynh-Feldt correction"},
     {"pillai", "the multivariate test, Pillai's trace"}}};
constexpr std::array<MixedTest, 4> MIXED_TEST_ORDER = {MixedTest::uncorrected, MixedTest::greenhouse_geisser,
                                                       MixedTest::huynh_feldt, MixedTest::pillai};

// Optional; when absent, numbers gives an empty list, which the default words describe as a single
// group.
const ParameterSpec BETWEEN{
    .name = "between", .kind = ParameterKind::list, .domain = COUNT, .symbol = "L1,L2,...",
    .label = "Between factors' levels",
    .meaning = "levels of each between-subject factor (B1, B2, ...)",
    .default_words = "none: one group", .optional = true,
    .domain_words = "whole numbers from 2, separated by commas"};
const ParameterSpec WITHIN{
    .name = "within", .kind = ParameterKind::list, .domain = COUNT, .symbol = "L1,L2,...",
    .label = "Within factors' levels",
    .meaning = "levels of each within-subject factor (W1, W2, ...); every subject is measured in each within cell",
    .domain_words = "whole numbers from 2, separated by commas"};
// One mean per between cell and within cell: with --between 2 and --within 3 that is 2 x 3 = 6
// means, as in the help example.
const ParameterSpec CELL_MEANS{
    .name = "cell_means", .kind = ParameterKind::matrix, .symbol = "M1,M2,...", .label = "Cell means",
    .meaning = "the population cell means, between cells times within cells, in the factors' order (the first "
               "factor's level changing slowest, the between factors first)",
    .domain_words = "numbers separated by commas"};
// Either a single value for all within cells or one value per within cell.
const ParameterSpec MIXED_SD{
    .name = "sd", .kind = ParameterKind::list, .domain = POSITIVE, .symbol = "S",
    .label = "Standard deviations",
    .meaning = "standard deviation of one measurement: one for every within cell, or one per within cell",
    .domain_words = "numbers above 0, separated by commas"};
// The meaning's bound depends on the number of measures: with 3 within cells rho must be above
// -1/(3 - 1) = -0.5.
const ParameterSpec MIXED_RHO{
    .name = "rho", .kind = ParameterKind::number, .domain = {-1, true, 1, true, false}, .symbol = "R",
    .label = "Correlation among the within cells",
    .meaning = "correlation between any two measures of a subject, above -1/({measures} - 1)",
    .optional = true};
// mixed_check accepts exactly one of this and rho: it refuses both given and neither given.
const ParameterSpec CORRELATION_MATRIX{
    .name = "correlation", .kind = ParameterKind::matrix, .domain = {-1, false, 1, false, false},
    .symbol = "R11,R12,...", .label = "Correlation matrix",
    .meaning = "the whole W x W correlation matrix among the within cells, row by row; or {rho}",
    .optional = true, .domain_words = "numbers from -1 to 1, separated by commas"};
// Open words, so any name parses; mixed_check then refuses a name that is not among mixed_effects
// of the design.
const ParameterSpec MIXED_EFFECT{
    .name = "effect", .kind = ParameterKind::choice, .symbol = "NAME", .label = "Effect tested",
    .meaning = "the effect tested: the main effect of factor A or of factor B, or the A x B interaction (with "
               "{interactions})",
    .default_words = "default the first main effect", .optional = true,
    .domain_words = "an effect of the design, such as B1, W1 or B1:W1", .open_words = true};
const ParameterSpec CORRECTION{
    .name = "correction", .kind = ParameterKind::choice, .symbol = "uncorrected|gg|hf|pillai",
    .label = "Test", .meaning = "the test whose power the table shows; the others' are stated beside it",
    .choices = MIXED_TESTS, .default_value = std::string("gg"), .default_words = "default gg"};

// The vector's range constructor converts each double to int32, which truncates toward zero.
std::vector<std::int32_t> wholes(std::span<const double> values) {
  return {values.begin(), values.end()};
}

// Empty for an absent parameter, so optional lists such as between and correlation need no special
// case.
std::vector<double> numbers(const ParameterValues& p, std::string_view name) {
  if (!p.has(name)) return {};
  const std::span<const double> values = p.list(name);
  return {values.begin(), values.end()};
}

// rho and effect share their names, and so their usual meanings, with
// rmanova's and twoway's; the entry states its own below.

// The design of the values, every cell mean multiplied by `scale`.
MixedDesign mixed_design(const ParameterValues& p, double scale) {
  // rho becomes 0 when absent. Because mixed_check refuses values with both or neither of rho and
  // correlation, this happens only when a correlation matrix is given.
  MixedDesign d{p.number("level"), wholes(numbers(p, "between")), wholes(numbers(p, "within")),
                numbers(p, "cell_means"), numbers(p, "sd"), p.has("rho") ? p.number("rho") : 0.0,
                numbers(p, "correlation")};
  // The scale is applied after construction: means 0,0.3,0.6 with scale 2 become 0,0.6,1.2. A
  // scale of 1, as used by the checks and captions, leaves them as given.
  for (double& mean : d.cell_means) mean *= scale;
  return d;
}

// Linear search over the four words; an unmatched word falls back to Greenhouse-Geisser, the same
// test as the default.
MixedTest test_of(const ParameterValues& p) {
  const std::string& word = p.choice("correction");
  for (std::size_t i = 0; i < MIXED_TESTS.size(); ++i) {
    if (MIXED_TESTS[i].word == word) return MIXED_TEST_ORDER[i];
  }
  return MixedTest::greenhouse_geisser;
}

// The position of the chosen effect among mixed_effects, the first when
// none is chosen; effects.size() for a name the design does not have.
std::size_t chosen_effect(const ParameterValues& p, const std::vector<MixedEffect>& effects) {
  // With no effect given, the first effect of mixed_effects is the one tested.
  if (!p.has("effect")) return 0;
  const std::string& name = p.choice("effect");
  const auto found = std::find_if(effects.begin(), effects.end(), [&](const MixedEffect& e) { return e.name == name; });
  // find_if returns end when no name matches, so the difference is effects.size(), the value
  // mixed_check looks for.
  return static_cast<std::size_t>(found - effects.begin());
}

// Holds the design, its effects computed once at construction, the chosen effect's index and the
// chosen test; power_of lets other code evaluate any of the four tests at the same size from one
// model.
class MixedPower : public PowerAtSize {
 public:
  MixedPower(const MixedDesign& design, std::size_t chosen, MixedTest test)
      : design_(design), effects_(mixed_effects(design)), chosen_(chosen), test_(test) {}
  // None below the least size, where not every test has error degrees of freedom.
  double power(std::int32_t n) const override { return n < least_size() ? NAN : power_of(test_, n); }
  std::int32_t least_size() const override { return mixed_least_subjects(design_); }
  double power_of(MixedTest test, std::int32_t n) const {
    // The number of groups is recomputed from the design on every call.
    return mixed_power(design_.level, effect(), test, mixed_groups(design_), n);
  }
  // chosen_ must be below effects_.size(); the constructor does not check it.
  const MixedEffect& effect() const { return effects_[chosen_]; }
  const MixedDesign& design() const { return design_; }
  MixedTest test() const { return test_; }

 private:
  MixedDesign design_;
  std::vector<MixedEffect> effects_;
  std::size_t chosen_;
  MixedTest test_;
};

// The scale argument is the effect value, which from_scale passes through unchanged.
Design mixed(const ParameterValues& p, double scale) {
  const MixedDesign d = mixed_design(p, scale);
  return SizedPowerDesign{std::make_shared<MixedPower>(d, chosen_effect(p, mixed_effects(d)), test_of(p))};
}

// Stops at the first refusal, so the design is checked only when exactly one correlation form is
// given, and the effect name only once mixed_design_refusal accepts the design.
void mixed_check(const ParameterValues& p, std::vector<Refusal>& refusals) {
  if (!p.has("rho") && !p.has("correlation")) {
    refusals.push_back({"rho", "missing; give {rho} (compound symmetry) or {correlation} (the whole matrix)"});
    return;
  }
  if (p.has("rho") && p.has("correlation")) {
    refusals.push_back({"correlation", "not with {rho}; give one of them"});
    return;
  }
  // Scale 1, since these refusals concern the design and not the size of its effect.
  const MixedDesign d = mixed_design(p, 1);
  if (const std::optional<FieldRefusal> r = mixed_design_refusal(d)) {
    refusals.push_back({r->field, r->message});
    return;
  }
  const std::vector<MixedEffect> effects = mixed_effects(d);
  if (chosen_effect(p, effects) == effects.size()) {
    std::string names;
    // Joins the names with ", ": for effects B1, W1 and B1:W1 the message ends with "B1, W1,
    // B1:W1".
    for (const MixedEffect& e : effects) names += (names.empty() ? "" : ", ") + e.name;
    refusals.push_back({"effect", "expects an effect of the design: " + names, RefusalShows::field_and_value});
  }
}

std::vector<NamedQuantity> mixed_quantities(const ParameterValues& /*p*/, const Design& design, std::int32_t n) {
  // std::get and the reference dynamic_cast throw on any other design or model; designs made by
  // mixed always hold a MixedPower.
  const auto& model = dynamic_cast<const MixedPower&>(*std::get<SizedPowerDesign>(design).model);
  const std::int32_t groups = mixed_groups(model.design());
  // Empty below the least size, matching the NaN that power gives there.
  if (n < model.least_size()) return {};
  // These are the statistics of the test chosen by --correction only; the Greenhouse-Geisser
  // epsilon belongs to the effect, while the Huynh-Feldt epsilon also depends on the groups and N.
  const NoncentralFTest t = mixed_test(model.effect(), model.test(), groups, n).statistic;
  std::vector<NamedQuantity> quantities = {
      {"lambda", "noncentrality of the test shown", t.noncentrality},
      {"df1", "its numerator degrees of freedom", t.df1},
      {"df2", "its denominator degrees of freedom", t.df2},
      {"epsilon_gg", "Greenhouse-Geisser epsilon of the effect", model.effect().epsilon},
      {"epsilon_hf", "Huynh-Feldt epsilon of the effect at N", huynh_feldt_epsilon(model.effect(), groups, n)}};
  // Adds power_uncorrected, power_gg, power_hf and power_pillai in MIXED_TESTS order, all at the
  // same n.
  for (std::size_t i = 0; i < MIXED_TESTS.size(); ++i) {
    quantities.push_back({"power_" + std::string(MIXED_TESTS[i].word),
                          "power of " + std::string(MIXED_TESTS[i].meaning), model.power_of(MIXED_TEST_ORDER[i], n)});
  }
  return quantities;
}

std::vector<DetectedMeasure> mixed_effect(const ParameterValues& p, std::int32_t size, double power,
                                          const StopRequested& stop) {
  // Built unscaled, because the search finds the factor that multiplies these means.
  const MixedDesign d = mixed_design(p, 1);
  std::optional<double> scale;  // none below the least size, where the test has no power
  // Below the least subjects the scale stays empty instead of starting a search that cannot
  // succeed.
  if (size >= mixed_least_subjects(d)) {
    scale = detectable_mixed_scale(d, chosen_effect(p, mixed_effects(d)), test_of(p), size, power, stop);
  }
  return {{"scale", "the least factor of the cell means (their pattern kept) reaching the power", scale}};
}

// Joins the levels with " x ", so levels 2,3 give "2 x 3".
std::string levels_text(std::span<const double> levels) {
  std::string text;
  for (const double l : levels) text += (text.empty() ? "" : " x ") + std::to_string(static_cast<std::int32_t>(l));
  return text;
}

std::string mixed_caption(const ParameterValues& p) {
  const MixedDesign d = mixed_design(p, 1);
  // The between part is left out entirely with no between factors. With between 2, within 3,
  // effect B1:W1 and gg the caption reads "Mixed design, 2 between x 3 within, effect B1:W1, gg".
  const std::string between = p.has("between") ? levels_text(p.list("between")) + " between x " : "";
  const std::vector<MixedEffect> effects = mixed_effects(d);
  return "Mixed design, " + between + levels_text(p.list("within")) + " within, effect " +
         effects[chosen_effect(p, effects)].name + ", " + p.choice("correction");
}

// The scale is taken as given; the level count and values play no part.
double from_scale(std::int32_t /*levels*/, const ParameterValues& /*p*/, const Effect& e) { return e.value; }

// The test chosen by --correction, with the distribution of its power.
std::string mixed_method_chosen(const ParameterValues& p) {
  // Only Pillai's trace uses O'Brien and Muller's approximation; the three univariate tests share
  // the exact noncentral F wording.
  const bool multivariate = test_of(p) == MixedTest::pillai;
  return chosen_words(CORRECTION, p) +
         (multivariate ? ": O'Brien and Muller's noncentral F" : ": exact noncentral F of real degrees of freedom");
}

}  // namespace

// The single effect way of the mixed test: its value reaches mixed as the factor on every cell
// mean.
EffectWayInfo scale_way() {
  return {EffectWay::scale, "scale", false, from_scale, ParameterKind::number, POSITIVE, "T", "Scale of the means",
          "factor multiplying every cell mean (their pattern kept): 1 for the means as given"};
}

// The only way is scale, which is also the single measure a detectable-effect search solves for.
// Sizes count subjects, from 2 upward, while MixedPower gives no power below mixed_least_subjects
// of the design.
TestDescriptor mixed_test() {
  return {.test = Test::mixed, .name = "mixed",
          .title = "mixed design: between and within factors, from cell means",
          .parameters = {BETWEEN, WITHIN, CELL_MEANS, MIXED_SD, MIXED_RHO, CORRELATION_MATRIX, MIXED_EFFECT,
                         CORRECTION},
          .ways = {EffectWay::scale}, .single_measure = EffectWay::scale, .least_size = 2,
          .size_counts = SizeCounts::subjects, .make_design = mixed, .find_detectable_effect = mixed_effect,
          .caption = mixed_caption,
          .method = "exact noncentral F (univariate tests); O'Brien and Muller's noncentral F (Pillai's trace)",
          .check = mixed_check, .quantities = mixed_quantities,
          .meanings = {{"rho", "correlation between any two measurements of a subject (compound symmetry), above "
                               "-1/(W - 1), W the within cells; or {correlation}"},
                       {"effect", "the effect of the table, searches and plots: its factors joined by ':' (B1, W2, "
                                  "B1:W2, ...)"}},
          .help_notes =
              "N counts all the subjects, spread evenly over the between cells; N not a\n"
              "multiple of the between cells: the formulas at that N (cells differing by\n"
              "one subject). Each subject is measured in every within cell; the measures\n"
              "have the standard deviations --sd and the correlation --rho (compound\n"
              "symmetry) or --correlation (the whole W x W matrix, row by row). Effects\n"
              "are named by their factors: B1, B2, ... between, W1, W2, ... within,\n"
              "joined by ':' (B1:W2). --correction chooses the test the table shows; the\n"
              "answer states the powers of all four, lambda, df1, df2 and both epsilons.\n"
              "--scale multiplies the cell means (1: as given); --solve effect gives the\n"
              "least scale reaching the power.",
          .help_examples = "quorvan --test mixed --between 2 --within 3 --cell-means 0,0.3,0.6,0,0,0 \\\n"
                           "        --sd 1 --rho 0.5 --effect B1:W1 --scale 1 --sizes 40:80:20",
          .method_chosen = mixed_method_chosen};
}

}  // namespace quorvan

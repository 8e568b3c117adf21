/*
 * Builds the catalogue entries for the repeated measures ANOVA (rmanova) and the analysis of
 * covariance (ancova). Parameter values are turned into a RepeatedMeasuresDesign or an
 * AncovaDesign. Each design is wrapped in a PowerAtSize model that a SizedPowerDesign holds, and
 * the quantity reporters later recover it by a dynamic_cast. Every effect way hands over f², and
 * the design factories take its square root as the population f. The helpers that only need the
 * layout (conversions, refusals, effect solving) build the design with f set to 0.
 */
#include "power/catalogue_repeated.h"

#include <cmath>
#include <memory>
#include <string>

#include "power/ancova.h"
#include "power/repeated_measures.h"

namespace quorvan {
namespace {

// A parameter means one thing in every test: these two share their names and
// usual meanings with the two-way design's, and rmanova states its own below.
constexpr std::string_view TWO_WAY_EFFECT_MEANING =
    "the effect tested: the main effect of factor A or of factor B, or the A x B interaction (with {interactions})";

constexpr std::array<ChoiceWord, 3> REPEATED_EFFECTS = {{{"within", "the main effect of the measures"},
                                                         {"between", "the main effect of the groups"},
                                                         {"interaction", "the groups x measures interaction"}}};

const ParameterSpec GROUPS_OF_SUBJECTS{
    .name = "groups", .kind = ParameterKind::whole, .domain = POSITIVE_WHOLE, .symbol = "K", .label = "Groups",
    .meaning = "number of groups",
    .default_value = 1.0, .default_words = "default 1"};
const ParameterSpec MEASURES{.name = "measures", .kind = ParameterKind::whole, .domain = COUNT, .symbol = "M",
                             .label = "Measures",
                             .meaning = "measurements of each subject (the within factor's levels)"};
const ParameterSpec REPEATED_EFFECT{
    .name = "effect", .kind = ParameterKind::choice, .symbol = "within|between|interaction", .label = "Effect tested",
    .meaning = TWO_WAY_EFFECT_MEANING,
    .choices = REPEATED_EFFECTS, .default_value = std::string("within"), .default_words = "default within"};
const ParameterSpec MEASURES_RHO{
    .name = "rho", .kind = ParameterKind::number, .domain = {-1, true, 1, true, false}, .symbol = "R",
    .label = "Correlation among the measures",
    .meaning = "correlation between any two measures of a subject, above -1/({measures} - 1)"};
const ParameterSpec EPSILON{.name = "epsilon", .kind = ParameterKind::number, .domain = {0, true, 1, false, false},
                            .symbol = "E", .label = "Nonsphericity correction",
                            .meaning = "nonsphericity correction epsilon, from 1/({measures} - 1) to 1 (the "
                                       "within effect and the interaction)",
                            .default_value = 1.0, .default_words = "default 1"};
const ParameterSpec ANCOVA_GROUPS{.name = "groups", .kind = ParameterKind::whole, .domain = COUNT, .symbol = "K",
                                  .label = "Groups", .meaning = "number of groups"};
const ParameterSpec COVARIATES{.name = "covariates", .kind = ParameterKind::whole,
                               .domain = {0, false, LARGEST_WHOLE, false, false, true}, .symbol = "Q",
                               .label = "Covariates", .meaning = "number of covariates adjusted for",
                               .default_value = 1.0, .default_words = "default 1"};

// Any word other than "between" or "interaction" falls through to within, so the default "within"
// and any unmatched word both give the within effect.
RepeatedEffect effect_of(const ParameterValues& p) {
  const std::string& word = p.choice("effect");
  return word == "between" ? RepeatedEffect::between
         : word == "interaction" ? RepeatedEffect::interaction
                                 : RepeatedEffect::within;
}

// The design of the values, with the population f given.
RepeatedMeasuresDesign repeated_design(const ParameterValues& p, double f) {
  // The brace order must follow the RepeatedMeasuresDesign fields: level, groups, measures,
  // effect, f, rho, epsilon.
  return {p.number("level"), p.whole("groups"), p.whole("measures"), effect_of(p), f, p.number("rho"),
          p.number("epsilon")};
}

// The effect parameter of rmanova and ancova is f² (the f way's conversion
// at one level): the ways below convert to it.
double from_eta2(std::int32_t /*levels*/, const ParameterValues& /*p*/, const Effect& e) {
  // For example, eta squared 0.1 gives f² = 0.1/0.9 ≈ 0.111, so f ≈ 0.333.
  return e.value / (1 - e.value);
}

// The value handed to population_f is the f a partial eta squared implies, and population_f
// rescales it by rho and the effect. For example, partial eta squared 0.2 gives sqrt(0.25) = 0.5.
// By the way's stated within formula with M = 2 and rho = 0.5, that becomes f² = 0.25 · 0.25 =
// 0.0625.
double from_partial_eta2(std::int32_t /*levels*/, const ParameterValues& p, const Effect& e) {
  const double f = population_f(repeated_design(p, 0), EffectConvention::reported_partial_eta2,
                                std::sqrt(e.value / (1 - e.value)), 1);  // N enters neither convention
  return f * f;
}

// Only the layout of the design (groups, measures, effect) bears on the f read from the cell
// means, so f is left at 0.
double from_measure_means(std::int32_t /*levels*/, const ParameterValues& p, const Effect& e) {
  const double f = f_from_cell_means(repeated_design(p, 0), e.effects, e.sd);
  return f * f;
}

// Adapts the repeated measures functions to PowerAtSize. Where repeated_measures_power yields no
// value, the power is NaN rather than an error. design() lets rmanova_quantities read back the
// design that rmanova built.
class RepeatedMeasuresPower : public PowerAtSize {
 public:
  explicit RepeatedMeasuresPower(const RepeatedMeasuresDesign& design) : design_(design) {}
  double power(std::int32_t n) const override { return repeated_measures_power(design_, n).value_or(NAN); }
  std::int32_t least_size() const override { return repeated_measures_least_subjects(design_); }
  const RepeatedMeasuresDesign& design() const { return design_; }

 private:
  RepeatedMeasuresDesign design_;
};

// The same adapter for ANCOVA, read back by ancova_quantities.
class AncovaPower : public PowerAtSize {
 public:
  explicit AncovaPower(const AncovaDesign& design) : design_(design) {}
  double power(std::int32_t n) const override { return ancova_power(design_, n).value_or(NAN); }
  std::int32_t least_size() const override { return ancova_least_subjects(design_); }
  const AncovaDesign& design() const { return design_; }

 private:
  AncovaDesign design_;
};

Design rmanova(const ParameterValues& p, double f2) {
  // The incoming f² comes from the chosen effect way, and the design stores its square root, f.
  return SizedPowerDesign{std::make_shared<RepeatedMeasuresPower>(repeated_design(p, std::sqrt(f2)))};
}

AncovaDesign ancova_design(const ParameterValues& p, double f) {
  return {p.number("level"), p.whole("groups"), p.whole("covariates"), f};
}

Design ancova(const ParameterValues& p, double f2) {
  return SizedPowerDesign{std::make_shared<AncovaPower>(ancova_design(p, std::sqrt(f2)))};
}

// The effect ways' conversions here take no account of levels, so every test in this file reports
// a single level.
std::int32_t one_level(const ParameterValues& /*p*/) { return 1; }

void rmanova_check(const ParameterValues& p, std::vector<Refusal>& refusals) {
  // Shown with the field only: a refused field may hold its default (groups).
  if (const std::optional<FieldRefusal> r = repeated_measures_refusal(repeated_design(p, 0))) {
    refusals.push_back({r->field, r->message});
  }
}

// The effect's Cohen's f as each convention states it, at N.
std::vector<NamedQuantity> convention_quantities(const RepeatedMeasuresDesign& d, std::int32_t n) {
  // The partial convention's f is computed once and serves both the f and the partial eta squared
  // entries.
  const double partial = f_in_convention(d, EffectConvention::reported_partial_eta2, n);
  // The population eta squared is f²/(1 + f²). For example, f = 0.5 gives 0.25/1.25 = 0.2.
  return {{"f", "Cohen's f of the effect in the population", d.f},
          {"eta2", "eta squared of the effect in the population, f^2/(1 + f^2)", d.f * d.f / (1 + d.f * d.f)},
          {"f_partial_eta2", "f from the partial eta squared an analysis of a large sample reports", partial},
          {"partial_eta2", "that partial eta squared", partial * partial / (1 + partial * partial)},
          {"f_sample_partial_eta2", "f from the partial eta squared of a sample of N (error on N - K subjects)",
           f_in_convention(d, EffectConvention::sample_partial_eta2, n)},
          {"f_textbook", "f in the classic textbook convention, without rho (lambda = f^2 N epsilon)",
           f_in_convention(d, EffectConvention::textbook, n)}};
}

std::vector<NamedQuantity> rmanova_quantities(const ParameterValues& /*p*/, const Design& design, std::int32_t n) {
  // The design must be one that rmanova made. If it is not, std::get or the reference dynamic_cast
  // throws instead of returning.
  const auto& model = dynamic_cast<const RepeatedMeasuresPower&>(*std::get<SizedPowerDesign>(design).model);
  const RepeatedMeasuresDesign& d = model.design();
  // Below the least number of subjects the test is not defined, so no quantities are reported at
  // that N.
  if (n < repeated_measures_least_subjects(d)) return {};
  const NoncentralFTest t = repeated_measures_test(d, n);
  std::vector<NamedQuantity> quantities = {{"lambda", "noncentrality", t.noncentrality},
                                           {"df1", "numerator degrees of freedom", t.df1},
                                           {"df2", "denominator degrees of freedom", t.df2}};
  // The conventions follow lambda, df1 and df2, so the answer lists the F test first.
  for (NamedQuantity& q : convention_quantities(d, n)) quantities.push_back(std::move(q));
  return quantities;
}

std::vector<NamedQuantity> ancova_quantities(const ParameterValues& /*p*/, const Design& design, std::int32_t n) {
  const auto& model = dynamic_cast<const AncovaPower&>(*std::get<SizedPowerDesign>(design).model);
  if (n < ancova_least_subjects(model.design())) return {};
  const NoncentralFTest t = ancova_test(model.design(), n);
  return {{"lambda", "noncentrality", t.noncentrality},
          {"df1", "numerator degrees of freedom", t.df1},
          {"df2", "denominator degrees of freedom", t.df2}};
}

std::vector<DetectedMeasure> rmanova_effect(const ParameterValues& p, std::int32_t size, double power,
                                            const StopRequested& stop) {
  // d is a copy with f = 0 until the solver finds an f. The conventions are then computed at that
  // f and at the given size.
  RepeatedMeasuresDesign d = repeated_design(p, 0);
  const std::optional<double> f = detectable_repeated_f(d, size, power, stop);
  std::optional<double> eta2, partial, textbook;
  // If no f reaches the power, every measure stays empty rather than taking a value from f = 0.
  if (f) {
    d.f = *f;
    eta2 = *f * *f / (1 + *f * *f);
    const double fp = f_in_convention(d, EffectConvention::reported_partial_eta2, size);
    partial = fp * fp / (1 + fp * fp);
    textbook = f_in_convention(d, EffectConvention::textbook, size);
  }
  return {{"f", "Cohen's f of the effect in the population", f},
          {"eta2", "eta squared of the effect in the population", eta2},
          {"eta2_p", "the partial eta squared an analysis of a large sample reports", partial},
          {"f_text", "f in the classic textbook convention, without rho", textbook}};
}

std::vector<DetectedMeasure> ancova_effect(const ParameterValues& p, std::int32_t size, double power,
                                           const StopRequested& stop) {
  return {{"f", "Cohen's f of the adjusted group means", detectable_ancova_f(ancova_design(p, 0), size, power, stop)}};
}

std::string rmanova_caption(const ParameterValues& p) {
  // Only "group" is singularised. For example, 1 group, 3 measures and the within effect give
  // "Repeated measures, within effect, 1 group x 3 measures".
  return "Repeated measures, " + p.choice("effect") + " effect, " + std::to_string(p.whole("groups")) +
         (p.whole("groups") == 1 ? " group x " : " groups x ") + std::to_string(p.whole("measures")) + " measures";
}

std::string ancova_caption(const ParameterValues& p) {
  return "ANCOVA, " + std::to_string(p.whole("groups")) + " groups, " + std::to_string(p.whole("covariates")) +
         " covariates";
}

}  // namespace

std::vector<EffectWayInfo> repeated_measures_ways() {
  // The entries' order follows the EffectWay enumerators of this family. The two eta squared ways
  // end in the same f² that rmanova takes.
  return {
      {EffectWay::eta2, "eta2", false, from_eta2, ParameterKind::number, FRACTION, "H", "Eta squared",
       "eta squared of the effect in the population: f^2 = eta2/(1 - eta2)"},
      {EffectWay::partial_eta2, "partial-eta2", false, from_partial_eta2, ParameterKind::number, FRACTION, "H",
       "Partial eta squared",
       "partial eta squared as an analysis of the data reports it, converted by {rho}: f^2 = eta2/(1 - eta2) "
       "times (M - 1)(1 - rho)/M (within, interaction) or (1 + (M - 1) rho)/M (between)"},
      {EffectWay::measure_means, "cell-means", true, from_measure_means, ParameterKind::matrix, ANY_NUMBER,
       "M11,M12,...", "Cell means",
       "the K*M cell means row by row (group 1's M measures, then group 2's, ...), with {sd}, the standard "
       "deviation of one measurement",
       "K*M numbers separated by commas"},
  };
}

// The design is built with f = 0, as only its layout is needed to check the means against it.
void measure_means_refusals(const ParameterValues& values, const Effect& effect, std::vector<Refusal>& refusals) {
  const RepeatedMeasuresDesign d = repeated_design(values, 0);
  // The effect is measured only once the means and sd fit the layout. Then f must be above 0, and
  // the negated test also refuses a NaN f. For example, equal cell means give f = 0 and the
  // refusal "the means have no within effect".
  if (const std::optional<FieldRefusal> r = cell_means_refusal(d, effect.effects, effect.sd)) {
    refusals.push_back({r->field, r->message});
  } else if (!(f_from_cell_means(d, effect.effects, effect.sd) > 0)) {
    refusals.push_back({"cell_means", "the means have no " + values.choice("effect") + " effect"});
  }
}

// The descriptors' per-test meanings replace the parameter specs' wording for rmanova's groups and
// effect. ancova has no check and offers the f way only.
std::vector<TestDescriptor> repeated_measures_tests() {
  return {
      {.test = Test::rmanova, .name = "rmanova",
       .title = "repeated measures: N subjects in K groups, each measured M times",
       .parameters = {GROUPS_OF_SUBJECTS, MEASURES, REPEATED_EFFECT, MEASURES_RHO, EPSILON},
       .ways = {EffectWay::f, EffectWay::eta2, EffectWay::partial_eta2, EffectWay::measure_means},
       .single_measure = EffectWay::f, .least_size = 2, .size_counts = SizeCounts::subjects,
       .make_design = rmanova, .find_detectable_effect = rmanova_effect, .caption = rmanova_caption,
       .method = REPEATED_MEASURES_METHOD, .levels = one_level, .check = rmanova_check,
       .quantities = rmanova_quantities,
       .meanings = {{"groups", "number of groups of subjects (the between factor's levels); N/K subjects each"},
                    {"effect", "the effect tested: the measures' main effect, the groups' main effect, or their "
                               "interaction"},
                    {"f", "Cohen's f of the effect in the population (the standard deviation of its means over "
                          "that of one measurement)"},
                    {"sd", "standard deviation of one measurement, with {cell_means}"}},
       .help_notes =
           "lambda = f^2 N M eps/(1 - rho) within and for the interaction, f^2 N M/(1 +\n"
           "(M - 1) rho) between; df1 = (M - 1) eps, (K - 1)(M - 1) eps or K - 1; df2 =\n"
           "(N - K)(M - 1) eps, or N - K between; real degrees of freedom exact. The\n"
           "effect, one way: --f, --eta2 (of the population: f^2 = eta2/(1 - eta2)),\n"
           "--partial-eta2 (as an analysis reports it, converted by rho; epsilon changes\n"
           "no sum of squares), or --cell-means with --sd. N counts all the subjects;\n"
           "N not a multiple of K: the formulas at that N (groups differing by one\n"
           "subject). The answer states lambda, df1, df2 and f as each convention\n"
           "states it. --solve effect gives f, eta2, eta2_p (the partial eta squared a\n"
           "large sample reports) and f_text (the textbook's f, without rho).",
       .help_examples = "quorvan --test rmanova --measures 3 --rho 0.5 --eta2 0.1 --sizes 10:30:5\n"
                        "quorvan --test rmanova --measures 2 --rho 0.5 --f 0.1 \\\n"
                        "        --solve size --power 0.8\n"
                        "quorvan --test rmanova --groups 2 --measures 2 --rho 0.5 \\\n"
                        "        --effect interaction --solve effect --size 150 --power 0.95"},
      {.test = Test::ancova, .name = "ancova", .title = "analysis of covariance: K groups, Q covariates, N in all",
       .parameters = {ANCOVA_GROUPS, COVARIATES}, .ways = {EffectWay::f}, .single_measure = EffectWay::f,
       .least_size = 3, .size_counts = SizeCounts::total, .make_design = ancova, .find_detectable_effect = ancova_effect,
       .caption = ancova_caption, .method = ANCOVA_METHOD, .levels = one_level, .quantities = ancova_quantities,
       .meanings = {{"f", "Cohen's f of the group means adjusted for the covariates"}},
       .help_notes = "lambda = f^2 N, df1 = K - 1, df2 = N - K - Q; N counts all the subjects.\n"
                     "--solve effect gives f.",
       .help_examples = "quorvan --test ancova --groups 3 --covariates 2 --f 0.25,0.4 --power 0.8\n"
                        "quorvan --test ancova --groups 3 --covariates 2 --f 0.25 \\\n"
                        "        --solve size --power 0.8"},
  };
}

}  // namespace quorvan

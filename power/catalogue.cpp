/*
 * Catalogue of the power tests: one descriptor per test, plus the ways a user may state an effect.
 * Each descriptor names the test's parameters, its effect ways, a factory that builds a Design
 * from the converted effect parameter, a finder of the smallest detectable effect, a caption and
 * optional hooks. make_design converts the Effect through its EffectWayInfo (using tested_levels)
 * and passes the result to the factory; power_at, run_table and smallest_size then dispatch on the
 * Design variant with std::visit. all_tests and all_ways append the other families after the local
 * tables, in enum order, because descriptor and effect_way index them by enum value.
 */
#include "power/catalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "distributions/noncentral_t.h"
#include "power/catalogue_equivalence.h"
#include "power/detectable_effect.h"
#include "power/fisher_exact.h"
#include "power/catalogue_sequential.h"
#include "power/catalogue_mixed.h"
#include "power/catalogue_repeated.h"
#include "power/catalogue_regressions.h"
#include "power/catalogue_rank_tests.h"
#include "power/power_function_table.h"
#include "power/shortest_text.h"

namespace quorvan {
namespace {

// The conversions of the ways of giving an effect to the test's effect parameter.

double from_effects(std::int32_t /*levels*/, const ParameterValues& /*v*/, const Effect& e) {
  // The level count is not needed here: the effects list carries one value per level, and sd
  // scales their sum of squares into the noncentrality.
  return noncentrality_from_sum_of_squares(effects_sum_of_squares(e.effects), e.sd);
}

double from_range(std::int32_t levels, const ParameterValues& /*v*/, const Effect& e) {
  // Unlike from_effects, no means are given, so range_sum_of_squares needs the level count to
  // spread the range evenly over that many means.
  return noncentrality_from_sum_of_squares(range_sum_of_squares(levels, e.value), e.sd);
}

double from_delta(std::int32_t levels, const ParameterValues& /*v*/, const Effect& e) {
  // Delta is already an average squared effect over the error variance, so only the level count is
  // needed to turn it into the noncentrality.
  return noncentrality_from_effect_ratio(e.value, levels);
}

double from_f(std::int32_t levels, const ParameterValues& /*v*/, const Effect& e) {
  // f is √delta, so its square goes through the same conversion as from_delta; e.g. f = 0.25
  // passes 0.0625, exactly what --delta 0.0625 would pass.
  return noncentrality_from_effect_ratio(e.value * e.value, levels);
}

double from_difference(std::int32_t /*levels*/, const ParameterValues& /*v*/, const Effect& e) {
  // Cohen's d from a raw difference; e.g. difference 1 with sd 2 gives 0.5.
  return e.value / e.sd;
}

// Used by the ways already stated in the test's own effect parameter (d, c, rho, p2, f2, w): the
// value passes through unchanged.
double itself(std::int32_t /*levels*/, const ParameterValues& /*v*/, const Effect& e) { return e.value; }

double from_r2(std::int32_t /*levels*/, const ParameterValues& /*v*/, const Effect& e) {
  // f² = R²/(1 − R²) for the test of all P predictors; e.g. R² = 0.2 gives 0.2/0.8 = 0.25.
  return e.value / (1 - e.value);
}

double from_r2_full(std::int32_t /*levels*/, const ParameterValues& /*v*/, const Effect& e) {
  // f² of the tested predictors from the two models' R²; e.g. full 0.3 and reduced 0.2 give
  // 0.1/0.7 ≈ 0.143.
  return (e.value - e.reduced) / (1 - e.value);
}

// Σ(αβ)²/(σ²·B) of the A·B cell means, row by row (A's level i, B's level j).
double from_cell_means(std::int32_t /*levels*/, const ParameterValues& v, const Effect& e) {
  // The level counts come from the values, not the levels argument, because the matrix needs both;
  // e.effects must hold a·b numbers, row by row, to be read by the index i·b + j below.
  const auto a = static_cast<std::size_t>(v.whole("levels_a"));
  const auto b = static_cast<std::size_t>(v.whole("levels_b"));
  std::vector<double> row_means(a, 0.0);
  std::vector<double> column_means(b, 0.0);
  double grand_mean = 0;
  // One pass builds each row mean, each column mean and the grand mean, adding each cell already
  // divided by how many cells that mean averages.
  for (std::size_t i = 0; i < a; ++i) {
    for (std::size_t j = 0; j < b; ++j) {
      const double m = e.effects[i * b + j];
      row_means[i] += m / static_cast<double>(b);
      column_means[j] += m / static_cast<double>(a);
      grand_mean += m / static_cast<double>(a * b);
    }
  }
  double sum_of_squares = 0;
  for (std::size_t i = 0; i < a; ++i) {
    for (std::size_t j = 0; j < b; ++j) {
      // The interaction residual m − row − column + grand; e.g. cells 1,2,3 / 2,2,2 (A = 2, B = 3)
      // have row means 2 and 2, column means 1.5, 2, 2.5 and grand mean 2, so the residuals are
      // −0.5, 0, 0.5 / 0.5, 0, −0.5 and their sum of squares is 1.
      const double interaction = e.effects[i * b + j] - row_means[i] - column_means[j] + grand_mean;
      sum_of_squares += interaction * interaction;
    }
  }
  // The conversion with sd is then divided by B, as the comment above this function gives it; with
  // the example's sum of squares of 1 and sd 2, the sum of squares converted with sd 2 is divided
  // by 3.
  return noncentrality_from_sum_of_squares(sum_of_squares, e.sd) / static_cast<double>(b);
}

// The parameters, each meaning one thing in every test that takes it.

constexpr std::array<ChoiceWord, 3> ALTERNATIVES = {{{"two-sided", "the effect differs from 0"},
                                                     {"greater", "the effect is above 0"},
                                                     {"less", "the effect is below 0"}}};
// The first word, a, is also the default that TWO_WAY_EFFECT declares and that two_way_effect_of
// falls back to when the stored word matches none.
constexpr std::array<ChoiceWord, 3> TWO_WAY_EFFECTS = {{{"a", "the main effect of factor A"},
                                                        {"b", "the main effect of factor B"},
                                                        {"interaction", "the A x B interaction"}}};

// LEVEL is not listed in the parameters of the TESTS entries; parameter_named returns it for every
// test and defaults_of always sets its default of 0.05.
const ParameterSpec LEVEL{.name = "level", .kind = ParameterKind::number, .domain = FRACTION, .symbol = "A",
                          .label = "Level", .meaning = "level of the test", .default_value = 0.05,
                          .default_words = "default 0.05"};
// One spec object is shared by every test taking K groups; groups_levels, one_way and
// one_way_effect read its value back by the name "groups".
const ParameterSpec GROUPS{.name = "groups", .kind = ParameterKind::whole, .domain = COUNT, .symbol = "K",
                           .label = "Groups", .meaning = "number of groups", .counts_levels = true};
// from_cell_means, two_way, two_way_effect and two_way_levels read A and B back by these names, so
// the names and the reads must stay in step.
const ParameterSpec LEVELS_A{.name = "levels_a", .kind = ParameterKind::whole, .domain = COUNT, .symbol = "A",
                             .label = "Levels of factor A", .meaning = "levels of factor A", .counts_levels = true};
const ParameterSpec LEVELS_B{.name = "levels_b", .kind = ParameterKind::whole, .domain = COUNT, .symbol = "B",
                             .label = "Levels of factor B", .meaning = "levels of factor B", .counts_levels = true};
// Off by default; with the effect set to interaction and this flag off, effect_way_refused refuses
// every way and two_way_check reports the design.
const ParameterSpec INTERACTIONS{
    .name = "interactions", .kind = ParameterKind::flag, .label = "Interactions in the model",
    .meaning = "interactions appear in the model and the analysis of variance table", .default_value = false,
    .default_words = "main effects only when left out"};
// Choosing interaction needs INTERACTIONS set: two_way_check reports the combination through
// effect_way_refused.
const ParameterSpec TWO_WAY_EFFECT{
    .name = "effect", .kind = ParameterKind::choice, .symbol = "a|b|interaction", .label = "Effect tested",
    .meaning = "the effect tested: the main effect of factor A or of factor B, or the A x B interaction (with "
               "{interactions})",
    .choices = TWO_WAY_EFFECTS, .default_value = std::string("a"), .default_words = "default a"};
// Read by name in blocks, blocks_effect, the caption and treatments_levels.
const ParameterSpec TREATMENTS{.name = "treatments", .kind = ParameterKind::whole, .domain = COUNT, .symbol = "K",
                               .label = "Treatments", .meaning = "number of treatments, each block holding all K", .counts_levels = true};
// df1 must be a positive whole number in value even though the kind is number; generic_f and its
// caption read it with number().
const ParameterSpec DF1{.name = "df1", .kind = ParameterKind::number, .domain = POSITIVE_WHOLE, .symbol = "N",
                        .label = "Numerator df", .meaning = "numerator degrees of freedom"};
// C1 multiplies N in df2 = C1·N − C0, so a larger C1 grows df2 faster with N.
const ParameterSpec C1{.name = "c1", .kind = ParameterKind::number, .domain = POSITIVE_WHOLE, .symbol = "N",
                       .label = "C1", .meaning = "C1 of the denominator degrees of freedom C1*N - C0"};
// C0 may be negative (ANY_WHOLE); e.g. the ftest example with --c1 3 --c0 -2 gives df2 = 3N + 2.
const ParameterSpec C0{.name = "c0", .kind = ParameterKind::number, .domain = ANY_WHOLE, .symbol = "N",
                       .label = "C0", .meaning = "C0 of the denominator degrees of freedom C1*N - C0"};
// The proportions entry also names p1 as its null_effect, the value the P2 axis excludes.
const ParameterSpec P1{.name = "p1", .kind = ParameterKind::number, .domain = FRACTION, .symbol = "P",
                       .label = "Proportion in group 1", .meaning = "proportion in group 1"};
// Shared by ttest and proportions; their captions mention it only when it is exactly 1 is not the
// case, so the default of 1 leaves the caption short.
const ParameterSpec RATIO{.name = "ratio", .kind = ParameterKind::number, .domain = POSITIVE, .symbol = "R",
                          .label = "Ratio N2/N1",
                          .meaning = "ratio of the group sizes, group 2 to group 1 (N2 = R*N1 rounded up)",
                          .default_value = 1.0, .default_words = "default 1"};
// alternative_of reads this parameter and falls back to two-sided when the stored word is not one
// of ALTERNATIVE_WORDS.
const ParameterSpec ALTERNATIVE{
    .name = "alternative", .kind = ParameterKind::choice, .symbol = "H1", .label = "Alternative",
    .meaning = "the alternative hypothesis: two-sided, an effect in either direction; greater or less, one above "
               "or below no effect (of two groups, group 2's value above or below group 1's; with a margin, the "
               "direction that is better)",
    .choices = ALTERNATIVES, .default_value = std::string("two-sided"), .default_words = "default two-sided"};
// Kept beside the method choice: proportions_method_of treats it as a request for uncorrected, and
// proportions_check refuses it with arcsine.
const ParameterSpec NO_CORRECTION{
    .name = "no_correction", .kind = ParameterKind::flag, .label = "Without continuity correction",
    .meaning = "the plain normal approximation, without the continuity correction", .default_value = false,
    .default_words = "corrected when left out"};
// The words proportions_method_of compares against; any word other than arcsine or uncorrected
// falls back to corrected.
constexpr std::array<ChoiceWord, 3> PROPORTIONS_METHODS = {
    {{"corrected", "normal approximation with the continuity correction"},
     {"uncorrected", "normal approximation without the continuity correction (the plain z test)"},
     {"arcsine", "normal approximation of 2 arcsin sqrt(p) (Cohen's h)"}}};
// Its meaning text is the shared METHOD_MEANING, and proportions_method_chosen writes the chosen
// word through chosen_words.
const ParameterSpec PROPORTIONS_METHOD{
    .name = "method", .kind = ParameterKind::choice, .symbol = "M", .label = "Method",
    .meaning = METHOD_MEANING,
    .choices = PROPORTIONS_METHODS, .default_value = std::string("corrected"), .default_words = "default corrected"};
// At least 1; regression uses P + 1 as C0, so df2 = N − P − 1.
const ParameterSpec PREDICTORS{.name = "predictors", .kind = ParameterKind::whole, .domain = POSITIVE_WHOLE,
                               .symbol = "P", .label = "Predictors", .meaning = "predictors in the full model"};
// Optional with default_from predictors: understood_value reads predictors when tested is absent,
// matching regression's fallback to testing all P; regression_check refuses a Q above P.
const ParameterSpec TESTED{.name = "tested", .kind = ParameterKind::whole, .domain = POSITIVE_WHOLE, .symbol = "Q",
                           .label = "Predictors tested",
                           .meaning = "predictors tested: those the full model adds to the other P - Q",
                           .default_words = "at most P; all P (the test of R2 = 0) when left out",
                           .optional = true, .default_from = "predictors"};
// Read with number() by chi_square, chi_square_effect and the caption, so a whole df is held as a
// double.
const ParameterSpec CHI_SQUARE_DF{
    .name = "df", .kind = ParameterKind::number, .domain = POSITIVE_WHOLE, .symbol = "DF",
    .label = "Degrees of freedom",
    .meaning = "degrees of freedom: cells - 1 for a test of fit, (rows - 1)*(columns - 1) for a table"};

// The effect ways' companions.
const ParameterSpec SD{.name = "sd", .kind = ParameterKind::number, .domain = POSITIVE, .symbol = "S",
                       .label = "Standard deviation", .meaning = "standard deviation"};
// The companion of the r2-full way: EFFECT_WAYS stores its address, and effect_companions compares
// addresses against companion_specs, so it must stay a single object.
const ParameterSpec R2_REDUCED{
    .name = "r2_reduced", .kind = ParameterKind::number, .domain = FROM_ZERO, .symbol = "R2",
    .label = "R2 of the reduced model",
    .meaning = "R2 of the reduced model, without the Q predictors tested, with {r2_full}"};

// In the order of the enum EffectWay.
const std::array<EffectWayInfo, 14> EFFECT_WAYS = {{
    {EffectWay::effects, "effects", true, from_effects, ParameterKind::list, ANY_NUMBER, "E1,...,EK", "Effects",
     "the effect of each group (twoway: of each level of the factor tested), with {sd}",
     "K numbers separated by commas, not all equal (at most 50)"},
    {EffectWay::range, "range", true, from_range, ParameterKind::number, POSITIVE, "R", "Range",
     "range over which the group means are spread evenly, with {sd}"},
    {EffectWay::delta, "delta", false, from_delta, ParameterKind::number, POSITIVE, "D", "Delta",
     "average squared effect divided by the error variance", {}, nullptr, true},
    {EffectWay::f, "f", false, from_f, ParameterKind::number, POSITIVE, "F", "Cohen's f",
     "Cohen's f, the square root of D"},
    {EffectWay::difference, "difference", true, from_difference, ParameterKind::number, NONZERO, "D", "Difference",
     "difference between the means, with {sd}"},
    {EffectWay::d, "d", false, itself, ParameterKind::number, NONZERO, "D", "Cohen's d",
     "Cohen's d: the difference over the standard deviation"},
    {EffectWay::c, "c", false, itself, ParameterKind::number, POSITIVE, "C", "C",
     "noncentrality per unit sample size: the noncentrality is C*N"},
    {EffectWay::rho, "rho", false, itself, ParameterKind::number, CORRELATION, "R", "Correlation",
     "correlation at the alternative"},
    {EffectWay::p2, "p2", false, itself, ParameterKind::number, FRACTION, "P", "Proportion in group 2",
     "proportion in group 2, other than P1"},
    {EffectWay::f2, "f2", false, itself, ParameterKind::number, POSITIVE, "F2", "Cohen's f2",
     "Cohen's f2 of the predictors tested: R2/(1 - R2) when all are tested"},
    {EffectWay::r2, "r2", false, from_r2, ParameterKind::number, FRACTION, "R2", "R2",
     "R2 of the P predictors, the test of R2 = 0 (not with {tested})"},
    {EffectWay::r2_full, "r2-full", false, from_r2_full, ParameterKind::number, FRACTION, "R2", "R2 of the full model",
     "R2 of the full model, with {tested} and {r2_reduced}", {}, &R2_REDUCED},
    {EffectWay::w, "w", false, itself, ParameterKind::number, POSITIVE, "W", "Cohen's w",
     "Cohen's w: the square root of the sum over the cells of (P1 - P0)^2/P0, P0 the null hypothesis's "
     "proportion of a cell and P1 the alternative's"},
    {EffectWay::cell_means, "cell-means", true, from_cell_means, ParameterKind::matrix, ANY_NUMBER, "M11,M12,...",
     "Cell means",
     "the A*B cell means row by row (level 1 of A at B's levels 1 to B, then level 2 of A, ...), with {sd}: the "
     "interaction's effect",
     "A*B numbers separated by commas, with an interaction"},
}};

// The factories of the designs.

Design one_way(const ParameterValues& p, double lambda) {
  // lambda is what effect_parameter produced from the chosen way, with groups as the level count.
  return one_way_design(p.number("level"), p.whole("groups"), lambda);
}

// Level counts are read once; the switch below only decides which factor goes first.
Design two_way(const ParameterValues& p, double lambda) {
  const std::int32_t a = p.whole("levels_a");
  const std::int32_t b = p.whole("levels_b");
  switch (two_way_effect_of(p)) {
    case TwoWayEffect::b:
      // For factor B the counts are passed swapped, so the same two_way_design tests B as if it
      // were the first factor.
      return two_way_design(p.number("level"), b, a, p.flag("interactions"), lambda);
    case TwoWayEffect::interaction:
      // The interaction design takes A and B in order and no flag, since this choice is refused
      // without interactions in the model.
      return two_way_interaction_design(p.number("level"), a, b, lambda);
    case TwoWayEffect::a:
      break;
  }
  // Effect a leaves the switch and lands here, so this return also serves any value outside the
  // enum.
  return two_way_design(p.number("level"), a, b, p.flag("interactions"), lambda);
}

Design blocks(const ParameterValues& p, double lambda) {
  return blocks_design(p.number("level"), p.whole("treatments"), lambda);
}

// The two-sided paired test is the F test of d²; a one-sided one the t test.
Design paired(const ParameterValues& p, double d) {
  // With two sides the sign of d disappears in d·d, so d and −d give the same design.
  if (alternative_of(p) == Alternative::two_sided) return paired_design(p.number("level"), d * d);
  // One side keeps the sign of d, which detectable_d sets negative for the less alternative.
  return TTestDesign{p.number("level"), TSamples::paired, d, alternative_of(p)};
}

Design two_sample_t(const ParameterValues& p, double d) {
  return TTestDesign{p.number("level"), TSamples::two, d, alternative_of(p), p.number("ratio")};
}

Design one_sample_t(const ParameterValues& p, double d) { return TTestDesign{p.number("level"), TSamples::one, d, alternative_of(p)}; }

// R² of P predictors, Q of them tested: F(Q, N − P − 1) with noncentrality f²·N.
Design regression(const ParameterValues& p, double f2) {
  // P is read as a double so that P + 1.0 is passed as C0 directly.
  const double predictors = p.whole("predictors");
  // Without tested all P are tested: the test of R² = 0.
  const double tested = p.has("tested") ? p.whole("tested") : predictors;
  // Arguments are level, df1 = Q, C1 = 1, C0 = P + 1 and f², so df2 = N − P − 1; e.g. P = 5, Q =
  // 2, N = 50 gives F(2, 44).
  return generic_f_design(p.number("level"), tested, 1, predictors + 1.0, f2);
}

// The chi-square test as a generic design: its critical value found once.
class ChiSquarePower : public PowerAtSize {
 public:
  // The critical value depends only on level and df, not on N or w, so it is found once here and
  // reused by every power(n) call of a table.
  explicit ChiSquarePower(const ChiSquareDesign& design)
      : design_(design), critical_(chi_square_upper_point(design.level, design.df)) {}
  double power(std::int32_t n) const override { return chi_square_power_beyond(design_, critical_, n); }

 private:
  ChiSquareDesign design_;
  double critical_;
};

Design chi_square(const ParameterValues& p, double w) {
  // Wrapped as a SizedPowerDesign so that TableOf, PowerOf and SmallestSizeOf reach ChiSquarePower
  // through its shared model pointer.
  return SizedPowerDesign{std::make_shared<ChiSquarePower>(ChiSquareDesign{p.number("level"), p.number("df"), w})};
}

// The noncentrality is c·N and df2 = C1·N − C0, as in the ftest title.
Design generic_f(const ParameterValues& p, double c) { return generic_f_design(p.number("level"), p.number("df1"), p.number("c1"), p.number("c0"), c); }

// Against ρ0 ≠ 0 the exact test of power/correlation_null.h.
Design correlation(const ParameterValues& p, double rho) {
  // An exact comparison with 0: any nonzero rho0 switches to the design against R0 from
  // power/correlation_null.h.
  if (p.number("rho0") != 0) return correlation_against_design(p, rho);
  return CorrelationDesign{p.number("level"), rho, alternative_of(p)};
}

// The method chosen; no_correction turns the default into the uncorrected one.
ProportionsMethod proportions_method_of(const ParameterValues& p) {
  // Arcsine is checked first, so it wins over the flag; proportions_check refuses that pairing
  // separately.
  const std::string& word = p.choice("method");
  if (word == "arcsine") return ProportionsMethod::arcsine;
  // Either the word or the flag gives uncorrected; e.g. method corrected with no_correction set
  // yields uncorrected.
  if (word == "uncorrected" || p.flag("no_correction")) return ProportionsMethod::uncorrected;
  return ProportionsMethod::corrected;
}

// The method as the answer names it: --no-correction counts as uncorrected.
std::string proportions_method_chosen(const ParameterValues& p) {
  // A copy is changed, so the caller's values keep the word as given and only the answer's text
  // follows the flag.
  ParameterValues effective = p;
  if (proportions_method_of(p) == ProportionsMethod::uncorrected) effective.set("method", std::string("uncorrected"));
  return chosen_words(PROPORTIONS_METHOD, effective);
}

Design proportions(const ParameterValues& p, double p2) {
  return make_proportions_design(p.number("level"), p.number("p1"), p2, p.number("ratio"), alternative_of(p),
                                 proportions_method_of(p));
}

// The smallest detectable effects.

std::optional<double> divided(const std::optional<double>& value, double divisor) {
  // Empty stays empty, so a search that found nothing leaves every measure derived from it empty
  // too.
  if (!value) return std::nullopt;
  return *value / divisor;
}

std::optional<double> square_root(const std::optional<double>& value) {
  // Used on λ₁ and delta, which are at least 0 when found.
  if (!value) return std::nullopt;
  return std::sqrt(*value);
}

// λ₁ of the F test of `make` (the noncentrality it is made with is a
// placeholder: the search finds the design's own).
std::optional<double> detectable_lambda(Design (*make)(const ParameterValues&, double), const ParameterValues& p,
                                        std::int32_t size, double power, const StopRequested& stop) {
  // std::get throws std::bad_variant_access unless make returns an FTestDesign; paired reaches
  // here only with two sides, where it does.
  return detectable_noncentrality(std::get<FTestDesign>(make(p, 1)), size, power, stop);
}

// λ₁, delta = λ₁ over the cells that share it and f = √delta.
std::vector<DetectedMeasure> variance_measures(const std::optional<double>& lambda, double cells) {
  // E.g. λ₁ = 0.3 over 3 cells gives delta 0.1 and f = √0.1 ≈ 0.316.
  const std::optional<double> delta = divided(lambda, cells);
  return {{"lambda1", "noncentrality per unit sample size", lambda},
          {"delta", "average squared effect over the error variance", delta},
          {"f", "Cohen's f", square_root(delta)}};
}

std::vector<DetectedMeasure> one_way_effect(const ParameterValues& p, std::int32_t size, double power,
                                            const StopRequested& stop) {
  // In one way the K groups share λ₁, so delta = λ₁/K.
  return variance_measures(detectable_lambda(one_way, p, size, power, stop), 1.0 * p.whole("groups"));
}

// λ₁ of a cell is B times that of a level of factor A.
std::vector<DetectedMeasure> two_way_effect(const ParameterValues& p, std::int32_t size, double power,
                                            const StopRequested& stop) {
  // The product B·A is formed in double, so large level counts cannot overflow int32; e.g. A = 3,
  // B = 2 divides λ₁ by 6.
  return variance_measures(detectable_lambda(two_way, p, size, power, stop), static_cast<double>(p.whole("levels_b")) * p.whole("levels_a"));
}

std::vector<DetectedMeasure> blocks_effect(const ParameterValues& p, std::int32_t size, double power,
                                           const StopRequested& stop) {
  return variance_measures(detectable_lambda(blocks, p, size, power, stop), 1.0 * p.whole("treatments"));
}

// d of a t test: |d| searched, signed as the alternative wants (negative for less).
std::optional<double> detectable_d(Design (*make)(const ParameterValues&, double), const ParameterValues& p,
                                   std::int32_t size, double power, const StopRequested& stop) {
  // Below the least t-test size there is no test to search, so the measure is empty rather than an
  // error.
  if (size < LEAST_T_TEST_SIZE) return std::nullopt;
  // The search runs on |d|: the sign goes into every design the power lambda builds and back onto
  // the result, so the less alternative gets a negative d.
  const double sign = alternative_of(p) == Alternative::less ? -1 : 1;
  // A design built with d = 1 gives the t noncentrality per unit d; its square is the scale on
  // which the normal guess and the search work.
  const TStatistic unit = t_statistic(std::get<TTestDesign>(make(p, 1)), size);
  const double per_effect = unit.noncentrality * unit.noncentrality;
  // The normal approximation at that scale gives the starting value; detectable_scale_effect then
  // refines it against t_test_power.
  const double guess = normal_detectable_effect(p.number("level"), power, per_effect);
  // A fresh design is built for each trial d, so the search never changes p.
  const auto power_at_d = [&](double d) { return t_test_power(std::get<TTestDesign>(make(p, sign * d)), size); };
  const std::optional<double> d = detectable_scale_effect(power_at_d, power, per_effect, guess, stop);
  if (!d) return std::nullopt;
  return sign * *d;
}

std::vector<DetectedMeasure> paired_effect(const ParameterValues& p, std::int32_t size, double power,
                                           const StopRequested& stop) {
  const char* meaning = "mean difference over its standard deviation";
  // One side uses the signed t search; two sides take λ₁ of the F test of d², whose square root is
  // |d|.
  if (alternative_of(p) != Alternative::two_sided) return {{"d", meaning, detectable_d(paired, p, size, power, stop)}};
  return {{"d", meaning, square_root(detectable_lambda(paired, p, size, power, stop))}};
}

std::vector<DetectedMeasure> two_sample_effect(const ParameterValues& p, std::int32_t size, double power,
                                               const StopRequested& stop) {
  return {{"d", "mean difference over the common standard deviation", detectable_d(two_sample_t, p, size, power, stop)}};
}

std::vector<DetectedMeasure> one_sample_effect(const ParameterValues& p, std::int32_t size, double power,
                                               const StopRequested& stop) {
  return {{"d", "mean's distance from the null value over the standard deviation",
           detectable_d(one_sample_t, p, size, power, stop)}};
}

std::vector<DetectedMeasure> regression_effect(const ParameterValues& p, std::int32_t size, double power,
                                               const StopRequested& stop) {
  // regression's noncentrality per unit N is f², so the λ₁ found is f² itself.
  const std::optional<double> f2 = detectable_lambda(regression, p, size, power, stop);
  // With some predictors tested (added to a reduced model), f2 alone says
  // what is detected: R² = f2/(1 + f2) holds only when all are tested.
  if (p.has("tested")) return {{"f2", "Cohen's f squared of the predictors tested", f2}};
  std::optional<double> r2;
  // E.g. f2 = 0.25 gives r2 = 0.25/1.25 = 0.2.
  if (f2) r2 = *f2 / (1 + *f2);
  return {{"f2", "Cohen's f squared", f2}, {"r2", "R squared of all the predictors", r2}};
}

std::vector<DetectedMeasure> chi_square_effect(const ParameterValues& p, std::int32_t size, double power,
                                               const StopRequested& stop) {
  // Below one observation no search is run and the single measure is empty.
  if (size < 1) return {{"w", "Cohen's w", std::nullopt}};
  // The search scale per unit w² is N itself.
  const double per_effect = size;
  const auto power_at_w = [&](double w) { return chi_square_test_power(ChiSquareDesign{p.number("level"), p.number("df"), w}, size); };
  // The normal approximation's effect at unit scale, the z that the guess below builds on.
  const double z = normal_detectable_effect(p.number("level"), power, 1);
  // Adding df − 1 to z² starts the search at a larger w for more degrees of freedom; e.g. z = 2.8,
  // df = 1, N = 100 gives √(7.84/100) = 0.28.
  const double guess = std::sqrt((z * z + p.number("df") - 1) / per_effect);
  return {{"w", "Cohen's w", detectable_scale_effect(power_at_w, power, per_effect, guess, stop)}};
}

std::vector<DetectedMeasure> generic_f_effect(const ParameterValues& p, std::int32_t size, double power,
                                              const StopRequested& stop) {
  // The ftest's noncentrality per unit N is C, so λ₁ is C directly.
  return {{"c", "noncentrality per unit sample size", detectable_lambda(generic_f, p, size, power, stop)}};
}

std::vector<DetectedMeasure> correlation_effect(const ParameterValues& p, std::int32_t size, double power,
                                                const StopRequested& stop) {
  // A nonzero rho0 goes to the search of the test against R0, which gives the nearest rho above
  // and below it.
  if (p.number("rho0") != 0) return correlation_against_effect(p, size, power, stop);
  if (alternative_of(p) != Alternative::two_sided) {
    // With one side the correlation keeps its sign, negative for less.
    return {{"rho", "the correlation, signed as the alternative",
             detectable_correlation(p.number("level"), size, power, stop, alternative_of(p))}};
  }
  // The two-sided search gives the absolute value, as the measure's meaning says.
  return {{"rho", "the correlation's absolute value", detectable_correlation(p.number("level"), size, power, stop)}};
}

std::vector<DetectedMeasure> proportions_effect(const ParameterValues& p, std::int32_t size, double power,
                                                const StopRequested& stop) {
  // Both sides of P1 are searched, with the chosen alternative and method, and reported as two
  // measures.
  const DetectableProportions p2 =
      detectable_second_proportion(p.number("level"), p.number("p1"), p.number("ratio"), size, power, stop,
                                   {alternative_of(p), proportions_method_of(p)});
  return {{"p2_above", "proportion in group 2, above P1", p2.above},
          {"p2_below", "proportion in group 2, below P1", p2.below}};
}

// The captions of the designs.

// ", one-sided (greater)" for a one-sided alternative, else nothing.
std::string sides_text(Alternative alternative) {
  // Two-sided gives no text, so captions name a side only when one is chosen.
  switch (alternative) {
    case Alternative::greater:
      return ", one-sided (greater)";
    case Alternative::less:
      return ", one-sided (less)";
    case Alternative::two_sided:
      break;
  }
  return "";
}

std::string one_way_caption(const ParameterValues& p) {
  return "One-way ANOVA, " + std::to_string(p.whole("groups")) + " groups";
}

std::string two_way_caption(const ParameterValues& p) {
  const TwoWayEffect effect = two_way_effect_of(p);
  // The × is U+00D7 in a UTF-8 literal, also used between the two level counts below.
  const char* tested = effect == TwoWayEffect::a   ? "Factor A, "
                       : effect == TwoWayEffect::b ? "Factor B, "
                                                   : "Interaction A \u00D7 B, ";
  return tested + std::to_string(p.whole("levels_a")) + " \u00D7 " + std::to_string(p.whole("levels_b")) +
         " ANOVA" + (p.flag("interactions") ? " with interactions" : "");
}

std::string blocks_caption(const ParameterValues& p) {
  return "Randomized blocks, " + std::to_string(p.whole("treatments")) + " treatments";
}

std::string paired_caption(const ParameterValues& p) { return "Paired t-test" + sides_text(alternative_of(p)); }

std::string generic_f_caption(const ParameterValues& p) {
  // df2 is written with the sign of C0 turned: c0 = −2 with c1 = 3 gives "3N + 2", c0 = 0 gives
  // just "3N".
  return "F test, df1 = " + shortest(p.number("df1")) + ", df2 = " + shortest(p.number("c1")) + "N" +
         (p.number("c0") == 0 ? "" : (p.number("c0") > 0 ? " - " : " + ") + shortest(std::abs(p.number("c0"))));
}

std::string correlation_caption(const ParameterValues& p) {
  // The null value appears only when it is nonzero; otherwise the caption says zero correlation.
  if (p.number("rho0") != 0) return "Test of correlation " + shortest(p.number("rho0")) + sides_text(alternative_of(p));
  return "Test of zero correlation" + sides_text(alternative_of(p));
}

std::string proportions_caption(const ParameterValues& p) {
  // A ratio of exactly 1 is left out of the caption.
  return "Two proportions, p1 = " + shortest(p.number("p1")) + (p.number("ratio") == 1 ? "" : ", ratio " + shortest(p.number("ratio")));
}

std::string two_sample_caption(const ParameterValues& p) {
  // The ratio part comes before the side, so a one-sided caption ends with its direction.
  return "Two-sample t-test" + (p.number("ratio") == 1 ? "" : ", ratio " + shortest(p.number("ratio"))) + sides_text(alternative_of(p));
}

std::string one_sample_caption(const ParameterValues& p) { return "One-sample t-test" + sides_text(alternative_of(p)); }

std::string regression_caption(const ParameterValues& p) {
  // E.g. predictors 6 and tested 2 give "Multiple regression, 6 predictors, 2 tested".
  const std::string tested = p.has("tested") ? ", " + std::to_string(p.whole("tested")) + " tested" : "";
  return "Multiple regression, " + std::to_string(p.whole("predictors")) + " predictors" + tested;
}

std::string chi_square_caption(const ParameterValues& p) { return "Chi-square test, df = " + shortest(p.number("df")); }

// The ways each descriptor offers, in this order; twoway adds cell_means, which effect_way_refused
// limits to the interaction.
const std::vector<EffectWay> VARIANCE_WAYS = {EffectWay::effects, EffectWay::range, EffectWay::delta, EffectWay::f};
const std::vector<EffectWay> TWO_WAY_WAYS = {EffectWay::effects, EffectWay::range, EffectWay::delta, EffectWay::f,
                                             EffectWay::cell_means};
const std::vector<EffectWay> T_WAYS = {EffectWay::d, EffectWay::difference};

// The levels whose effects EffectWay::effects gives.
std::int32_t groups_levels(const ParameterValues& p) { return p.whole("groups"); }
// The level counts that EffectWay::effects and the delta and f conversions receive.
std::int32_t treatments_levels(const ParameterValues& p) { return p.whole("treatments"); }
std::int32_t two_way_levels(const ParameterValues& p) {
  // Effect b takes B's levels; a and the interaction take A's.
  return two_way_effect_of(p) == TwoWayEffect::b ? p.whole("levels_b") : p.whole("levels_a");
}

// The cross-field refusals.

// A design no way of giving the effect suits: the interaction without
// interactions in the model.
void two_way_check(const ParameterValues& p, std::vector<Refusal>& refusals) {
  // Asks about the way f: for twoway, the code after the family checks refuses f only for the
  // interaction without interactions in the model, so this flags the design rather than a chosen
  // way.
  if (const char* refused = effect_way_refused(Test::twoway, p, EffectWay::f)) {
    refusals.push_back({"effect", refused, RefusalShows::design});
  }
}

void regression_check(const ParameterValues& p, std::vector<Refusal>& refusals) {
  // Q must not exceed P, since the reduced model keeps P − Q predictors.
  if (p.has("tested") && p.whole("tested") > p.whole("predictors")) {
    refusals.push_back({"tested", "expects at most {predictors} " + std::to_string(p.whole("predictors")),
                        RefusalShows::field_and_value});
  }
}

void proportions_check(const ParameterValues& p, std::vector<Refusal>& refusals) {
  // The flag asks for the normal approximation, which arcsine is not, so the pair is refused as a
  // design.
  if (p.flag("no_correction") && p.choice("method") == "arcsine") {
    refusals.push_back({"no_correction", "goes with the normal approximation, not {method} arcsine",
                        RefusalShows::design});
  }
}

// Fisher's power beside the approximations, up to this N1 + N2: its cost
// grows as N1 + N2, some 2.3 µs of CPU a subject at p near 0.5 (0.23 s at
// 100 000; bench/exact_tests_bench.cpp and --test fisher at one size).
constexpr std::int64_t FISHER_BESIDE_LARGEST_TOTAL = 100'000;

// The power of Fisher's exact test of the proportions design at N1, or why
// it is absent.
NamedQuantity fisher_beside(const ProportionsDesign& d, std::int32_t size) {
  // The meaning differs by sides so that the answer says how the two-sided p-value is formed.
  const std::string meaning =
      d.alternative == Alternative::two_sided
          ? "exact power of Fisher's exact test, two-sided: the tables no more probable than the one observed "
            "(not a doubled one-sided p-value)"
          : "exact power of Fisher's exact test, one-sided: the hypergeometric tail";
  // The sum is formed in int64 so N1 + N2 cannot overflow int32; when second is empty the cap is
  // skipped and fisher_answer's own empty answer reports the size.
  const std::optional<std::int32_t> second = second_group_size(d.ratio, size);
  if (second && std::int64_t{size} + *second > FISHER_BESIDE_LARGEST_TOTAL) {
    return {"power_fisher", meaning + "; not computed above N1 + N2 = " + std::to_string(FISHER_BESIDE_LARGEST_TOTAL) +
                                ", to keep the answer within a quarter of a second (--test fisher computes it)",
            std::nullopt};
  }
  const std::optional<FisherAnswer> answer =
      fisher_answer({d.level, d.first, d.second, d.ratio, d.alternative}, size);
  // An empty answer is reported with its reason rather than left silent.
  if (!answer) return {"power_fisher", meaning + "; not computed: N2 passes the largest size", std::nullopt};
  return {"power_fisher", meaning, answer->power};
}

// The power of each method at the size, side by side, so that a reader of
// another convention's number sees where it differs.
std::vector<NamedQuantity> proportions_quantities(const ParameterValues& /*p*/, const Design& design,
                                                  std::int32_t size) {
  // Only a ProportionsDesign gets these quantities; any other design gives none.
  const auto* chosen = std::get_if<ProportionsDesign>(&design);
  if (!chosen) return {};
  std::vector<NamedQuantity> powers;
  for (const auto& [name, method] : {std::pair{"power_corrected", ProportionsMethod::corrected},
                                     std::pair{"power_uncorrected", ProportionsMethod::uncorrected},
                                     std::pair{"power_arcsine", ProportionsMethod::arcsine}}) {
    // Each method is evaluated on a copy, so the chosen design keeps its own method.
    ProportionsDesign other = *chosen;
    other.method = method;
    powers.push_back({name, std::string("power by the ") + proportions_method_name(method),
                      proportions_power(other, size)});
  }
  // Fisher's exact power comes last, after the three approximations.
  powers.push_back(fisher_beside(*chosen, size));
  return powers;
}

// Shared by anova and blocks; twoway writes its own with cell means.
const std::string_view WITHIN_CELL_SD = "within-cell standard deviation, with {effects} or {range}";

// In the order of the enum Test.
const std::array<TestDescriptor, 11> TESTS = {{
    {.test = Test::anova, .name = "anova", .title = "one-way analysis of variance: K groups of N",
     .parameters = {GROUPS}, .ways = VARIANCE_WAYS, .single_measure = EffectWay::f, .least_size = 1,
     .size_counts = SizeCounts::per_cell, .make_design = one_way, .find_detectable_effect = one_way_effect,
     .caption = one_way_caption, .method = "exact noncentral F", .levels = groups_levels,
     .meanings = {{"sd", WITHIN_CELL_SD}},
     .help_notes = "The effect, one way: --effects with --sd, --range with --sd, --delta or --f.\n"
            "--solve effect gives lambda1 (noncentrality per unit sample size), D =\n"
            "lambda1/K and f = sqrt(D). --plot-against effect plots power against f,\n"
            "--plot-against delta against D.",
     .help_examples = "quorvan --test anova --groups 3 --delta 0.1 --power 0.8\n"
            "quorvan --test anova --groups 4 --effects 1,-1,0.5,0 --sd 2 --sizes 5:30:5\n"
            "quorvan --test anova --groups 3 --solve effect --size 20 --power 0.8\n"
            "quorvan --test anova --groups 4 --f 0.2,0.25,0.4 --power 0.8 --plot n.svg\n"
            "quorvan --test anova --groups 4 --plot-against effect --effect-range 0.1:0.6 \\\n"
            "        --size 20,40 --plot f.svg"},
    {.test = Test::twoway, .name = "twoway", .title = "main effect of factor A in an A x B design with N per cell",
     .parameters = {LEVELS_A, LEVELS_B, INTERACTIONS, TWO_WAY_EFFECT}, .ways = TWO_WAY_WAYS,
     .single_measure = EffectWay::f, .least_size = 1, .size_counts = SizeCounts::per_cell, .make_design = two_way,
     .find_detectable_effect = two_way_effect, .caption = two_way_caption, .method = "exact noncentral F",
     .levels = two_way_levels, .check = two_way_check,
     .meanings = {{"sd", "within-cell standard deviation, with {effects}, {range} or {cell_means}"}},
     .help_notes = "--effect a (the default) tests the main effect of factor A, --effect b that\n"
            "of factor B, --effect interaction the A x B interaction (with --interactions).\n"
            "The effect of a factor, one way: --effects (one per level) with --sd, --range\n"
            "with --sd, --delta or --f; lambda1 of a cell is the other factor's levels\n"
            "times that of a level. The interaction's effect: --cell-means (A*B means,\n"
            "row by row) with --sd, or --delta or --f of the cells.\n"
            "--solve effect gives lambda1 of a cell, D = lambda1/(B*A) and f = sqrt(D).\n"
            "--plot-against effect plots power against f, --plot-against delta against D.",
     .help_examples = "quorvan --test twoway --levels-a 3 --levels-b 2 --delta 0.1 --power 0.8\n"
            "quorvan --test twoway --levels-a 3 --levels-b 2 --interactions \\\n"
            "        --range 1 --sd 2 --sizes 10:40:10\n"
            "quorvan --test twoway --levels-a 2 --levels-b 3 --interactions \\\n"
            "        --effect interaction --cell-means 1,2,3,2,2,2 --sd 2 --power 0.8"},
    {.test = Test::blocks, .name = "blocks", .title = "randomized blocks: K treatments in N blocks",
     .parameters = {TREATMENTS}, .ways = VARIANCE_WAYS, .single_measure = EffectWay::f, .least_size = 1,
     .size_counts = SizeCounts::per_cell, .make_design = blocks, .find_detectable_effect = blocks_effect,
     .caption = blocks_caption, .method = "exact noncentral F", .levels = treatments_levels,
     .meanings = {{"sd", WITHIN_CELL_SD}},
     .help_notes = "The effect, one way: --effects with --sd, --range with --sd, --delta or --f.\n"
            "--solve effect gives lambda1, D = lambda1/K and f = sqrt(D).\n"
            "--plot-against effect plots power against f, --plot-against delta against D.",
     .help_examples = "quorvan --test blocks --treatments 5 --delta 0.2 --sizes 10:25:4\n"
            "quorvan --test blocks --treatments 4 --f 0.25,0.4 --power 0.9"},
    {.test = Test::paired, .name = "paired", .title = "paired t-test with N pairs", .parameters = {ALTERNATIVE},
     .ways = {EffectWay::difference, EffectWay::d}, .single_measure = EffectWay::d, .least_size = 1,
     .size_counts = SizeCounts::pairs, .make_design = paired, .find_detectable_effect = paired_effect,
     .caption = paired_caption, .method = "exact noncentral F (two-sided), noncentral t (one-sided)", .null_at_zero = true,
     .meanings = {{"difference", "expected mean of the differences, with {sd}"},
                  {"sd", "standard deviation of the differences, with {difference}"},
                  {"d", "Cohen's d of the differences: their mean over their standard deviation"}},
     .help_notes = "The effect, one way: --difference with --sd, or --d. --alternative greater\n"
            "or less tests one side (the t test); two-sided is the default.\n"
            "--solve effect gives d, the mean difference over its standard deviation.\n"
            "--plot-against effect plots power against d.",
     .help_examples = "quorvan --test paired --difference 1 --sd 2 --power 0.8\n"
            "quorvan --test paired --alternative greater --d 0.4 --solve size --power 0.9\n"
            "quorvan --test paired --d 0.3,0.5 --sizes 10:50:10 --format csv\n"
            "quorvan --test paired --plot-against effect --effect-range 0.1:1 \\\n"
            "        --size 20,40,80 --plot d.svg"},
    {.test = Test::ftest, .name = "ftest", .title = "any F test: df1, df2 = C1*N - C0 and noncentrality C*N",
     .parameters = {DF1, C1, C0}, .ways = {EffectWay::c}, .single_measure = EffectWay::c, .least_size = 1,
     .size_counts = SizeCounts::per_cell, .make_design = generic_f, .find_detectable_effect = generic_f_effect,
     .caption = generic_f_caption, .method = "exact noncentral F",
     .help_notes = "--solve effect gives C. --plot-against effect plots power against C.",
     .help_examples = "quorvan --test ftest --df1 2 --c1 3 --c0 -2 --c 0.37 --sizes 10:20:5"},
    {.test = Test::correlation, .name = "correlation", .title = "test of zero correlation (or of rho = R0) with N pairs",
     .parameters = {ALTERNATIVE, rho0_spec()}, .ways = {EffectWay::rho}, .single_measure = EffectWay::rho, .least_size = 3,
     .size_counts = SizeCounts::pairs, .make_design = correlation, .find_detectable_effect = correlation_effect,
     .caption = correlation_caption, .method = "exact distribution of r", .null_effect = "rho0",
     .help_notes = "Sizes start at 3 pairs. --alternative greater or less tests one side;\n"
            "two-sided is the default. --solve effect gives |rho| (with one side rho,\n"
            "negative for less). --plot-against effect plots power against rho, from\n"
            "LO > 0 to HI < 1. --rho0 R0 tests rho = R0 instead, by the exact\n"
            "distribution of r (two critical values); --solve effect then gives the\n"
            "nearest rho above and below R0.",
     .help_examples = "quorvan --test correlation --rho 0.3 --power 0.8\n"
            "quorvan --test correlation --rho0 0.6 --rho 0.65 --solve size --power 0.95\n"
            "quorvan --test correlation --alternative greater --rho 0.3 --solve size \\\n"
            "        --power 0.8\n"
            "quorvan --test correlation --solve effect --size 50 --power 0.8"},
    {.test = Test::proportions, .name = "proportions",
     .title = "two proportions: normal approximation or arcsine",
     .parameters = {P1, RATIO, ALTERNATIVE, NO_CORRECTION, PROPORTIONS_METHOD}, .ways = {EffectWay::p2},
     .single_measure = EffectWay::p2, .least_size = 1, .size_counts = SizeCounts::first_group,
     .make_design = proportions, .find_detectable_effect = proportions_effect, .caption = proportions_caption,
     .method = "normal approximation with continuity correction, without it, or arcsine (Cohen's h), by --method",
     .null_effect = "p1",
     .check = proportions_check, .quantities = proportions_quantities,
     .help_notes = "Rows show both group sizes: N1 and N2 = R*N1 rounded up.\n"
            "--method corrected (the default), uncorrected (as --no-correction) or arcsine.\n"
            "--solve effect gives the P2 above P1 and the P2 below P1.\n"
            "--plot-against effect plots power against P2 (P2 = P1 itself is left out).",
     .help_examples = "quorvan --test proportions --p1 0.5 --p2 0.7 --power 0.8\n"
            "quorvan --test proportions --p1 0.5 --ratio 2 --p2 0.6,0.7 --sizes 20:100:20",
     .method_chosen = proportions_method_chosen},
    {.test = Test::ttest, .name = "ttest", .title = "two-sample t-test: groups of N1 and N2 = R*N1",
     .parameters = {RATIO, ALTERNATIVE}, .ways = T_WAYS, .single_measure = EffectWay::d,
     .least_size = LEAST_T_TEST_SIZE, .size_counts = SizeCounts::first_group, .make_design = two_sample_t,
     .find_detectable_effect = two_sample_effect, .caption = two_sample_caption, .method = "exact noncentral t", .null_at_zero = true,
     .meanings = {{"difference", "difference between the means of group 2 and group 1, with {sd}"},
                  {"sd", "standard deviation within each group, with {difference}"},
                  {"d", "Cohen's d: the difference between the means over the standard deviation within each "
                        "group"}},
     .help_notes = "Rows show both group sizes: N1 and N2 = R*N1 rounded up.\n"
            "The effect, one way: --d, or --difference with --sd. --alternative greater\n"
            "or less tests one side; two-sided is the default.\n"
            "--solve effect gives d (negative for less). --plot-against effect plots\n"
            "power against d.",
     .help_examples = "quorvan --test ttest --d 0.5 --power 0.8\n"
            "quorvan --test ttest --alternative greater --d 0.5 --solve size --power 0.95\n"
            "quorvan --test ttest --ratio 2 --difference 3 --sd 5 --sizes 20:60:10"},
    {.test = Test::onesample, .name = "onesample", .title = "one-sample t-test with N observations",
     .parameters = {ALTERNATIVE}, .ways = T_WAYS, .single_measure = EffectWay::d, .least_size = LEAST_T_TEST_SIZE,
     .size_counts = SizeCounts::total, .make_design = one_sample_t, .find_detectable_effect = one_sample_effect,
     .caption = one_sample_caption, .method = "exact noncentral t", .null_at_zero = true,
     .meanings = {{"difference", "difference between the mean and its value under the null hypothesis, with {sd}"},
                  {"sd", "standard deviation of the observations, with {difference}"},
                  {"d", "Cohen's d: the difference from the null value over the standard deviation"}},
     .help_notes = "The effect, one way: --d, or --difference (from the null value) with --sd.\n"
            "--alternative greater or less tests one side; two-sided is the default.\n"
            "--solve effect gives d (negative for less). --plot-against effect plots\n"
            "power against d.",
     .help_examples = "quorvan --test onesample --d 0.3 --power 0.9\n"
            "quorvan --test onesample --alternative less --difference -2 --sd 6 \\\n"
            "        --sizes 20:100:20"},
    {.test = Test::regression, .name = "regression",
     .title = "multiple regression: R2 of P predictors (or of Q added), N in all",
     .parameters = {PREDICTORS, TESTED}, .ways = {EffectWay::f2, EffectWay::r2, EffectWay::r2_full},
     .single_measure = EffectWay::f2, .least_size = 1, .size_counts = SizeCounts::total, .make_design = regression,
     .find_detectable_effect = regression_effect, .caption = regression_caption, .method = "exact noncentral F",
     .check = regression_check,
     .help_notes = "The test of R2 = 0 of P predictors: --f2, or --r2. The test of Q predictors\n"
            "added to P - Q (--tested Q): --f2 of those Q, or --r2-full with --r2-reduced,\n"
            "f2 = (R2 full - R2 reduced)/(1 - R2 full). N counts all the observations.\n"
            "--solve effect gives f2 and r2 = f2/(1 + f2). --plot-against effect plots\n"
            "power against f2.",
     .help_examples = "quorvan --test regression --predictors 5 --f2 0.15 --solve size --power 0.95\n"
            "quorvan --test regression --predictors 5 --r2 0.1,0.2 --sizes 40:120:20\n"
            "quorvan --test regression --predictors 6 --tested 2 --r2-full 0.3 \\\n"
            "        --r2-reduced 0.2 --power 0.8"},
    {.test = Test::chisq, .name = "chisq", .title = "chi-square test of fit or of a table with N observations",
     .parameters = {CHI_SQUARE_DF}, .ways = {EffectWay::w}, .single_measure = EffectWay::w, .least_size = 1,
     .size_counts = SizeCounts::total, .make_design = chi_square, .find_detectable_effect = chi_square_effect,
     .caption = chi_square_caption, .method = "exact noncentral chi-square",
     .help_notes = "The effect: --w, Cohen's w; N counts all the observations.\n"
            "--solve effect gives w. --plot-against effect plots power against w.",
     .help_examples = "quorvan --test chisq --df 5 --w 0.3 --sizes 100:200:50\n"
            "quorvan --test chisq --df 2 --w 0.2 --solve size --power 0.8"},
}};

// Overloads of the dispatch, one per design, for std::visit.
struct TableOf {
  // The references are held only while std::visit runs inside run_table, so they do not outlive
  // the caller's objects.
  const Plan& plan;
  TableObserver& observer;
  const WorkLimits& limits;
  TableOutcome operator()(const FTestDesign& d) const { return f_test_table(d, plan, observer, limits); }
  TableOutcome operator()(const CorrelationDesign& d) const { return correlation_table(d, plan, observer, limits); }
  TableOutcome operator()(const ProportionsDesign& d) const { return proportions_table(d, plan, observer, limits); }
  TableOutcome operator()(const TTestDesign& d) const { return t_test_table(d, plan, observer, limits); }
  // Chi-square and other model-based designs go through the generic per-size table.
  TableOutcome operator()(const SizedPowerDesign& d) const { return sized_power_table(d, plan, observer, limits); }
};

struct PowerOf {
  std::int32_t size;
  std::optional<double> operator()(const FTestDesign& d) const {
    // An F design whose noncentrality is not usable gives no power rather than a failure.
    if (!noncentrality_usable(d)) return std::nullopt;
    return f_test_power(d, size);
  }
  std::optional<double> operator()(const CorrelationDesign& d) const {
    return correlation_design_power(d, size);
  }
  std::optional<double> operator()(const ProportionsDesign& d) const { return proportions_power(d, size); }
  std::optional<double> operator()(const TTestDesign& d) const { return t_test_power(d, size); }
  // The model's own power at the size; power_at later turns a non-finite result into empty.
  std::optional<double> operator()(const SizedPowerDesign& d) const { return d.model->power(size); }
};

struct SmallestSizeOf {
  std::int32_t operator()(const FTestDesign& d) const { return smallest_f_test_size(d); }
  // Three pairs, the same least size as the correlation entry in TESTS.
  std::int32_t operator()(const CorrelationDesign& /*d*/) const { return 3; }
  std::int32_t operator()(const ProportionsDesign& /*d*/) const { return 1; }
  std::int32_t operator()(const TTestDesign& /*d*/) const { return LEAST_T_TEST_SIZE; }
  // Model-based designs report their own least size.
  std::int32_t operator()(const SizedPowerDesign& d) const { return d.model->least_size(); }
};

}  // namespace

// Tests without a levels function report 0, which the conversions that take a level count then
// receive.
std::int32_t tested_levels(Test test, const ParameterValues& values) {
  const TestDescriptor& d = descriptor(test);
  return d.levels == nullptr ? 0 : d.levels(values);
}

Alternative alternative_of(const ParameterValues& values) {
  // A word matching none of ALTERNATIVE_WORDS counts as two-sided.
  return chosen(ALTERNATIVE_WORDS, values.choice("alternative")).value_or(Alternative::two_sided);
}

TwoWayEffect two_way_effect_of(const ParameterValues& values) {
  // A word matching none of TWO_WAY_EFFECT_WORDS counts as factor A.
  return chosen(TWO_WAY_EFFECT_WORDS, values.choice("effect")).value_or(TwoWayEffect::a);
}

const ParameterSpec& sd_spec() { return SD; }
const ParameterSpec& r2_reduced_spec() { return R2_REDUCED; }
const ParameterSpec& level_spec() { return LEVEL; }
const ParameterSpec& alternative_spec() { return ALTERNATIVE; }
const ParameterSpec& ratio_spec() { return RATIO; }
const ParameterSpec& chi_square_df_spec() { return CHI_SQUARE_DF; }
// The order here is the order in which effect_companions lists the companions.
std::vector<const ParameterSpec*> companion_specs() { return {&SD, &R2_REDUCED}; }

std::vector<const ParameterSpec*> effect_companions(const TestDescriptor& test) {
  // A companion is taken when some way of the test uses it: SD through takes_sd, others through
  // the companion pointer; e.g. anova gets SD from effects, regression gets R2_REDUCED from
  // r2-full.
  const auto taken = [&](const ParameterSpec* spec) {
    return std::any_of(test.ways.begin(), test.ways.end(), [&](EffectWay way) {
      const EffectWayInfo& info = effect_way(way);
      return (spec == &SD && info.takes_sd) || info.companion == spec;
    });
  };
  std::vector<const ParameterSpec*> companions;
  for (const ParameterSpec* spec : companion_specs()) {
    // A spec the test already declares under the same name is not added a second time.
    if (taken(spec) && parameter_named(test, spec->name) == nullptr) companions.push_back(spec);
  }
  return companions;
}

std::optional<EffectWay> swept_measure_named(const TestDescriptor& test, std::string_view word) {
  // "effect" always names the test's single measure; other words match only ways marked
  // swept_by_name.
  if (word == "effect") return test.single_measure;
  for (const EffectWay way : test.ways) {
    if (effect_way(way).swept_by_name && word == effect_way(way).name) return way;
  }
  return std::nullopt;
}

std::string chosen_words(const ParameterSpec& spec, const ParameterValues& values) {
  const std::string& word = values.choice(spec.name);
  for (const ChoiceWord& choice : spec.choices) {
    // The meaning of the matching word, then the option name and the word itself.
    if (choice.word == word) return std::string(choice.meaning) + ", " + option_name(spec.name) + " " + word;
  }
  // A word with no listed meaning gives only the option name and the word.
  return option_name(spec.name) + " " + word;
}

// Every test: the table above, then each family's entries, in the order of the enum Test.
const std::vector<TestDescriptor>& all_tests() {
  // Built once on the first call (function-local static); descriptor indexes it by the value of
  // Test, so the append order below must follow the enum.
  static const std::vector<TestDescriptor> tests = [] {
    std::vector<TestDescriptor> all(TESTS.begin(), TESTS.end());
    // The family functions return vectors by value, so their entries are moved rather than copied.
    for (TestDescriptor& d : repeated_measures_tests()) all.push_back(std::move(d));
    for (TestDescriptor& d : equivalence_family_tests()) all.push_back(std::move(d));
    all.push_back(survival_descriptor());
    all.push_back(sequential_descriptor());
    for (TestDescriptor& d : regression_family_tests()) all.push_back(std::move(d));
    for (TestDescriptor& d : rank_family_tests()) all.push_back(std::move(d));
    all.push_back(mixed_test());
    return all;
  }();
  return tests;
}

// Every effect way, in the order of the enum EffectWay.
const std::vector<EffectWayInfo>& all_ways() {
  // Built once on the first call, like all_tests; effect_way indexes it by the value of EffectWay,
  // so the append order must follow that enum.
  static const std::vector<EffectWayInfo> ways = [] {
    std::vector<EffectWayInfo> all(EFFECT_WAYS.begin(), EFFECT_WAYS.end());
    for (const EffectWayInfo& w : repeated_measures_ways()) all.push_back(w);
    for (const EffectWayInfo& w : equivalence_family_ways()) all.push_back(w);
    all.push_back(hazard_ratio_way());
    for (const EffectWayInfo& w : regression_family_effect_ways()) all.push_back(w);
    all.push_back(p_greater_way());
    all.push_back(scale_way());
    return all;
  }();
  return ways;
}

// The span views the static vector, so it stays valid for the program's lifetime.
std::span<const TestDescriptor> catalogue() { return all_tests(); }

SizeCounts size_counts(Test test, const ParameterValues& values) {
  const TestDescriptor& d = descriptor(test);
  // A test whose counting depends on the values supplies counts_of_design; the others keep their
  // fixed size_counts.
  return d.counts_of_design != nullptr ? d.counts_of_design(values) : d.size_counts;
}

const char* size_counts_name(SizeCounts counts) {
  // per_cell leaves the switch and is returned after it, which also serves any value outside the
  // enum.
  switch (counts) {
    case SizeCounts::per_group:
      return "per_group";
    case SizeCounts::subjects:
      return "subjects";
    case SizeCounts::clusters:
      return "clusters";
    case SizeCounts::events:
      return "events";
    case SizeCounts::pairs:
      return "pairs";
    case SizeCounts::first_group:
      return "first_group";
    case SizeCounts::total:
      return "total";
    case SizeCounts::per_cell:
      break;
  }
  return "per_cell";
}

SizeWords size_words(SizeCounts counts) {
  // Four wordings of the same unit in the order of SizeWords' fields; as above, per_cell also
  // catches values outside the enum.
  switch (counts) {
    case SizeCounts::pairs:
      return {"Pairs", " pairs", "(pairs)", "pairs"};
    case SizeCounts::first_group:
      return {"Group 1 size", " in group 1", "(group 1)", "in group 1"};
    case SizeCounts::total:
      return {"Sample size", " in all", "(in all)", "in all"};
    case SizeCounts::per_group:
      return {"Sample size per group", " per group", "(per group)", "per group"};
    case SizeCounts::subjects:
      return {"Subjects", " subjects", "(subjects)", "subjects"};
    case SizeCounts::clusters:
      return {"Clusters", " clusters", "(clusters)", "clusters"};
    case SizeCounts::events:
      return {"Events", " events", "(events)", "events"};
    case SizeCounts::per_cell:
      break;
  }
  return {"Sample size per cell", " per cell", "(per cell)", "per cell"};
}

// at() throws std::out_of_range for a Test past the end of the table instead of reading past it.
const TestDescriptor& descriptor(Test test) { return all_tests().at(static_cast<std::size_t>(test)); }

const TestDescriptor* descriptor_named(std::string_view name) {
  // A linear scan; the first test with that exact name wins, nullptr when none matches.
  for (const TestDescriptor& d : all_tests()) {
    if (name == d.name) return &d;
  }
  return nullptr;
}

const EffectWayInfo& effect_way(EffectWay way) { return all_ways().at(static_cast<std::size_t>(way)); }

const EffectWayInfo* effect_way_named(const TestDescriptor& test, std::string_view name) {
  for (const EffectWay way : test.ways) {
    const std::string_view way_name = effect_way(way).name;
    // Names match directly or when option_name maps both to the same text, so either spelling of a
    // way finds it.
    if (way_name == name || option_name(way_name) == option_name(name)) return &effect_way(way);
  }
  return nullptr;
}

std::string_view meaning_in(const TestDescriptor& test, std::string_view name, std::string_view usual) {
  for (const MeaningOf& meaning : test.meanings) {
    // A test-specific meaning replaces the usual one when option_name maps the two names alike.
    if (option_name(meaning.name) == option_name(name)) return meaning.meaning;
  }
  return usual;
}

const ParameterSpec* parameter_named(const TestDescriptor& test, std::string_view name) {
  // LEVEL is checked first, so every test answers to "level" without listing it.
  if (name == LEVEL.name) return &LEVEL;
  for (const ParameterSpec& spec : test.parameters) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

// Only specs with a default_value are set; optional ones with default_from stay absent and are
// read through understood_value.
ParameterValues defaults_of(const TestDescriptor& test) {
  ParameterValues values;
  values.set(LEVEL.name, *LEVEL.default_value);
  for (const ParameterSpec& spec : test.parameters) {
    if (spec.default_value) values.set(spec.name, *spec.default_value);
  }
  return values;
}

const ParameterValue* understood_value(const ParameterSpec& spec, const ParameterValues& values) {
  // The stated value first, then the parameter it defaults from; e.g. tested absent reads
  // predictors.
  if (const ParameterValue* value = values.find(spec.name)) return value;
  if (!spec.default_from.empty()) return values.find(spec.default_from);
  return nullptr;
}

double effect_parameter(Test test, const ParameterValues& values, const Effect& effect) {
  // The way's conversion gets the test's level count, 0 for tests without one.
  return effect_way(effect.way).parameter(tested_levels(test, values), values, effect);
}

Design make_design(Test test, const ParameterValues& values, const Effect& effect) {
  const TestDescriptor& d = descriptor(test);
  // A test with its own make_effect_design takes the whole Effect; the others take the converted
  // parameter.
  if (d.make_effect_design != nullptr) return d.make_effect_design(values, effect);
  return d.make_design(values, effect_parameter(test, values, effect));
}

TableOutcome run_table(const Design& design, const Plan& plan, TableObserver& observer, const WorkLimits& limits) {
  return std::visit(TableOf{plan, observer, limits}, design);
}

AnswerDetails answer_details(Test test, const ParameterValues& values, const Design& design, std::int32_t size) {
  const TestDescriptor& d = descriptor(test);
  AnswerDetails details;
  // Both hooks are optional; a test with neither gets empty details.
  if (d.quantities != nullptr) details.quantities = d.quantities(values, design, size);
  if (d.tables != nullptr) details.tables = d.tables(values, design, size);
  return details;
}

std::vector<NamedQuantity> row_columns(Test test, const Design& design, std::int32_t size) {
  const TestDescriptor& d = descriptor(test);
  if (d.columns == nullptr) return {};
  return d.columns(design, size);
}

std::optional<double> power_at(const Design& design, std::int32_t size) {
  const std::optional<double> power = std::visit(PowerOf{size}, design);
  // A non-finite power becomes empty, so callers see no value instead of NaN or infinity.
  if (power && !std::isfinite(*power)) return std::nullopt;
  return power;
}

std::int32_t smallest_size(const Design& design) { return std::visit(SmallestSizeOf{}, design); }

}  // namespace quorvan

namespace quorvan {

const char* effect_way_refused(Test test, const ParameterValues& values, EffectWay way) {
  // The equivalence families answer first, and any refusal they give stops the checks.
  if (const char* refused = equivalence_family_way_refused(test, values, way)) return refused;
  // The sequential test's answer is final, whether it refuses or not.
  if (test == Test::sequential) return sequential_way_refused(values, way);
  // This check runs for any test reaching it: the event-rate way needs x_proportion.
  if (way == EffectWay::event_rate && !values.has("x_proportion")) {
    return "p1 is the event rate at X = 1 of a binary predictor, which --x-proportion makes";
  }
  // Only twoway has further refusals.
  if (test != Test::twoway) return nullptr;
  const bool interaction = two_way_effect_of(values) == TwoWayEffect::interaction;
  // Without interactions in the model every way is refused for the interaction, f included.
  if (interaction && !values.flag("interactions")) return "the interaction is tested only with interactions in the model";
  if (way == EffectWay::cell_means && !interaction) return "cell means give the interaction's effect only";
  // The interaction's effect has no per-level form, so effects and range are refused for it.
  if (interaction && (way == EffectWay::effects || way == EffectWay::range)) {
    return "the interaction's effect is given as f, delta or cell means";
  }
  return nullptr;
}

EffectWay plotted_measure(Test test, const ParameterValues& values) {
  const TestDescriptor& d = descriptor(test);
  // The single measure when it is allowed; otherwise the first number-kind way not refused
  // (cell_means, a matrix, never qualifies); when all are refused the single measure is still
  // returned.
  if (effect_way_refused(test, values, d.single_measure) == nullptr) return d.single_measure;
  for (const EffectWay way : d.ways) {
    if (effect_way(way).kind == ParameterKind::number && effect_way_refused(test, values, way) == nullptr) return way;
  }
  return d.single_measure;
}

}  // namespace quorvan

#include "power/catalogue.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "power/detectable_effect.h"
#include "power/power_function_table.h"

namespace quorvan {
namespace {

// The conversions of the ways of giving an effect to the test's effect parameter.

double from_effects(const DesignParameters& /*p*/, const Effect& e) {
  return noncentrality_from_sum_of_squares(effects_sum_of_squares(e.effects), e.sd);
}

double from_range(const DesignParameters& p, const Effect& e) {
  return noncentrality_from_sum_of_squares(range_sum_of_squares(tested_levels(p), e.value), e.sd);
}

double from_delta(const DesignParameters& p, const Effect& e) {
  return noncentrality_from_effect_ratio(e.value, tested_levels(p));
}

double from_f(const DesignParameters& p, const Effect& e) {
  return noncentrality_from_effect_ratio(e.value * e.value, tested_levels(p));
}

double from_difference(const DesignParameters& /*p*/, const Effect& e) { return e.value / e.sd; }

double itself(const DesignParameters& /*p*/, const Effect& e) { return e.value; }

double from_r2(const DesignParameters& /*p*/, const Effect& e) { return e.value / (1 - e.value); }

double from_r2_full(const DesignParameters& /*p*/, const Effect& e) { return (e.value - e.reduced) / (1 - e.value); }

// Σ(αβ)²/(σ²·B) of the A·B cell means, row by row (A's level i, B's level j).
double from_cell_means(const DesignParameters& p, const Effect& e) {
  const std::size_t a = p.groups;
  const std::size_t b = p.levels_b;
  std::vector<double> row_means(a, 0.0);
  std::vector<double> column_means(b, 0.0);
  double grand_mean = 0;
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
      const double interaction = e.effects[i * b + j] - row_means[i] - column_means[j] + grand_mean;
      sum_of_squares += interaction * interaction;
    }
  }
  return noncentrality_from_sum_of_squares(sum_of_squares, e.sd) / static_cast<double>(b);
}

// In the order of the enum EffectWay.
constexpr std::array<EffectWayInfo, 14> EFFECT_WAYS = {{
    {EffectWay::effects, "effects", true, from_effects},
    {EffectWay::range, "range", true, from_range},
    {EffectWay::delta, "delta", false, from_delta},
    {EffectWay::f, "f", false, from_f},
    {EffectWay::difference, "difference", true, from_difference},
    {EffectWay::d, "d", false, itself},
    {EffectWay::c, "c", false, itself},
    {EffectWay::rho, "rho", false, itself},
    {EffectWay::p2, "p2", false, itself},
    {EffectWay::f2, "f2", false, itself},
    {EffectWay::r2, "r2", false, from_r2},
    {EffectWay::r2_full, "r2-full", false, from_r2_full},
    {EffectWay::w, "w", false, itself},
    {EffectWay::cell_means, "cell-means", true, from_cell_means},
}};

// The factories of the designs.

Design one_way(const DesignParameters& p, double lambda) { return one_way_design(p.level, p.groups, lambda); }

Design two_way(const DesignParameters& p, double lambda) {
  switch (p.effect) {
    case TwoWayEffect::b:
      return two_way_design(p.level, p.levels_b, p.groups, p.interactions, lambda);
    case TwoWayEffect::interaction:
      return two_way_interaction_design(p.level, p.groups, p.levels_b, lambda);
    case TwoWayEffect::a:
      break;
  }
  return two_way_design(p.level, p.groups, p.levels_b, p.interactions, lambda);
}

Design blocks(const DesignParameters& p, double lambda) { return blocks_design(p.level, p.groups, lambda); }

// The two-sided paired test is the F test of d²; a one-sided one the t test.
Design paired(const DesignParameters& p, double d) {
  if (p.alternative == Alternative::two_sided) return paired_design(p.level, d * d);
  return TTestDesign{p.level, TSamples::paired, d, p.alternative};
}

Design two_sample_t(const DesignParameters& p, double d) {
  return TTestDesign{p.level, TSamples::two, d, p.alternative, p.ratio};
}

Design one_sample_t(const DesignParameters& p, double d) { return TTestDesign{p.level, TSamples::one, d, p.alternative}; }

// R² of P predictors, Q of them tested: F(Q, N − P − 1) with noncentrality f²·N.
Design regression(const DesignParameters& p, double f2) {
  const double tested = p.tested > 0 ? p.tested : p.predictors;
  return generic_f_design(p.level, tested, 1, p.predictors + 1.0, f2);
}

Design chi_square(const DesignParameters& p, double w) { return ChiSquareDesign{p.level, p.df, w}; }

Design generic_f(const DesignParameters& p, double c) { return generic_f_design(p.level, p.df1, p.c1, p.c0, c); }

Design correlation(const DesignParameters& p, double rho) { return CorrelationDesign{p.level, rho, p.alternative}; }

Design proportions(const DesignParameters& p, double p2) {
  return make_proportions_design(p.level, p.p1, p2, p.ratio, p.alternative, p.correction);
}

// The smallest detectable effects.

std::optional<double> divided(const std::optional<double>& value, double divisor) {
  if (!value) return std::nullopt;
  return *value / divisor;
}

std::optional<double> square_root(const std::optional<double>& value) {
  if (!value) return std::nullopt;
  return std::sqrt(*value);
}

// λ₁ of the F test of `make` (the noncentrality it is made with is a
// placeholder: the search finds the design's own).
std::optional<double> detectable_lambda(Design (*make)(const DesignParameters&, double), const DesignParameters& p,
                                        std::int32_t size, double power) {
  return detectable_noncentrality(std::get<FTestDesign>(make(p, 1)), size, power);
}

// λ₁, delta = λ₁ over the cells that share it and f = √delta.
std::vector<DetectedMeasure> variance_measures(const std::optional<double>& lambda, double cells) {
  const std::optional<double> delta = divided(lambda, cells);
  return {{"lambda1", "noncentrality per unit sample size", lambda},
          {"delta", "average squared effect over the error variance", delta},
          {"f", "Cohen's f", square_root(delta)}};
}

std::vector<DetectedMeasure> one_way_effect(const DesignParameters& p, std::int32_t size, double power) {
  return variance_measures(detectable_lambda(one_way, p, size, power), 1.0 * p.groups);
}

// λ₁ of a cell is B times that of a level of factor A.
std::vector<DetectedMeasure> two_way_effect(const DesignParameters& p, std::int32_t size, double power) {
  return variance_measures(detectable_lambda(two_way, p, size, power), static_cast<double>(p.levels_b) * p.groups);
}

std::vector<DetectedMeasure> blocks_effect(const DesignParameters& p, std::int32_t size, double power) {
  return variance_measures(detectable_lambda(blocks, p, size, power), 1.0 * p.groups);
}

// d of a t test: |d| searched, signed as the alternative wants (negative for less).
std::optional<double> detectable_d(Design (*make)(const DesignParameters&, double), const DesignParameters& p,
                                   std::int32_t size, double power) {
  if (size < LEAST_T_TEST_SIZE) return std::nullopt;
  const double sign = p.alternative == Alternative::less ? -1 : 1;
  const TStatistic unit = t_statistic(std::get<TTestDesign>(make(p, 1)), size);
  const double per_effect = unit.noncentrality * unit.noncentrality;
  const double guess = normal_detectable_effect(p.level, power, per_effect);
  const auto power_at_d = [&](double d) { return t_test_power(std::get<TTestDesign>(make(p, sign * d)), size); };
  const std::optional<double> d = detectable_scale_effect(power_at_d, power, per_effect, guess);
  if (!d) return std::nullopt;
  return sign * *d;
}

std::vector<DetectedMeasure> paired_effect(const DesignParameters& p, std::int32_t size, double power) {
  const char* meaning = "mean difference over its standard deviation";
  if (p.alternative != Alternative::two_sided) return {{"d", meaning, detectable_d(paired, p, size, power)}};
  return {{"d", meaning, square_root(detectable_lambda(paired, p, size, power))}};
}

std::vector<DetectedMeasure> two_sample_effect(const DesignParameters& p, std::int32_t size, double power) {
  return {{"d", "mean difference over the common standard deviation", detectable_d(two_sample_t, p, size, power)}};
}

std::vector<DetectedMeasure> one_sample_effect(const DesignParameters& p, std::int32_t size, double power) {
  return {{"d", "mean's distance from the null value over the standard deviation",
           detectable_d(one_sample_t, p, size, power)}};
}

std::vector<DetectedMeasure> regression_effect(const DesignParameters& p, std::int32_t size, double power) {
  const std::optional<double> f2 = detectable_lambda(regression, p, size, power);
  std::optional<double> r2;
  if (f2) r2 = *f2 / (1 + *f2);
  return {{"f2", "Cohen's f squared", f2}, {"r2", "R squared (of the predictors tested, when all are)", r2}};
}

std::vector<DetectedMeasure> chi_square_effect(const DesignParameters& p, std::int32_t size, double power) {
  if (size < 1) return {{"w", "Cohen's w", std::nullopt}};
  const double per_effect = size;
  const auto power_at_w = [&](double w) { return chi_square_test_power(ChiSquareDesign{p.level, p.df, w}, size); };
  const double z = normal_detectable_effect(p.level, power, 1);
  const double guess = std::sqrt((z * z + p.df - 1) / per_effect);
  return {{"w", "Cohen's w", detectable_scale_effect(power_at_w, power, per_effect, guess)}};
}

std::vector<DetectedMeasure> generic_f_effect(const DesignParameters& p, std::int32_t size, double power) {
  return {{"c", "noncentrality per unit sample size", detectable_lambda(generic_f, p, size, power)}};
}

std::vector<DetectedMeasure> correlation_effect(const DesignParameters& p, std::int32_t size, double power) {
  if (p.alternative != Alternative::two_sided) {
    return {{"rho", "the correlation, signed as the alternative",
             detectable_correlation(p.level, size, power, {}, p.alternative)}};
  }
  return {{"rho", "the correlation's absolute value", detectable_correlation(p.level, size, power)}};
}

std::vector<DetectedMeasure> proportions_effect(const DesignParameters& p, std::int32_t size, double power) {
  const DetectableProportions p2 =
      detectable_second_proportion(p.level, p.p1, p.ratio, size, power, {}, {p.alternative, p.correction});
  return {{"p2_above", "proportion in group 2, above P1", p2.above},
          {"p2_below", "proportion in group 2, below P1", p2.below}};
}

// The captions of the designs.

// The shortest text that reads back as exactly `value`.
std::string number_text(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return {buffer.data(), result.ptr};
}

// ", one-sided (greater)" for a one-sided alternative, else nothing.
std::string sides_text(Alternative alternative) {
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

std::string one_way_caption(const DesignParameters& p) {
  return "One-way ANOVA, " + std::to_string(p.groups) + " groups";
}

std::string two_way_caption(const DesignParameters& p) {
  const char* tested = p.effect == TwoWayEffect::a   ? "Factor A, "
                       : p.effect == TwoWayEffect::b ? "Factor B, "
                                                     : "Interaction A \u00D7 B, ";
  return tested + std::to_string(p.groups) + " \u00D7 " + std::to_string(p.levels_b) + " ANOVA" +
         (p.interactions ? " with interactions" : "");
}

std::string blocks_caption(const DesignParameters& p) {
  return "Randomized blocks, " + std::to_string(p.groups) + " treatments";
}

std::string paired_caption(const DesignParameters& p) { return "Paired t-test" + sides_text(p.alternative); }

std::string generic_f_caption(const DesignParameters& p) {
  return "F test, df1 = " + number_text(p.df1) + ", df2 = " + number_text(p.c1) + "N" +
         (p.c0 == 0 ? "" : (p.c0 > 0 ? " - " : " + ") + number_text(std::abs(p.c0)));
}

std::string correlation_caption(const DesignParameters& p) {
  return "Test of zero correlation" + sides_text(p.alternative);
}

std::string proportions_caption(const DesignParameters& p) {
  return "Two proportions, p1 = " + number_text(p.p1) + (p.ratio == 1 ? "" : ", ratio " + number_text(p.ratio));
}

std::string two_sample_caption(const DesignParameters& p) {
  return "Two-sample t-test" + (p.ratio == 1 ? "" : ", ratio " + number_text(p.ratio)) + sides_text(p.alternative);
}

std::string one_sample_caption(const DesignParameters& p) { return "One-sample t-test" + sides_text(p.alternative); }

std::string regression_caption(const DesignParameters& p) {
  const std::string tested = p.tested > 0 ? ", " + std::to_string(p.tested) + " tested" : "";
  return "Multiple regression, " + std::to_string(p.predictors) + " predictors" + tested;
}

std::string chi_square_caption(const DesignParameters& p) { return "Chi-square test, df = " + number_text(p.df); }

const std::vector<EffectWay> VARIANCE_WAYS = {EffectWay::effects, EffectWay::range, EffectWay::delta, EffectWay::f};
const std::vector<EffectWay> TWO_WAY_WAYS = {EffectWay::effects, EffectWay::range, EffectWay::delta, EffectWay::f,
                                             EffectWay::cell_means};
const std::vector<EffectWay> T_WAYS = {EffectWay::d, EffectWay::difference};

// In the order of the enum Test.
const std::array<TestDescriptor, 11> TESTS = {{
    {Test::anova, "anova", "one-way analysis of variance: K groups of N", {{"groups", DesignField::groups}},
     VARIANCE_WAYS, EffectWay::f, 1, SizeCounts::per_cell, one_way, one_way_effect, one_way_caption},
    {Test::twoway, "twoway", "main effect of factor A in an A x B design with N per cell",
     {{"levels_a", DesignField::groups}, {"levels_b", DesignField::levels_b},
      {"interactions", DesignField::interactions}, {"effect", DesignField::effect}},
     TWO_WAY_WAYS, EffectWay::f, 1, SizeCounts::per_cell, two_way, two_way_effect, two_way_caption},
    {Test::blocks, "blocks", "randomized blocks: K treatments in N blocks", {{"treatments", DesignField::groups}},
     VARIANCE_WAYS, EffectWay::f, 1, SizeCounts::per_cell, blocks, blocks_effect, blocks_caption},
    {Test::paired, "paired", "paired t-test with N pairs", {{"alternative", DesignField::alternative}},
     {EffectWay::difference, EffectWay::d}, EffectWay::d, 1, SizeCounts::pairs, paired, paired_effect, paired_caption},
    {Test::ftest, "ftest", "any F test: df1, df2 = C1*N - C0 and noncentrality C*N",
     {{"df1", DesignField::df1}, {"c1", DesignField::c1}, {"c0", DesignField::c0}}, {EffectWay::c}, EffectWay::c,
     1, SizeCounts::per_cell, generic_f, generic_f_effect, generic_f_caption},
    {Test::correlation, "correlation", "test of zero correlation with N pairs",
     {{"alternative", DesignField::alternative}}, {EffectWay::rho},
     EffectWay::rho, 3, SizeCounts::pairs, correlation, correlation_effect, correlation_caption},
    {Test::proportions, "proportions", "two proportions, normal approximation with continuity correction",
     {{"p1", DesignField::p1}, {"ratio", DesignField::ratio}, {"alternative", DesignField::alternative},
      {"no_correction", DesignField::correction}},
     {EffectWay::p2}, EffectWay::p2, 1, SizeCounts::first_group, proportions, proportions_effect,
     proportions_caption},
    {Test::ttest, "ttest", "two-sample t-test: groups of N1 and N2 = R*N1",
     {{"ratio", DesignField::ratio}, {"alternative", DesignField::alternative}}, T_WAYS, EffectWay::d,
     LEAST_T_TEST_SIZE, SizeCounts::first_group, two_sample_t, two_sample_effect, two_sample_caption},
    {Test::onesample, "onesample", "one-sample t-test with N observations",
     {{"alternative", DesignField::alternative}}, T_WAYS, EffectWay::d, LEAST_T_TEST_SIZE, SizeCounts::total,
     one_sample_t, one_sample_effect, one_sample_caption},
    {Test::regression, "regression", "multiple regression: R2 of P predictors (or of Q added), N in all",
     {{"predictors", DesignField::predictors}, {"tested", DesignField::tested}},
     {EffectWay::f2, EffectWay::r2, EffectWay::r2_full}, EffectWay::f2, 1, SizeCounts::total, regression,
     regression_effect, regression_caption},
    {Test::chisq, "chisq", "chi-square test of fit or of a table with N observations", {{"df", DesignField::df}},
     {EffectWay::w}, EffectWay::w, 1, SizeCounts::total, chi_square, chi_square_effect, chi_square_caption},
}};

// Overloads of the dispatch, one per design, for std::visit.
struct TableOf {
  const Plan& plan;
  TableObserver& observer;
  const WorkLimits& limits;
  TableOutcome operator()(const FTestDesign& d) const { return f_test_table(d, plan, observer, limits); }
  TableOutcome operator()(const CorrelationDesign& d) const { return correlation_table(d, plan, observer, limits); }
  TableOutcome operator()(const ProportionsDesign& d) const { return proportions_table(d, plan, observer, limits); }
  TableOutcome operator()(const TTestDesign& d) const { return t_test_table(d, plan, observer, limits); }
  TableOutcome operator()(const ChiSquareDesign& d) const { return chi_square_test_table(d, plan, observer, limits); }
};

struct PowerOf {
  std::int32_t size;
  std::optional<double> operator()(const FTestDesign& d) const {
    if (!noncentrality_usable(d)) return std::nullopt;
    return f_test_power(d, size);
  }
  std::optional<double> operator()(const CorrelationDesign& d) const {
    return correlation_design_power(d, size);
  }
  std::optional<double> operator()(const ProportionsDesign& d) const { return proportions_power(d, size); }
  std::optional<double> operator()(const TTestDesign& d) const { return t_test_power(d, size); }
  std::optional<double> operator()(const ChiSquareDesign& d) const { return chi_square_test_power(d, size); }
};

struct SmallestSizeOf {
  std::int32_t operator()(const FTestDesign& d) const { return smallest_f_test_size(d); }
  std::int32_t operator()(const CorrelationDesign& /*d*/) const { return 3; }
  std::int32_t operator()(const ProportionsDesign& /*d*/) const { return 1; }
  std::int32_t operator()(const TTestDesign& /*d*/) const { return LEAST_T_TEST_SIZE; }
  std::int32_t operator()(const ChiSquareDesign& /*d*/) const { return 1; }
};

}  // namespace

std::int32_t tested_levels(const DesignParameters& p) { return p.effect == TwoWayEffect::b ? p.levels_b : p.groups; }

std::span<const TestDescriptor> catalogue() { return TESTS; }

const char* size_counts_name(SizeCounts counts) {
  switch (counts) {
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

const TestDescriptor& descriptor(Test test) { return TESTS.at(static_cast<std::size_t>(test)); }

const TestDescriptor* descriptor_named(std::string_view name) {
  for (const TestDescriptor& d : TESTS) {
    if (name == d.name) return &d;
  }
  return nullptr;
}

const EffectWayInfo& effect_way(EffectWay way) { return EFFECT_WAYS.at(static_cast<std::size_t>(way)); }

double effect_parameter(const DesignParameters& parameters, const Effect& effect) {
  return effect_way(effect.way).parameter(parameters, effect);
}

Design make_design(Test test, const DesignParameters& parameters, const Effect& effect) {
  return descriptor(test).make_design(parameters, effect_parameter(parameters, effect));
}

TableOutcome run_table(const Design& design, const Plan& plan, TableObserver& observer, const WorkLimits& limits) {
  return std::visit(TableOf{plan, observer, limits}, design);
}

std::optional<double> power_at(const Design& design, std::int32_t size) {
  const std::optional<double> power = std::visit(PowerOf{size}, design);
  if (power && !std::isfinite(*power)) return std::nullopt;
  return power;
}

std::int32_t smallest_size(const Design& design) { return std::visit(SmallestSizeOf{}, design); }

}  // namespace quorvan

namespace quorvan {

const char* effect_way_refused(Test test, const DesignParameters& parameters, EffectWay way) {
  if (test != Test::twoway) return nullptr;
  const bool interaction = parameters.effect == TwoWayEffect::interaction;
  if (interaction && !parameters.interactions) return "the interaction is tested only with interactions in the model";
  if (way == EffectWay::cell_means && !interaction) return "cell means give the interaction's effect only";
  if (interaction && (way == EffectWay::effects || way == EffectWay::range)) {
    return "the interaction's effect is given as f, delta or cell means";
  }
  return nullptr;
}

}  // namespace quorvan

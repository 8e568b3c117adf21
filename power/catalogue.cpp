#include "power/catalogue.h"

#include <array>
#include <cmath>

#include "power/detectable_effect.h"

namespace quorvan {
namespace {

// The conversions of the ways of giving an effect to the test's effect parameter.

double from_effects(const DesignParameters& /*p*/, const Effect& e) {
  return noncentrality_from_sum_of_squares(effects_sum_of_squares(e.effects), e.sd);
}

double from_range(const DesignParameters& p, const Effect& e) {
  return noncentrality_from_sum_of_squares(range_sum_of_squares(p.groups, e.value), e.sd);
}

double from_delta(const DesignParameters& p, const Effect& e) {
  return noncentrality_from_effect_ratio(e.value, p.groups);
}

double from_f(const DesignParameters& p, const Effect& e) {
  return noncentrality_from_effect_ratio(e.value * e.value, p.groups);
}

double from_difference(const DesignParameters& /*p*/, const Effect& e) { return paired_noncentrality(e.value, e.sd); }

double from_d(const DesignParameters& /*p*/, const Effect& e) { return paired_noncentrality(e.value, 1); }

double itself(const DesignParameters& /*p*/, const Effect& e) { return e.value; }

// In the order of the enum EffectWay.
constexpr std::array<EffectWayInfo, 9> EFFECT_WAYS = {{
    {EffectWay::effects, "effects", true, from_effects},
    {EffectWay::range, "range", true, from_range},
    {EffectWay::delta, "delta", false, from_delta},
    {EffectWay::f, "f", false, from_f},
    {EffectWay::difference, "difference", true, from_difference},
    {EffectWay::d, "d", false, from_d},
    {EffectWay::c, "c", false, itself},
    {EffectWay::rho, "rho", false, itself},
    {EffectWay::p2, "p2", false, itself},
}};

// The factories of the designs.

Design one_way(const DesignParameters& p, double lambda) { return one_way_design(p.level, p.groups, lambda); }

Design two_way(const DesignParameters& p, double lambda) {
  return two_way_design(p.level, p.groups, p.levels_b, p.interactions, lambda);
}

Design blocks(const DesignParameters& p, double lambda) { return blocks_design(p.level, p.groups, lambda); }

Design paired(const DesignParameters& p, double lambda) { return paired_design(p.level, lambda); }

Design generic_f(const DesignParameters& p, double c) { return generic_f_design(p.level, p.df1, p.c1, p.c0, c); }

Design correlation(const DesignParameters& p, double rho) { return CorrelationDesign{p.level, rho}; }

Design proportions(const DesignParameters& p, double p2) { return make_proportions_design(p.level, p.p1, p2, p.ratio); }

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

std::vector<DetectedMeasure> paired_effect(const DesignParameters& p, std::int32_t size, double power) {
  return {{"d", "mean difference over its standard deviation",
           square_root(detectable_lambda(paired, p, size, power))}};
}

std::vector<DetectedMeasure> generic_f_effect(const DesignParameters& p, std::int32_t size, double power) {
  return {{"c", "noncentrality per unit sample size", detectable_lambda(generic_f, p, size, power)}};
}

std::vector<DetectedMeasure> correlation_effect(const DesignParameters& p, std::int32_t size, double power) {
  return {{"rho", "the correlation's absolute value", detectable_correlation(p.level, size, power)}};
}

std::vector<DetectedMeasure> proportions_effect(const DesignParameters& p, std::int32_t size, double power) {
  const DetectableProportions p2 = detectable_second_proportion(p.level, p.p1, p.ratio, size, power);
  return {{"p2_above", "proportion in group 2, above P1", p2.above},
          {"p2_below", "proportion in group 2, below P1", p2.below}};
}

const std::vector<EffectWay> VARIANCE_WAYS = {EffectWay::effects, EffectWay::range, EffectWay::delta, EffectWay::f};

// In the order of the enum Test.
const std::array<TestDescriptor, 7> TESTS = {{
    {Test::anova, "anova", "one-way analysis of variance: K groups of N", {{"groups", DesignField::groups}},
     VARIANCE_WAYS, EffectWay::f, 1, SizeCounts::per_cell, one_way, one_way_effect},
    {Test::twoway, "twoway", "main effect of factor A in an A x B design with N per cell",
     {{"levels_a", DesignField::groups}, {"levels_b", DesignField::levels_b},
      {"interactions", DesignField::interactions}},
     VARIANCE_WAYS, EffectWay::f, 1, SizeCounts::per_cell, two_way, two_way_effect},
    {Test::blocks, "blocks", "randomized blocks: K treatments in N blocks", {{"treatments", DesignField::groups}},
     VARIANCE_WAYS, EffectWay::f, 1, SizeCounts::per_cell, blocks, blocks_effect},
    {Test::paired, "paired", "two-sided paired t-test with N pairs", {}, {EffectWay::difference, EffectWay::d},
     EffectWay::d, 1, SizeCounts::pairs, paired, paired_effect},
    {Test::ftest, "ftest", "any F test: df1, df2 = C1*N - C0 and noncentrality C*N",
     {{"df1", DesignField::df1}, {"c1", DesignField::c1}, {"c0", DesignField::c0}}, {EffectWay::c}, EffectWay::c,
     1, SizeCounts::per_cell, generic_f, generic_f_effect},
    {Test::correlation, "correlation", "two-sided test of zero correlation with N pairs", {}, {EffectWay::rho},
     EffectWay::rho, 3, SizeCounts::pairs, correlation, correlation_effect},
    {Test::proportions, "proportions", "two proportions, normal approximation with continuity correction",
     {{"p1", DesignField::p1}, {"ratio", DesignField::ratio}}, {EffectWay::p2}, EffectWay::p2, 1, SizeCounts::first_group, proportions,
     proportions_effect},
}};

// df2 grows with N in every F design: the first N with df2 ≥ 1, by bisection.
std::int32_t smallest_f_test_size(const FTestDesign& design) {
  std::int32_t low = 1;
  std::int32_t high = LARGEST_SAMPLE_SIZE;
  while (low < high) {
    const std::int32_t middle = low + (high - low) / 2;
    if (design.denominator_df(middle) >= 1) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

// Overloads of the dispatch, one per design, for std::visit.
struct TableOf {
  const Plan& plan;
  TableObserver& observer;
  const WorkLimits& limits;
  TableOutcome operator()(const FTestDesign& d) const { return f_test_table(d, plan, observer, limits); }
  TableOutcome operator()(const CorrelationDesign& d) const { return correlation_table(d, plan, observer, limits); }
  TableOutcome operator()(const ProportionsDesign& d) const { return proportions_table(d, plan, observer, limits); }
};

struct PowerOf {
  std::int32_t size;
  std::optional<double> operator()(const FTestDesign& d) const {
    if (!noncentrality_usable(d)) return std::nullopt;
    return f_test_power(d, size);
  }
  std::optional<double> operator()(const CorrelationDesign& d) const {
    return correlation_power(d.level, size, d.rho);
  }
  std::optional<double> operator()(const ProportionsDesign& d) const { return proportions_power(d, size); }
};

struct SmallestSizeOf {
  std::int32_t operator()(const FTestDesign& d) const { return smallest_f_test_size(d); }
  std::int32_t operator()(const CorrelationDesign& /*d*/) const { return 3; }
  std::int32_t operator()(const ProportionsDesign& /*d*/) const { return 1; }
};

}  // namespace

std::span<const TestDescriptor> catalogue() { return TESTS; }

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

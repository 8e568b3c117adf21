#include "cli/tables.h"

#include <cmath>

namespace quorvan::cli {
namespace {

// λ₁ of the groups (anova, blocks), the levels of factor A (twoway), the
// differences (paired) or the generic F test, from one value of the effect.
double noncentrality_of(const Request& r, double value) {
  switch (r.way) {
    case EffectWay::effects:
      return noncentrality_from_sum_of_squares(effects_sum_of_squares(r.values), r.sd);
    case EffectWay::range:
      return noncentrality_from_sum_of_squares(range_sum_of_squares(r.groups, value), r.sd);
    case EffectWay::delta:
      return noncentrality_from_effect_ratio(value, r.groups);
    case EffectWay::f:
      return noncentrality_from_effect_ratio(value * value, r.groups);
    case EffectWay::difference:
      return paired_noncentrality(value, r.sd);
    case EffectWay::d:
      return paired_noncentrality(value, 1);
    default:
      return value;  // --c
  }
}

}  // namespace

Design design_for(const Request& r, double value) {
  switch (r.test) {
    case Test::correlation:
      return CorrelationDesign{r.level, value};
    case Test::proportions:
      return make_proportions_design(r.level, r.p1, value, r.ratio);
    default:
      return f_test_design(r, noncentrality_of(r, value));
  }
}

FTestDesign f_test_design(const Request& r, double noncentrality) {
  switch (r.test) {
    case Test::anova:
      return one_way_design(r.level, r.groups, noncentrality);
    case Test::twoway:
      return two_way_design(r.level, r.groups, r.levels_b, r.interactions, noncentrality);
    case Test::blocks:
      return blocks_design(r.level, r.groups, noncentrality);
    case Test::paired:
      return paired_design(r.level, noncentrality);
    default:
      return generic_f_design(r.level, r.df1, r.c1, r.c0, noncentrality);
  }
}

std::vector<EffectTable> effect_tables(const Request& r) {
  if (r.way == EffectWay::effects) return {{std::nullopt, design_for(r, 0)}};
  std::vector<EffectTable> tables;
  for (const double value : r.values) tables.push_back({value, design_for(r, value)});
  return tables;
}

TableOutcome run_table(const Design& design, const Plan& plan, TableObserver& observer) {
  if (const auto* f_test = std::get_if<FTestDesign>(&design)) return f_test_table(*f_test, plan, observer);
  if (const auto* correlation = std::get_if<CorrelationDesign>(&design)) {
    return correlation_table(*correlation, plan, observer);
  }
  return proportions_table(std::get<ProportionsDesign>(design), plan, observer);
}

std::optional<double> power_at(const Design& design, std::int32_t size) {
  std::optional<double> power;
  if (const auto* f_test = std::get_if<FTestDesign>(&design)) {
    if (noncentrality_usable(*f_test)) power = f_test_power(*f_test, size);
  } else if (const auto* correlation = std::get_if<CorrelationDesign>(&design)) {
    power = correlation_power(correlation->level, size, correlation->rho);
  } else {
    power = proportions_power(std::get<ProportionsDesign>(design), size);
  }
  if (power && !std::isfinite(*power)) return std::nullopt;
  return power;
}

std::int32_t smallest_size(const Design& design) {
  if (std::holds_alternative<CorrelationDesign>(design)) return 3;
  const auto* f_test = std::get_if<FTestDesign>(&design);
  if (f_test == nullptr) return 1;
  // df2 grows with N in every design: the first N with df2 ≥ 1, by bisection.
  std::int32_t low = 1;
  std::int32_t high = LARGEST_SAMPLE_SIZE;
  while (low < high) {
    const std::int32_t middle = low + (high - low) / 2;
    if (f_test->denominator_df(middle) >= 1) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

}  // namespace quorvan::cli

#include "power/t_test.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "distributions/noncentral_t.h"
#include "distributions/precise_f.h"
#include "power/power_function_table.h"
#include "power/proportions_power.h"
#include "power/second_group.h"

namespace quorvan {

TStatistic t_statistic(const TTestDesign& design, std::int32_t n) {
  const double first = n;
  if (design.samples != TSamples::two) return {first - 1, design.d * std::sqrt(first)};
  const std::optional<std::int32_t> second_size = second_group_size(design.ratio, n);
  if (!second_size) return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  const double second = *second_size;
  return {first + second - 2, design.d * std::sqrt(first * second / (first + second))};
}

double noncentral_t_power(double level, Alternative alternative, const TStatistic& t) {
  switch (alternative) {
    case Alternative::greater:
      return noncentral_t_upper(t_upper_point(level, t.df), t.df, t.noncentrality);
    case Alternative::less:
      return noncentral_t_lower(-t_upper_point(level, t.df), t.df, t.noncentrality);
    case Alternative::two_sided:
      break;
  }
  // |T'| > t(α/2) is T'² > F(α) with T'² noncentral F(1, df, δ²): one tail
  // to sum, not two, and the same power.
  return precise_f_power(level, 1, t.df, t.noncentrality * t.noncentrality);
}

double t_test_power(const TTestDesign& design, std::int32_t n) {
  const TStatistic t = t_statistic(design, n);
  if (std::isnan(t.df)) return t.df;
  return noncentral_t_power(design.level, design.alternative, t);
}

TableOutcome t_test_table(const TTestDesign& design, const Plan& plan, TableObserver& observer,
                          const WorkLimits& limits) {
  // No size past the last first group whose second group is a sample size:
  // a search would take those sizes for ones that fall short.
  WorkLimits within = limits;
  if (design.samples == TSamples::two) {
    within.largest_size = std::min(within.largest_size, largest_first_size(design.ratio));
  }
  return power_function_table(
      plan, observer, within, LEAST_T_TEST_SIZE, [&](std::int32_t n) { return t_test_power(design, n); },
      [&](std::int32_t n) {
        return design.samples == TSamples::two ? second_group_size(design.ratio, n) : std::nullopt;
      });
}

}  // namespace quorvan

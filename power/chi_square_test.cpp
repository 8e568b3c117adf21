#include "power/chi_square_test.h"

#include <optional>

#include "distributions/noncentral_t.h"
#include "power/power_function_table.h"

namespace quorvan {

double chi_square_test_power(const ChiSquareDesign& design, std::int32_t n) {
  const double noncentrality = design.w * design.w * n;
  return noncentral_chi_square_upper(chi_square_upper_point(design.level, design.df), design.df, noncentrality);
}

TableOutcome chi_square_test_table(const ChiSquareDesign& design, const Plan& plan, TableObserver& observer,
                                   const WorkLimits& limits) {
  return power_function_table(
      plan, observer, limits, 1, [&](std::int32_t n) { return chi_square_test_power(design, n); },
      [](std::int32_t /*n*/) { return std::optional<std::int32_t>(); });
}

}  // namespace quorvan

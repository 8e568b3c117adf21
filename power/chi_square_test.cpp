/*
 * Computes the chi-square test's power as the upper tail of the noncentral chi-square beyond the
 * central critical value, with noncentrality w²·N. The single-size power and the table both go
 * through chi_square_power_beyond; the table finds the critical value once and hands each size to
 * power_function_table.
 */
#include "power/chi_square_test.h"

#include <optional>

#include "distributions/noncentral_t.h"
#include "power/power_function_table.h"

namespace quorvan {

double chi_square_power_beyond(const ChiSquareDesign& design, double critical, std::int32_t n) {
  // Example: w = 0.3 and N = 100 give noncentrality 0.09·100 = 9.
  return noncentral_chi_square_upper(critical, design.df, design.w * design.w * n);
}

double chi_square_test_power(const ChiSquareDesign& design, std::int32_t n) {
  return chi_square_power_beyond(design, chi_square_upper_point(design.level, design.df), n);
}

TableOutcome chi_square_test_table(const ChiSquareDesign& design, const Plan& plan, TableObserver& observer,
                                   const WorkLimits& limits) {
  // The critical value is the same at every size: found once.
  const double critical = chi_square_upper_point(design.level, design.df);
  return power_function_table(
      plan, observer, limits, 1, [&](std::int32_t n) { return chi_square_power_beyond(design, critical, n); },
      [](std::int32_t /*n*/) { return std::optional<std::int32_t>(); });
}

}  // namespace quorvan

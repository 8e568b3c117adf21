// The table of a test whose power at N comes from one closed computation and
// rises with N (the t tests, the chi-square test): a size range walked row by
// row, or the exact smallest size reaching a power target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <variant>

#include "power/plan.h"
#include "power/rows_ahead.h"

namespace quorvan {

// The rows shown before the size reached by a power target: the target's
// neighbourhood, so that a reader sees the power cross it.
constexpr std::int32_t ROWS_BEFORE_REACHED = 4;

// The smallest size from `least` up to `ceiling` whose power reaches
// `target`: sizes doubled from `least` until one reaches it, then the last
// interval bisected. Assumes the power rises with N (the designs using it do,
// but for the rounding of a second group's size); empty when no size up to
// the ceiling reaches it. `power(n)` may return NaN (never reaches).
template <typename Power>
std::optional<std::int32_t> smallest_size_reaching(double target, std::int32_t least, std::int32_t ceiling,
                                                   const Power& power) {
  if (least > ceiling) return std::nullopt;
  std::int64_t below = least - 1;  // the largest size known to fall short
  std::int64_t above = least;      // a size to try, then one known to reach
  for (;;) {
    if (power(static_cast<std::int32_t>(above)) >= target) break;
    if (above >= ceiling) return std::nullopt;
    below = above;
    above = std::min<std::int64_t>(2 * above, ceiling);
  }
  while (above - below > 1) {
    const std::int64_t middle = below + (above - below) / 2;
    if (power(static_cast<std::int32_t>(middle)) >= target) {
      above = middle;
    } else {
      below = middle;
    }
  }
  return static_cast<std::int32_t>(above);
}

// The table: SizeRange gives one row per size from `least` on (smaller sizes
// have no test and no row) and ends complete, the powers computed ahead on
// the executor's threads (walk_rows_ahead); PowerTarget ends reached at the
// smallest size whose power reaches the target, with the ROWS_BEFORE_REACHED
// sizes below it (from `least`) as rows first, or out_of_reach with no row.
// `power(n)` is the power at n (safe to call from several threads at once),
// `second(n)` the row's second group size; the observer may stop the table
// between rows.
template <typename Power, typename Second>
TableOutcome power_function_table(const Plan& plan, TableObserver& observer, const WorkLimits& limits,
                                  std::int32_t least, const Power& power, const Second& second) {
  if (const auto* range = std::get_if<SizeRange>(&plan)) {
    observer.table_starts();
    TableEnd end = TableEnd::complete;
    walk_rows_ahead(
        *range, limits.largest_size,
        [&](std::span<const std::int32_t> sizes, std::span<RowPower> out) {
          for (std::size_t i = 0; i < sizes.size(); ++i) {
            out[i] = RowPower{};
            if (sizes[i] < least) continue;
            try {
              out[i].power = power(sizes[i]);
            } catch (...) {
              out[i].failure = std::current_exception();
            }
          }
        },
        [&](std::int32_t n, std::optional<double> p) {
          if (!p) return true;
          if (observer.stop_requested()) {
            end = TableEnd::stopped;
            return false;
          }
          observer.row({n, *p, second(n)});
          return true;
        },
        [&](std::int32_t n) { observer.computing(n); });
    return {end};
  }
  const double target = std::get<PowerTarget>(plan).power;
  const std::optional<std::int32_t> reached = smallest_size_reaching(target, least, limits.largest_size, power);
  if (!reached) return {TableEnd::out_of_reach};
  observer.table_starts();
  for (std::int32_t n = std::max(least, *reached - ROWS_BEFORE_REACHED); n <= *reached; ++n) {
    if (observer.stop_requested()) return {TableEnd::stopped};
    observer.computing(n);
    observer.row({n, power(n), second(n)});
  }
  return {TableEnd::reached, *reached};
}

}  // namespace quorvan

/*
 * Scans a non-monotone power size by size, computing blocks of sizes in parallel, and builds a
 * generic design's table from that scan. scan_reaching keeps every power it computes, so
 * sized_power_table writes its rows without recomputing any. Monotone designs, and plans other
 * than a power target, go to power_function_table instead.
 */
#include "power/sized_power.h"

#include <algorithm>
#include <atomic>

#include "executor/executor.h"

#include "power/power_function_table.h"

namespace quorvan {

namespace {

constexpr std::int32_t LARGEST_BLOCK = 256;

// The powers at from, from + 1, ..., from + count − 1, shared between the
// engine executor's threads, each taking the next size not yet taken.
std::vector<double> block_powers(const std::function<double(std::int32_t)>& power, std::int32_t from,
                                 std::int32_t count) {
  std::vector<double> powers(static_cast<std::size_t>(count));
  std::atomic<std::int32_t> next{0};
  Executor& executor = engine_executor();
  // No more shares than sizes; each share draws indexes from the atomic counter, so each slot is
  // written by exactly one thread and the vector is never resized.
  const unsigned shares = std::min<unsigned>(executor.workers(), static_cast<unsigned>(count));
  executor.run_together(shares, [&](unsigned /*share*/) {
    for (std::int32_t i = next++; i < count; i = next++) powers[static_cast<std::size_t>(i)] = power(from + i);
  });
  return powers;
}

}  // namespace

ReachedSizes scan_reaching(const std::function<double(std::int32_t)>& power, double target, std::int32_t least,
                           std::int32_t bound, const std::function<std::int32_t(std::int32_t)>& sustained,
                           const std::function<bool(std::int32_t)>& stop) {
  ReachedSizes reached;
  // The last scanned size that fell short; it decides the sustained size.
  std::optional<std::int32_t> last_short;
  for (std::int32_t n = least; n <= bound;) {
    if (stop && stop(n)) {
      reached.stopped = true;
      return reached;
    }
    // The block grows with N and never starts past the bound: n = 100 gives 12 sizes, n = 5 gives
    // 1, and n = 4000 is capped at 256.
    const std::int32_t count = std::clamp(n / 8, 1, std::min(LARGEST_BLOCK, bound - n + 1));
    for (const double p : block_powers(power, n, count)) {
      if (n > bound) break;  // the bound came down at the first size reaching the target
      reached.powers.push_back(p);
      reached.checked = n;
      if (p >= target) {
        if (!reached.first) {
          reached.first = n;
          // The bound is lowered only once, at the first size that reaches the target.
          if (sustained) bound = std::min(bound, sustained(n));
        }
      } else {
        last_short = n;
      }
      ++n;
    }
  }
  if (!reached.first) return reached;
  // Example: least 10, first reached at 14, last short at 16, bound 28: the sustained size is 17.
  // If the last short size is the bound itself, none is set.
  if (!last_short) {
    reached.sustained = least;
  } else if (*last_short < bound) {
    reached.sustained = *last_short + 1;
  }
  return reached;
}

TableOutcome sized_power_table(const SizedPowerDesign& design, const Plan& plan, TableObserver& observer,
                               const WorkLimits& limits) {
  const PowerAtSize& model = *design.model;
  const auto power = [&](std::int32_t n) { return model.power(n); };
  const auto second = [&](std::int32_t n) { return model.second_size(n); };
  const auto* target = std::get_if<PowerTarget>(&plan);
  if (model.monotone() || target == nullptr) {
    return power_function_table(plan, observer, limits, model.least_size(), power, second);
  }
  const std::int32_t least = model.least_size();
  // The caller's work limit can cut the scan below the model's own bound.
  const std::int32_t bound = std::min(model.search_bound(), limits.largest_size);
  // The scan reports each block it computes, and ends when stopped.
  const ReachedSizes reached = scan_reaching(
      power, target->power, least, bound, [&](std::int32_t first) { return model.sustained_bound(first); },
      [&](std::int32_t n) {
        if (observer.stop_requested()) return true;
        // Reports each block before it is computed, for progress.
        observer.computing(n);
        return false;
      });
  if (reached.stopped) return {TableEnd::stopped};
  if (!reached.first) return {TableEnd::out_of_reach, 0, 0, reached.checked};
  const std::int32_t first = *reached.first;
  observer.table_starts();
  // Rows start ROWS_BEFORE_REACHED before the first size, but not below `least`; powers[n − least]
  // holds the power at n.
  for (std::int32_t n = std::max(least, first - ROWS_BEFORE_REACHED); n <= reached.sustained.value_or(reached.checked);
       ++n) {
    if (observer.stop_requested()) return {TableEnd::stopped};
    const double p = reached.powers[static_cast<std::size_t>(n - least)];
    // A NaN power after the first size is marked short too, because !(NaN >= target) holds.
    observer.row({n, p, second(n), n > first && !(p >= target->power)});
  }
  return {TableEnd::reached, first, reached.sustained.value_or(0), reached.checked};
}

}  // namespace quorvan

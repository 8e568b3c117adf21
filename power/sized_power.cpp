#include "power/sized_power.h"

#include <algorithm>
#include <limits>

#include "power/power_function_table.h"

namespace quorvan {

ReachedSizes scan_reaching(const std::function<double(std::int32_t)>& power, double target, std::int32_t least,
                           std::int32_t bound, const std::function<std::int32_t(std::int32_t)>& sustained) {
  ReachedSizes reached;
  std::optional<std::int32_t> last_short;
  for (std::int32_t n = least; n <= bound; ++n) {
    reached.powers.push_back(power(n));
    reached.checked = n;
    if (reached.powers.back() >= target) {
      if (!reached.first) {
        reached.first = n;
        if (sustained) bound = std::min(bound, sustained(n));
      }
    } else {
      last_short = n;
    }
  }
  if (!reached.first) return reached;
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
  const std::int32_t bound = std::min(model.search_bound(), limits.largest_size);
  // The scan reports each size it computes, and ends at once when stopped.
  bool stopped = false;
  const auto scanned = [&](std::int32_t n) {
    stopped = stopped || observer.stop_requested();
    if (stopped) return std::numeric_limits<double>::infinity();
    observer.computing(n);
    return power(n);
  };
  const ReachedSizes reached = scan_reaching(scanned, target->power, least, bound,
                                             [&](std::int32_t first) { return model.sustained_bound(first); });
  if (stopped) return {TableEnd::stopped};
  if (!reached.first) return {TableEnd::out_of_reach};
  const std::int32_t first = *reached.first;
  observer.table_starts();
  for (std::int32_t n = std::max(least, first - ROWS_BEFORE_REACHED); n <= reached.sustained.value_or(reached.checked);
       ++n) {
    if (observer.stop_requested()) return {TableEnd::stopped};
    const double p = reached.powers[static_cast<std::size_t>(n - least)];
    observer.row({n, p, second(n), n > first && !(p >= target->power)});
  }
  return {TableEnd::reached, first, reached.sustained.value_or(0), reached.checked};
}

}  // namespace quorvan

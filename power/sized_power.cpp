#include "power/sized_power.h"

#include <algorithm>

#include "power/power_function_table.h"

namespace quorvan {

ReachedSizes scan_reaching(const std::function<double(std::int32_t)>& power, double target, std::int32_t least,
                           std::int32_t bound) {
  ReachedSizes reached;
  std::optional<std::int32_t> last_short;
  for (std::int32_t n = least; n <= bound; ++n) {
    if (power(n) >= target) {
      if (!reached.first) reached.first = n;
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
  const std::int32_t bound = std::min(model.search_bound(), limits.largest_size);
  const ReachedSizes reached = scan_reaching(power, target->power, model.least_size(), bound);
  if (!reached.first) return {TableEnd::out_of_reach};
  observer.table_starts();
  for (std::int32_t n = std::max(model.least_size(), *reached.first - ROWS_BEFORE_REACHED); n <= *reached.first; ++n) {
    if (observer.stop_requested()) return {TableEnd::stopped};
    observer.computing(n);
    observer.row({n, power(n), second(n)});
  }
  return {TableEnd::reached, *reached.first, reached.sustained.value_or(0)};
}

}  // namespace quorvan

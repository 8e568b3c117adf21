#include "cli/tables.h"

#include "power/proportions_power.h"

namespace quorvan::cli {

Design design_for(const Request& r, double value) {
  return make_design(r.test, r.design, Effect{r.way, value, r.values, r.sd, r.reduced});
}

std::vector<EffectTable> effect_tables(const Request& r) {
  if (one_effect_of_values(r.way)) return {{std::nullopt, design_for(r, 0)}};
  std::vector<EffectTable> tables;
  for (const double value : r.values) tables.push_back({value, design_for(r, value)});
  return tables;
}

SizeFound size_found(const Request& r, const Design& design, std::int32_t size, double power) {
  const auto second = [&](std::int32_t n) -> std::optional<std::int32_t> {
    if (!two_groups(r)) return std::nullopt;
    return second_group_size(r.design.number("ratio"), n);
  };
  SizeFound found{size, second(size), power, std::nullopt, std::nullopt, std::nullopt};
  if (size - 1 < smallest_size(design)) return found;
  found.below = size - 1;
  found.below_second = second(size - 1);
  found.below_power = power_at(design, size - 1);
  return found;
}

}  // namespace quorvan::cli

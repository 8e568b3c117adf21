/*
 * Builds the request's designs through make_design: one table per effect value, or a single
 * unnamed table when all the values together make one effect.
 */
#include "cli/tables.h"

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

}  // namespace quorvan::cli

// The tables of a request: one design per value of the effect, made by the
// engine's catalogue of tests (power/catalogue.h) as the dialogue makes its
// own, so that every power is the one the dialogue prints.
#pragma once

#include <optional>
#include <vector>

#include "cli/request.h"
#include "power/engine.h"

namespace quorvan::cli {

// One table: the effect value that names it (empty for --effects and
// --cell-means, whose values make one table) and its design.
struct EffectTable {
  std::optional<double> value;
  Design design;
};

// The design of the request's test with the effect `value` given in the
// request's way (with --effects or --cell-means, the request's own values).
Design design_for(const Request& request, double value);

// The tables of a request for tables, in the order of its values.
std::vector<EffectTable> effect_tables(const Request& request);

}  // namespace quorvan::cli

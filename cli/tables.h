// The tables of a request: one design per value of the effect, computed by
// the engine with the same effect-measure functions and design factories as
// the dialogue, so that every power is the one the dialogue prints.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "cli/request.h"
#include "power/engine.h"

namespace quorvan::cli {

using Design = std::variant<FTestDesign, CorrelationDesign, ProportionsDesign>;

// One table: the effect value that names it (empty for --effects, whose
// values make one table) and its design.
struct EffectTable {
  std::optional<double> value;
  Design design;
};

// The F-test design of an F-test request with the noncentrality per unit
// `noncentrality`: for twoway that of a level of factor A (the design's λ₁ is
// B times it), for the others the design's own λ₁.
FTestDesign f_test_design(const Request& request, double noncentrality);

// The tables of a request for tables, in the order of its values.
std::vector<EffectTable> effect_tables(const Request& request);

// Computes the table of `design` under `plan`, handing its rows to `observer`.
TableOutcome run_table(const Design& design, const Plan& plan, TableObserver& observer);

}  // namespace quorvan::cli

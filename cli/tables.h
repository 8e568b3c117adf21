// The tables of a request: one design per value of the effect, computed by
// the engine with the same effect-measure functions and design factories as
// the dialogue, so that every power is the one the dialogue prints.
#pragma once

#include <cstdint>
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

// The design of the request's test with the effect `value` given in the
// request's way (with --effects, the request's own effects).
Design design_for(const Request& request, double value);

// The tables of a request for tables, in the order of its values.
std::vector<EffectTable> effect_tables(const Request& request);

// Computes the table of `design` under `plan`, handing its rows to `observer`.
TableOutcome run_table(const Design& design, const Plan& plan, TableObserver& observer);

// The power of `design` at `size` (≥ the smallest size below) by the
// engine's single-power functions; empty where the test has none: df2 < 1,
// an unusable noncentrality, or a power that is not a number.
std::optional<double> power_at(const Design& design, std::int32_t size);

// The smallest size at which the test of `design` has a power: 3 pairs for
// the correlation test, the first N with df2 ≥ 1 for an F test (the largest
// sample size when there is none), else 1.
std::int32_t smallest_size(const Design& design);

}  // namespace quorvan::cli

// The smallest detectable effect: the least effect whose power reaches the
// request's power at its size, found by the engine's bracketing searches on
// the exact power (power/detectable_effect.h), stated in the test's own
// measures.
#pragma once

#include <optional>
#include <vector>

#include "cli/request.h"

namespace quorvan::cli {

struct Measure {
  const char* name;     // as the csv and json outputs name it
  const char* meaning;  // for the text output
  std::optional<double> value;  // empty: no effect reaches the power at this size
};

// The measures of the smallest detectable effect:
// - anova, blocks: lambda1, delta = lambda1/K and f = √delta;
// - twoway: lambda1 of a cell, delta = lambda1/(B·A) (per level of A) and f = √delta;
// - paired: d, the mean difference over its standard deviation (√lambda1);
// - ftest: c (lambda1);
// - correlation: rho, the smallest |ρ|;
// - proportions: p2_above and p2_below, the nearest P2 above and below P1.
// Fails with a numerical routine's RoutineFailure.
std::vector<Measure> smallest_detectable_effect(const Request& request);

// Writes the measures in the request's format: text lines, csv (a header and
// one line, an empty field where no effect reaches the power) or json (the
// parameters and "effect": the measures, null where none reaches it).
void write_detectable_effect(const Request& request, const std::vector<Measure>& measures);

}  // namespace quorvan::cli

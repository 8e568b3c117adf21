// The smallest detectable effect: the least effect whose power reaches the
// request's power at its size, found by the engine's bracketing searches on
// the exact power (power/detectable_effect.h), stated in the test's own
// measures.
#pragma once

#include <vector>

#include "cli/request.h"

namespace quorvan::cli {

// The measures of the smallest detectable effect at the request's size and
// power, as the catalogue's descriptor of its test states them
// (TestDescriptor::detectable_effect). Fails with a numerical routine's
// RoutineFailure.
std::vector<DetectedMeasure> smallest_detectable_effect(const Request& request);

// Writes the measures in the request's format: text lines, csv (a header and
// one line, an empty field where no effect reaches the power) or json (the
// parameters and "effect": the measures, null where none reaches it).
void write_detectable_effect(const Request& request, const std::vector<DetectedMeasure>& measures);

}  // namespace quorvan::cli

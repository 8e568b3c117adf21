// The catalogue's entries of the repeated-measures family: the
// repeated-measures analysis of variance (rmanova) and the analysis of
// covariance (ancova), joined into the catalogue by power/catalogue.cpp.
#pragma once

#include <vector>

#include "power/catalogue.h"

namespace quorvan {

// Their descriptors, in the order of their Test enumerators.
std::vector<TestDescriptor> repeated_measures_tests();

// The effect ways of this family, in the order of their EffectWay enumerators
// (eta2, partial_eta2, measure_means).
std::vector<EffectWayInfo> repeated_measures_ways();

// The refusals of rmanova's cell means (their count, a null effect).
void measure_means_refusals(const ParameterValues& values, const Effect& effect, std::vector<Refusal>& refusals);

}  // namespace quorvan

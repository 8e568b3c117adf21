// The catalogue entries of the trials over time: the log-rank test of two
// survival curves (`survival`) and group-sequential designs on an endpoint
// (`sequential`), joined into the catalogue's list (power/catalogue.cpp).
#pragma once

#include "power/catalogue.h"

namespace quorvan {

TestDescriptor survival_descriptor();
// The effect way of the log-rank test: the hazard ratio, taken as it is.
EffectWayInfo hazard_ratio_way();
TestDescriptor sequential_descriptor();

// Why `way` cannot give the effect of a sequential design's endpoint (d for
// ttest, p2 for proportions, hazard-ratio for survival), or null.
const char* sequential_way_refused(const ParameterValues& values, EffectWay way);

}  // namespace quorvan

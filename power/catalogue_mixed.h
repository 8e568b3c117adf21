// The catalogue's entry of mixed designs (between × within factors, from
// cell means, standard deviations and a correlation among the within
// cells), joined into the catalogue by power/catalogue.cpp.
#pragma once

#include "power/catalogue.h"

namespace quorvan {

// Its descriptor (Test::mixed).
TestDescriptor mixed_test();

// Its effect way (EffectWay::scale): the factor multiplying the cell means,
// 1 for the means as given.
EffectWayInfo scale_way();

}  // namespace quorvan

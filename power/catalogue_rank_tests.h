// The catalogue entries of the rank tests: the Wilcoxon signed-rank test (one
// sample or pairs) and the Wilcoxon–Mann–Whitney test (two samples), each
// by the t test at N·ARE for a parent distribution (--d) or by Noether's
// formula from P(X > Y) (--p-greater); joined after the regression family
// (power/catalogue.cpp).
#pragma once

#include <vector>

#include "power/catalogue.h"

namespace quorvan {

// The descriptors, in the order of their enumerators in Test.
std::vector<TestDescriptor> rank_family_tests();

// Their effect way EffectWay::p_greater: Noether's P(X > Y), whose effect
// parameter is P − 1/2 (the side of 1/2 it lies on).
EffectWayInfo p_greater_way();

}  // namespace quorvan

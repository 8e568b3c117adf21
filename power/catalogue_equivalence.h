// The catalogue's entries of the equivalence, non-inferiority and exact
// tests (equivalence, noninferiority, noninferiority-proportions, binomial,
// mcnemar, fisher), joined to the others by catalogue.cpp.
#pragma once

#include <vector>

#include "power/catalogue.h"

namespace quorvan {

// The descriptors, in the order of their Test values.
std::vector<TestDescriptor> equivalence_family_tests();

// Their own ways of giving the effect, in the order of their EffectWay values.
std::vector<EffectWayInfo> equivalence_family_ways();

// Why `way` cannot give the effect of one of these tests with `values`
// (a true ratio without --log, a difference with it), or null.
const char* equivalence_family_way_refused(Test test, const ParameterValues& values, EffectWay way);

// The refusals of an effect that depend on a design parameter (p1 equal to
// p0, p12 + p21 above 1), added to `refusals`.
void equivalence_family_effect_refusals(Test test, const ParameterValues& values, const Effect& effect,
                                        std::vector<Refusal>& refusals);

// The refusals of a search for a size reaching a power with `effect` (a
// design and an effect without refusals), added to `refusals`: a true
// difference outside the equivalence bounds, or on the null hypothesis's
// side of a non-inferiority margin, where the power stays at most the
// level at every size; a proportion on the side a one-sided exact test does
// not test.
void equivalence_family_search_refusals(Test test, const ParameterValues& values, const Effect& effect,
                                        std::vector<Refusal>& refusals);

}  // namespace quorvan

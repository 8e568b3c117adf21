// The catalogue entries of the regression family (cluster trials, fit tests
// by the RMSEA), joined after the core tests (power/catalogue.cpp), and the
// exact test of ρ = ρ0 that the correlation test uses when ρ0 is not 0.
#pragma once

#include <vector>

#include "power/catalogue.h"

namespace quorvan {

// The family's descriptors, in the order of their enumerators in Test.
std::vector<TestDescriptor> regression_family_tests();

// The family's effect ways, in the order of their enumerators in EffectWay.
std::vector<EffectWayInfo> regression_family_effect_ways();

// The correlation test's parameter ρ0 (default 0: the test of zero correlation).
const ParameterSpec& rho0_spec();

// The correlation test against ρ0 ≠ 0 as a generic design, and its smallest
// detectable correlations (the nearest above and below ρ0; one side for a
// one-sided test).
Design correlation_against_design(const ParameterValues& p, double rho);
std::vector<DetectedMeasure> correlation_against_effect(const ParameterValues& p, std::int32_t size,
                                                        double power, const StopRequested& stop);

// The refusals of the second correlation ρ2 of the correlations tests: equal
// to the first; for two dependent correlations, a matrix with ρ2 in its
// place that is not positive definite.
void second_correlation_refusals(Test test, const ParameterValues& p, const Effect& effect,
                                 std::vector<Refusal>& refusals);

}  // namespace quorvan

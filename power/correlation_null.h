// The exact test of ρ = ρ0 for any ρ0 in (−1, 1): the sample correlation R of
// N pairs from a bivariate normal population is compared with critical values
// from its own exact distribution at ρ0, not from Fisher's z. For ρ0 = 0 it is
// the test of correlation_power.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "power/plan.h"

namespace quorvan {

// Domain: 0 < level < 1, |rho0| < 1, |rho| < 1.
struct CorrelationNullDesign {
  double level;
  double rho0;
  double rho;
  Alternative alternative = Alternative::two_sided;
};

// The method's name as an answer states it.
constexpr const char* CORRELATION_NULL_METHOD = "exact distribution of r";

// What is wrong with a design, in words fit for the user, or nothing.
std::optional<std::string> correlation_null_refusal(const CorrelationNullDesign& design);

// The critical values at N pairs: the test rejects when R < lower or R > upper.
// Two-sided: P(R < lower | ρ0) = P(R > upper | ρ0) = α/2; greater (ρ > ρ0):
// upper with P(R > upper | ρ0) = α and lower = −1; less: lower with
// P(R < lower | ρ0) = α and upper = 1 (correlation_upper_point).
struct CorrelationCriticalValues {
  double lower;
  double upper;
};
CorrelationCriticalValues correlation_null_critical_values(const CorrelationNullDesign& design, std::int32_t pairs);

// The power at N ≥ 3 pairs: P(R < lower | ρ) + P(R > upper | ρ), by the exact
// tails of distributions/correlation_tails.h. Accuracy: within 4e-14 of
// 25-digit references (quadrature of the exact density in mpmath, 10 to 300
// pairs, ρ0 from −0.7 to 0.8, the three alternatives) and within 1e-10 of
// correlation_power at ρ0 = 0 (3 to 5000 pairs). Cost: two points of some
// ten tails each; 6 ms at 2000 pairs, 20 ms at a million.
// Fails: RoutineFailure from correlation_tails.h (code 1 for fewer than 3
// pairs, 3 for |ρ| or |ρ0| ≥ 1, 4 for a bad level).
double correlation_null_power(const CorrelationNullDesign& design, std::int32_t pairs);

// The correlation nearest to ρ0 on the side of the design's ρ (above ρ0 for
// greater, below for less) whose power reaches `power` with N pairs.
// Method: bisection on atanh ρ between ρ0 and ρ = ±(1 − 1e-12) until the
// bracket is within 1e-10 on that scale (at most some 60 steps of two points and two tails).
// Empty when even the end of that range falls short.
std::optional<double> detectable_correlation_against(const CorrelationNullDesign& design, std::int32_t pairs,
                                                     double power);

}  // namespace quorvan

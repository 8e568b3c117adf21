// Tests of the fit of a structural equation model by its root mean square
// error of approximation ε (RMSEA): the likelihood-ratio statistic with df
// degrees of freedom from N observations is noncentral chi-square with
// λ = (N − 1)·df·ε². Against the null value ε0 the test rejects
// - exact fit (ε0 = 0, ε1 > 0): above the central chi-square's upper α point;
// - close fit (0 < ε0 < ε1): above the upper α point of χ²(df, λ0);
// - not-close fit (ε1 < ε0): below the lower α point of χ²(df, λ0);
// and its power is the tail of χ²(df, λ1) beyond that point (MacCallum,
// Browne and Sugawara's method).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvan {

// Domain: 0 < level < 1, df > 0, rmsea0 ≥ 0, rmsea1 ≥ 0, rmsea1 ≠ rmsea0.
struct RmseaDesign {
  double level;
  double df;
  double rmsea0;
  double rmsea1;
};

// The method's name as an answer states it.
constexpr const char* RMSEA_METHOD = "noncentral chi-square (MacCallum, Browne and Sugawara)";

enum class FitTest { exact, close, not_close };

// The fewest observations with a statistic: 2 (N − 1 = 1).
constexpr std::int32_t LEAST_RMSEA_SIZE = 2;

// What is wrong with a design, in words fit for the user, or nothing.
std::optional<std::string> rmsea_refusal(const RmseaDesign& design);

// Which test the design asks for (see above), and its name as the answer
// states it ("exact fit", "close fit", "not-close fit").
FitTest fit_test(const RmseaDesign& design);
const char* fit_test_name(FitTest test);

// The quantities an answer states at N: both noncentralities and the
// critical value of the statistic.
struct RmseaStatistic {
  double null_noncentrality;         // λ0 = (N − 1)·df·ε0²
  double alternative_noncentrality;  // λ1 = (N − 1)·df·ε1²
  double critical_value;
};
RmseaStatistic rmsea_statistic(const RmseaDesign& design, std::int32_t n);

// The power at N ≥ LEAST_RMSEA_SIZE. Accuracy: that of Boost.Math's
// noncentral chi-square (distributions/noncentral_t.h): within 1.4e-15 of
// 30-digit references (the Poisson mixture in mpmath; the three tests, df 2
// to 300, 80 to 5000 observations; tests/power/rmsea_test.cpp).
// Fails: RoutineFailure from those routines for a design outside its domain.
double rmsea_power(const RmseaDesign& design, std::int32_t n);

// The alternative ε1 nearest to ε0 that reaches `power` with N observations
// (the design's own rmsea1 only chooses the side: above ε0 for exact and
// close fit, below for not-close fit). Method: a bracket on ε1 (doubling
// above ε0; [0, ε0] below it), then bisect_to_power to within 1e-10 of ε0
// (of the bracket's end for exact fit); at most some 100 power evaluations.
// Empty when the power is not reached (below ε0, not even at ε1 = 0).
std::optional<double> detectable_rmsea(const RmseaDesign& design, std::int32_t n, double power);

}  // namespace quorvan

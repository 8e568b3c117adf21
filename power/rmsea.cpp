/*
 * Tests a structural equation model's fit by its RMSEA with noncentral chi-square. fit_test picks
 * the side from ε1 against ε0, and rmsea_statistic builds both noncentralities and the critical
 * value from λ0. rmsea_power takes the tail of χ²(df, λ1) beyond that value. detectable_rmsea
 * brackets ε1 and bisects on that power.
 */
#include "power/rmsea.h"

#include <cmath>

#include "distributions/noncentral_t.h"
#include "power/effect_bisection.h"

namespace quorvan {

std::optional<std::string> rmsea_refusal(const RmseaDesign& design) {
  if (!(design.level > 0.0 && design.level < 1.0)) return "the level must lie strictly between 0 and 1";
  if (!(design.df > 0.0) || !std::isfinite(design.df)) return "the model's degrees of freedom must be positive";
  if (!(design.rmsea0 >= 0.0) || !std::isfinite(design.rmsea0)) return "the null RMSEA must be 0 or more";
  if (!(design.rmsea1 >= 0.0) || !std::isfinite(design.rmsea1)) return "the alternative RMSEA must be 0 or more";
  // Equal values leave fit_test no side to test.
  if (design.rmsea1 == design.rmsea0) return "the alternative RMSEA must differ from the null RMSEA";
  return std::nullopt;
}

FitTest fit_test(const RmseaDesign& design) {
  if (design.rmsea1 < design.rmsea0) return FitTest::not_close;
  return design.rmsea0 == 0.0 ? FitTest::exact : FitTest::close;
}

const char* fit_test_name(FitTest test) {
  switch (test) {
    case FitTest::exact:
      return "exact fit";
    case FitTest::close:
      return "close fit";
    case FitTest::not_close:
      break;
  }
  return "not-close fit";
}

namespace {

// N = 201, df = 10 and ε = 0.05 give 200·10·0.0025 = 5.
double noncentrality(double rmsea, double df, std::int32_t n) { return (n - 1.0) * df * rmsea * rmsea; }

}  // namespace

RmseaStatistic rmsea_statistic(const RmseaDesign& design, std::int32_t n) {
  const double null = noncentrality(design.rmsea0, design.df, n);
  // Exact and close fit take the upper point; for exact fit λ0 is 0, so the point is the central
  // one.
  const bool upper = fit_test(design) != FitTest::not_close;
  return {null, noncentrality(design.rmsea1, design.df, n),
          noncentral_chi_square_point(design.level, design.df, null, upper)};
}

double rmsea_power(const RmseaDesign& design, std::int32_t n) {
  const RmseaStatistic s = rmsea_statistic(design, n);
  if (fit_test(design) == FitTest::not_close)
    return noncentral_chi_square_lower(s.critical_value, design.df, s.alternative_noncentrality);
  return noncentral_chi_square_upper(s.critical_value, design.df, s.alternative_noncentrality);
}

std::optional<double> detectable_rmsea(const RmseaDesign& design, std::int32_t n, double power) {
  RmseaDesign trial = design;
  const auto reaches = [&](double rmsea1) {
    trial.rmsea1 = rmsea1;
    return rmsea_power(trial, n) >= power;
  };
  const double width = 1e-10 * design.rmsea0;
  if (fit_test(design) == FitTest::not_close) return bisect_to_power(reaches, design.rmsea0, 0.0, width);
  // Above ε0 the power rises without bound: double a step until it reaches.
  double near = design.rmsea0;
  // Exact fit has ε0 = 0, so doubling starts at 0.01; after 60 doublings that still fall short of
  // the power, the search returns empty.
  double far = design.rmsea0 > 0.0 ? 2.0 * design.rmsea0 : 0.01;
  for (int doubling = 0; !reaches(far); ++doubling) {
    if (doubling == 60) return std::nullopt;
    near = far;
    far *= 2.0;
  }
  return bisect_to_power(reaches, near, far, 1e-10 * far);
}

}  // namespace quorvan

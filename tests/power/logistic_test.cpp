// Logistic regression: the three methods' published sample sizes, the
// information variance against scipy's quadrature, the binary predictor's
// Demidenko variance as the log odds ratio's of a 2 × 2 table, the R²
// inflation, the detectable odds ratio fed back, and the refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "power/logistic.h"

namespace quorvan {
namespace {

// The first N whose power reaches `target`, checked by its neighbour.
void expect_first_size(const LogisticDesign& design, double target, std::int32_t n) {
  EXPECT_LT(logistic_power(design, n - 1), target) << logistic_method_name(design.method);
  EXPECT_GE(logistic_power(design, n), target) << logistic_method_name(design.method);
}

TEST(Logistic, PublishedSampleSizesOfTheThreeMethods) {
  // p0 = 0.5 at the mean, odds ratio 1.5 per SD, two-sided 0.05, power 0.95.
  LogisticDesign design{0.05, 0.5, 1.5};
  expect_first_size(design, 0.95, 317);
  design.method = LogisticMethod::demidenko_corrected;
  expect_first_size(design, 0.95, 337);
  design.method = LogisticMethod::demidenko;
  expect_first_size(design, 0.95, 355);
}

TEST(Logistic, VarianceMatchesQuadrature) {
  struct Case {
    double p0, odds_ratio, variance, marginal;
  };
  // scipy.integrate.quad of the information's moments against the normal density.
  const Case cases[] = {{0.5, 1.5, 4.487964430728694, 0.5},
                        {0.2, 2.0, 7.351749611566656, 0.22070174428786116},
                        {0.05, 0.6, 19.918697971136528, 0.055717010843147924}};
  for (const Case& c : cases) {
    const LogisticQuantities q = logistic_quantities({0.05, c.p0, c.odds_ratio});
    EXPECT_NEAR(q.variance, c.variance, 1e-11 * c.variance) << c.p0;
    EXPECT_NEAR(q.marginal_rate, c.marginal, 1e-13) << c.p0;
    EXPECT_NEAR(q.null_variance, 1 / (c.marginal * (1 - c.marginal)), 1e-12 * q.null_variance);
  }
}

// Binary X: √N·β̂1 has the variance of a log odds ratio with (1 − B)N and
// B·N subjects, 1/((1 − B)p0q0) + 1/(B·p1q1); Hsieh's formula at the power it
// gives returns N.
TEST(Logistic, BinaryPredictor) {
  const double p0 = 0.3, p1 = 0.45, b = 0.4;
  LogisticDesign design{0.05, p0, odds_ratio_of(p0, p1), {PredictorKind::binary, b}};
  const LogisticQuantities q = logistic_quantities(design);
  EXPECT_NEAR(q.variance, 1 / ((1 - b) * p0 * (1 - p0)) + 1 / (b * p1 * (1 - p1)), 1e-12);
  EXPECT_NEAR(q.marginal_rate, 0.6 * p0 + 0.4 * p1, 1e-15);
  // Hsieh's N for power 0.8: [1.959964·√(p̄q̄/B) + 0.841621·√(p0q0 + p1q1(1 − B)/B)]² / ((p1 − p0)²(1 − B)).
  const double pbar = 0.36;
  const double root = 1.959963984540054 * std::sqrt(pbar * (1 - pbar) / b) +
                      0.8416212335729143 * std::sqrt(p0 * (1 - p0) + p1 * (1 - p1) * (1 - b) / b);
  const double n = root * root / ((p1 - p0) * (p1 - p0) * (1 - b));
  expect_first_size(design, 0.8, static_cast<std::int32_t>(std::ceil(n)));
}

TEST(Logistic, OtherCovariatesDivideTheSize) {
  for (const LogisticMethod method :
       {LogisticMethod::hsieh, LogisticMethod::demidenko, LogisticMethod::demidenko_corrected}) {
    LogisticDesign design{0.05, 0.3, 1.8, {}, 0.0, method};
    const double plain = logistic_power(design, 150);
    design.r2_other = 0.25;
    EXPECT_NEAR(logistic_power(design, 200), plain, 1e-15) << logistic_method_name(method);
  }
}

TEST(Logistic, DetectableOddsRatioReachesThePower) {
  for (const LogisticDesign side : {LogisticDesign{0.05, 0.2, 1.5, {}, 0, LogisticMethod::demidenko},
                                    LogisticDesign{0.05, 0.2, 0.7, {PredictorKind::binary, 0.3}},
                                    LogisticDesign{0.05, 0.6, 0.5, {}, 0.1, LogisticMethod::demidenko_corrected,
                                                   Alternative::less}}) {
    const std::optional<double> found = detectable_odds_ratio(side, 300, 0.9);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found < 1, side.odds_ratio < 1);
    LogisticDesign at = side;
    at.odds_ratio = *found;
    EXPECT_GE(logistic_power(at, 300), 0.9);
    at.odds_ratio = std::exp(std::log(*found) * (1 - 1e-6));
    EXPECT_LT(logistic_power(at, 300), 0.9);
  }
}

TEST(Logistic, Refusals) {
  EXPECT_FALSE(logistic_refusal({0.05, 0.5, 1.5}, true));
  EXPECT_TRUE(logistic_refusal({0.05, 0.5, 1.0}, true));
  EXPECT_FALSE(logistic_refusal({0.05, 0.5, 1.0}, false));
  EXPECT_TRUE(logistic_refusal({0.05, 1.0, 1.5}, false));
  EXPECT_TRUE(logistic_refusal({0.05, 0.5, 1.5, {PredictorKind::binary, 0.0}}, false));
  EXPECT_TRUE(logistic_refusal({0.05, 0.5, 1.5, {}, 1.0}, false));
}

}  // namespace
}  // namespace quorvan

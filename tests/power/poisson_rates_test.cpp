// Poisson regression and two rates: each method's sample size against its
// formula written in closed form (Signorini's e^(−β1²/4), the normal
// predictor's information e^(−β1²/2)/(t·e^β0), the binary one's), the
// variances of Zhu and Lakkis's three ways, the detectable ratios fed back,
// and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "power/poisson_regression.h"
#include "power/rates.h"

namespace quorvan {
namespace {

// Quantiles are named by their upper tail: 0.025 for a two-sided level of 0.05, and 0.10 for a
// power of 0.9.
constexpr double Z_975 = 1.959963984540054;  // z(0.025)
constexpr double Z_90 = 1.2815515655446004;  // z(0.10)

// The size from a formula, checked as the first N whose power reaches the target.
void expect_first_size(const std::function<double(std::int32_t)>& power, double target, double formula_size) {
  // The formula size rounded up must be exactly the first size that reaches the target: the size
  // below it misses, and the size itself reaches it.
  const auto n = static_cast<std::int32_t>(std::ceil(formula_size));
  EXPECT_LT(power(n - 1), target) << formula_size;
  EXPECT_GE(power(n), target) << formula_size;
}

TEST(PoissonRegression, NormalPredictorInClosedForm) {
  const double base = 0.8, ratio = 1.3, t = 2.0;
  // b1 = ln 1.3 ≈ 0.262, and t·e^β0 = 2·0.8 = 1.6.
  const double b1 = std::log(ratio), rate = t * base;
  PoissonRegressionDesign design{0.05, base, ratio, t};
  const PoissonQuantities q = poisson_quantities(design);
  // The tolerance is relative to the variance.
  EXPECT_NEAR(q.variance, std::exp(-b1 * b1 / 2) / rate, 1e-13 * q.variance);
  // Over a standard normal predictor the mean rate is base·E[e^(β1·X)] = base·e^(β1²/2).
  EXPECT_NEAR(q.marginal_rate, base * std::exp(b1 * b1 / 2), 1e-13);
  const auto power = [&](std::int32_t n) { return poisson_regression_power(design, n); };
  // Signorini: (z(α/2) + z(β)·e^(−β1²/4))² / (t·e^β0·β1²).
  const double signorini = Z_975 + Z_90 * std::exp(-b1 * b1 / 4);
  // The design's method has not been set yet, so this is the power of its default, which the size
  // must match to Signorini's form.
  expect_first_size(power, 0.9, signorini * signorini / (rate * b1 * b1));
  // Demidenko without the correction: (z(α/2) + z(β))²·V/β1².
  design.method = PoissonMethod::demidenko;
  expect_first_size(power, 0.9, (Z_975 + Z_90) * (Z_975 + Z_90) * q.variance / (b1 * b1));
  // With it: (z(α/2)·√V + z(β)·√V0)²/β1², V0 = 1/(t·μ̄).
  design.method = PoissonMethod::demidenko_corrected;
  // √V0 = 1/√(t·μ̄) is the null standard deviation of the corrected form.
  const double corrected = Z_975 * std::sqrt(q.variance) + Z_90 / std::sqrt(t * q.marginal_rate);
  expect_first_size(power, 0.9, corrected * corrected / (b1 * b1));
}

TEST(PoissonRegression, BinaryPredictorInClosedForm) {
  const double base = 0.5, ratio = 0.7, pi = 0.3, t = 1.5;
  const PoissonRegressionDesign design{0.05, base, ratio, t, {PredictorKind::binary, pi}};
  const PoissonQuantities q = poisson_quantities(design);
  // With exposure fraction π the variance adds the inverses of the two groups' expected counts per
  // subject.
  EXPECT_NEAR(q.variance, (1 / (1 - pi) + 1 / (pi * ratio)) / (t * base), 1e-13);
  EXPECT_NEAR(q.fixed_null_variance, 1 / (pi * (1 - pi) * t * base), 1e-13);
  const double b1 = std::log(ratio);
  const double root = Z_975 * std::sqrt(q.fixed_null_variance) + Z_90 * std::sqrt(q.variance);
  expect_first_size([&](std::int32_t n) { return poisson_regression_power(design, n); }, 0.9, root * root / (b1 * b1));
  // Other covariates: the power at N(1 − R²).
  PoissonRegressionDesign inflated = design;
  inflated.r2_other = 0.5;
  // r2_other 0.5 halves the effective size, so 400 subjects must behave exactly like 200.
  EXPECT_NEAR(poisson_regression_power(inflated, 400), poisson_regression_power(design, 200), 1e-15);
}

TEST(Rates, ThreeNullVariancesOfZhuAndLakkis) {
  // μ0 = 0.8, μ1 = 0.6, t = 1.2, k = 0.4, r = 2.
  RatesDesign design{0.05, 0.8, 0.75, 1.2, 0.4, 2.0};
  // The overdispersion term (1 + r)·k/r = 3·0.4/2 = 0.6.
  const double over = 3 * 0.4 / 2;
  const double v1 = (1 / 0.8 + 1 / (2 * 0.6)) / 1.2 + over;
  // The estimated, control and pooled null variances. In the pooled one, (1 + r)² = 9 and μ0 +
  // r·μ1 = 0.8 + 1.2 = 2.
  const double nulls[] = {v1, 1.5 / (0.8 * 1.2) + over, 9 / (2 * (0.8 + 1.2) * 1.2) + over};
  for (const NullVariance way : {NullVariance::estimated, NullVariance::control, NullVariance::pooled}) {
    design.null_variance = way;
    const RatesVariances v = rates_variances(design);
    // The indexing requires estimated, control and pooled to have the values 1, 2 and 3.
    const double v0 = nulls[static_cast<int>(way) - 1];
    EXPECT_NEAR(v.alternative_variance, v1, 1e-15);
    EXPECT_NEAR(v.null_variance, v0, 1e-15) << rates_method_name(design);
    const double root = Z_975 * std::sqrt(v0) + Z_90 * std::sqrt(v1);
    const double log_ratio = std::log(0.75);
    expect_first_size([&](std::int32_t n) { return rates_power(design, n); }, 0.9, root * root / (log_ratio * log_ratio));
  }
  // The loop leaves the design on pooled, the third method.
  EXPECT_EQ(rates_method_name(design), "Zhu and Lakkis, method 3");
}

TEST(RegressionRatios, DetectableRatiosReachThePower) {
  const PoissonRegressionDesign poisson{0.05, 0.5, 0.8, 2.0, {PredictorKind::binary, 0.4}, 0.0,
                                        PoissonMethod::demidenko_corrected};
  const std::optional<double> found = detectable_rate_ratio(poisson, 500, 0.8);
  ASSERT_TRUE(found);
  // The design's ratio is 0.8, so the search finds the detectable ratio below 1.
  EXPECT_LT(*found, 1);
  PoissonRegressionDesign at = poisson;
  at.rate_ratio = *found;
  EXPECT_GE(poisson_regression_power(at, 500), 0.8);
  // Moving ln ratio by a millionth toward 0 must lose the target, which shows the found ratio is
  // the boundary and not just some ratio that works.
  at.rate_ratio = std::exp(std::log(*found) * (1 - 1e-6));
  EXPECT_LT(poisson_regression_power(at, 500), 0.8);

  const RatesDesign rates{0.05, 1.0, 1.5, 1.0, 0.5, 1.0, NullVariance::pooled, Alternative::greater};
  const std::optional<double> ratio = detectable_rates_ratio(rates, 120, 0.9);
  ASSERT_TRUE(ratio);
  RatesDesign rates_at = rates;
  rates_at.rate_ratio = *ratio;
  EXPECT_GE(rates_power(rates_at, 120), 0.9);
  rates_at.rate_ratio = std::exp(std::log(*ratio) * (1 - 1e-6));
  EXPECT_LT(rates_power(rates_at, 120), 0.9);
}

TEST(RegressionRatios, Refusals) {
  // A ratio of 1 is refused only when the flag is true.
  EXPECT_TRUE(poisson_regression_refusal({0.05, 0.5, 1.0}, true));
  EXPECT_FALSE(poisson_regression_refusal({0.05, 0.5, 1.0}, false));
  // The rows refuse a base rate of 0, then an exposure of 0.
  EXPECT_TRUE(poisson_regression_refusal({0.05, 0.0, 1.2}, false));
  EXPECT_TRUE(poisson_regression_refusal({0.05, 0.5, 1.2, 0.0}, false));
  EXPECT_TRUE(rates_refusal({0.05, 0.5, 1.0}, true));
  EXPECT_FALSE(rates_refusal({0.05, 0.5, 1.2}, true));
  // The rows refuse a negative overdispersion, then an allocation ratio of 0.
  EXPECT_TRUE(rates_refusal({0.05, 0.5, 1.2, 1.0, -0.1}, false));
  EXPECT_TRUE(rates_refusal({0.05, 0.5, 1.2, 1.0, 0.0, 0.0}, false));
}

}  // namespace
}  // namespace quorvan

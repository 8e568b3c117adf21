/*
 * Builds the one-observation Fisher information of a one-predictor generalized linear model from
 * expectations over the predictor. A binary predictor takes a two-point average; a standard normal
 * one takes adaptive Gauss–Kronrod quadrature over the whole line. slope_variance combines the
 * weight's zeroth, first and second moments into the slope entry of the inverse.
 */
#include "power/coefficient_variance.h"

#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <cmath>
#include <limits>
#include <numbers>

namespace quorvan {

namespace {

// E[g(X)] for standard normal X.
double normal_expectation(const std::function<double(double)>& g) {
  const auto integrand = [&](double x) {
    const double density = std::exp(-0.5 * x * x) / std::sqrt(2.0 * std::numbers::pi);
    // Far out the density underflows while g may overflow (e^(β1·x)): nothing is left there.
    return density == 0.0 ? 0.0 : g(x) * density;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  // The arguments are the infinite limits, at most 15 levels of subdivision, and a relative
  // tolerance of 1e-13.
  return boost::math::quadrature::gauss_kronrod<double, 61>::integrate(integrand, -infinity, infinity, 15, 1e-13);
}

}  // namespace

double predictor_mean(const std::function<double(double)>& f, double beta0, double beta1,
                      const Predictor& predictor) {
  if (predictor.kind == PredictorKind::binary)
    return (1.0 - predictor.x_proportion) * f(beta0) + predictor.x_proportion * f(beta0 + beta1);
  return normal_expectation([&](double x) { return f(beta0 + beta1 * x); });
}

double slope_variance(const std::function<double(double)>& weight, double beta0, double beta1,
                      const Predictor& predictor) {
  if (predictor.kind == PredictorKind::binary) {
    // E[w] = (1 − π)w0 + πw1, E[wX] = E[wX²] = πw1: V = 1/((1 − π)w0) + 1/(πw1).
    const double pi = predictor.x_proportion;
    // Example: π = 0.5 and w0 = w1 = 0.25 give 1/0.125 + 1/0.125 = 16.
    return 1.0 / ((1.0 - pi) * weight(beta0)) + 1.0 / (pi * weight(beta0 + beta1));
  }
  const auto moment = [&](int power) {
    return normal_expectation([&](double x) { return weight(beta0 + beta1 * x) * std::pow(x, power); });
  };
  const double m0 = moment(0), m1 = moment(1), m2 = moment(2);
  // This is the 2×2 inverse's lower-right entry: I₁₁/det, with I₁₁ = m0 and det = m0·m2 − m1².
  return m0 / (m0 * m2 - m1 * m1);
}

}  // namespace quorvan

#include "distributions/owens_q.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include "distributions/boost_policy.h"
#include "distributions/routine_failure.h"

namespace quorvan {

namespace {

constexpr double LEFT_OUT_MASS = 1e-20;     // chi mass left out on each side of the integral
constexpr unsigned MAX_DEPTH = 20;          // bisections of the Gauss–Kronrod adaptive rule
constexpr double RELATIVE_TOLERANCE = 1e-13;  // the quadrature's target error, relative to ∫|g|·χ_ν
constexpr double ERROR_REFUSED = 1e-10;       // an error estimate above it fails

// Φ(z), from the complementary error function: accurate to a few units of
// the last place in both tails.
double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::numbers::sqrt2); }

}  // namespace

double chi_weighted_integral(double nu, double a, double b, const std::function<double(double)>& g) {
  // A NaN fails every comparison below, so it fails here.
  if (!(nu >= 1) || !std::isfinite(nu) || !(a <= b)) throw RoutineFailure(90);
  const double half_nu = nu / 2;
  const DoublePolicy policy;
  const double lowest = std::sqrt(2 * boost::math::gamma_p_inv(half_nu, LEFT_OUT_MASS, policy));
  const double highest = std::sqrt(2 * boost::math::gamma_q_inv(half_nu, LEFT_OUT_MASS, policy));
  const double from = std::max({a, 0.0, lowest});
  const double to = std::min(b, highest);
  if (!(from < to)) return 0;
  const auto integrand = [&](double x) {
    return g(x) * x * boost::math::gamma_p_derivative(half_nu, x * x / 2, policy);
  };
  double error = 0;
  double l1 = 0;
  const double value = boost::math::quadrature::gauss_kronrod<double, 31, DoublePolicy>::integrate(
      integrand, from, to, MAX_DEPTH, RELATIVE_TOLERANCE, &error, &l1);
  if (!(error <= ERROR_REFUSED)) throw RoutineFailure(92);
  return value;
}

double owens_q(double nu, double t, double delta, double a, double b) {
  if (!std::isfinite(t) || !std::isfinite(delta)) throw RoutineFailure(91);
  const double slope = t / std::sqrt(nu);
  return chi_weighted_integral(nu, a, b, [&](double x) { return normal_cdf(slope * x - delta); });
}

}  // namespace quorvan

#include "distributions/owens_q.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/log1p.hpp>

#include "distributions/boost_policy.h"
#include "distributions/routine_failure.h"

namespace quorvan {

namespace {

constexpr double LEFT_OUT_MASS = 1e-20;       // chi mass left out on each side of the integral
constexpr int MAX_DEPTH = 12;                 // bisections of the adaptive rule
constexpr double ABSOLUTE_TOLERANCE = 1e-14;  // the quadrature's target error, relative to the density's mass
constexpr double ERROR_REFUSED = 1e-10;       // an error estimate above it, relative to the mass, fails

// ∫ f over [lower, upper] by the 31-point Gauss–Kronrod rule, bisecting an
// interval whose error estimate passes its share of `tolerance` (absolute:
// an integral that is tiny beside the density's mass needs no more digits
// than the mass, and its rounding noise would never meet a relative goal),
// at most `depth` times. Adds the error estimates of the pieces to `error`.
template <typename F>
double adaptive_gauss_kronrod(const F& f, double lower, double upper, double tolerance, int depth, double& error) {
  double unscaled_error = 0;
  const double value = boost::math::quadrature::gauss_kronrod<double, 31, DoublePolicy>::integrate(
      f, lower, upper, 0, 0, &unscaled_error);
  // Boost 1.74 reports a single pass's error estimate on the rule's own
  // interval [−1, 1]; on [lower, upper] it scales with the half width.
  const double piece_error = unscaled_error * (upper - lower) / 2;
  if (piece_error <= tolerance || depth == 0) {
    error += piece_error;
    return value;
  }
  const double middle = (lower + upper) / 2;
  return adaptive_gauss_kronrod(f, lower, middle, tolerance / 2, depth - 1, error) +
         adaptive_gauss_kronrod(f, middle, upper, tolerance / 2, depth - 1, error);
}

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
  // The variable is u = x − m, m ≈ √(ν − 1) the density's mode, and the
  // density relative to the value at m,
  //   ln(χ_ν(m + u)/χ_ν(m)) = (ν − 1)·(ln(1 + u/m) − u/m) + u·(ν − 1 − m²)/m − u²/2,
  // keeps its digits for every ν: x itself, and ln x, would lose them to
  // rounding where ν passes some 10⁷. The middle term, m's own rounding
  // (ν − 1 − m² exact by a fused multiply-add), keeps the density where it
  // belongs: without it a rounded m would shift it by up to 1e-12 at ν = 10⁷.
  const double mode = std::sqrt(nu - 1);
  const double rounding = mode == 0 ? 0 : -std::fma(mode, mode, -(nu - 1)) / mode;
  const auto relative_density = [&](double u) {
    if (mode == 0) return std::exp(-u * u / 2);
    return std::exp((nu - 1) * boost::math::log1pmx(u / mode, policy) + u * rounding - u * u / 2);
  };
  // The quadrature's error estimate is held to ERROR_REFUSED of `scale`
  // (the density's mass), so that it bounds the error of the result.
  const auto integral = [&](const auto& f, double lower, double upper, double scale) {
    double error = 0;
    const double value = adaptive_gauss_kronrod(f, lower, upper, ABSOLUTE_TOLERANCE * scale, MAX_DEPTH, error);
    if (!(error <= ERROR_REFUSED * scale)) throw RoutineFailure(92);
    return value;
  };
  // The density's normalising constant, as the integral of the relative
  // density over the whole central stretch (2·10⁻²⁰ of the mass left out):
  // Γ(ν/2) and m^(ν−1) would lose digits to cancellation in their logarithms.
  // That mass lies between √(π/2) = 1.25 (ν = 1) and √π = 1.77 (ν large,
  // a normal of variance 1/2): 1 sets its tolerance's scale.
  const double mass = integral(relative_density, lowest - mode, highest - mode, 1);
  const double weighted =
      integral([&](double u) { return g(mode + u) * relative_density(u); }, from - mode, to - mode, mass);
  return weighted / mass;
}

double owens_q(double nu, double t, double delta, double a, double b) {
  if (!std::isfinite(t) || !std::isfinite(delta)) throw RoutineFailure(91);
  const double slope = t / std::sqrt(nu);
  return chi_weighted_integral(nu, a, b, [&](double x) { return normal_cdf(slope * x - delta); });
}

}  // namespace quorvan

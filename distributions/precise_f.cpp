#include "distributions/precise_f.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <boost/math/distributions/non_central_f.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <cmath>
#include <limits>
#include <optional>

#include "distributions/boost_policy.h"
#include "distributions/routine_failure.h"

namespace quorvan {
namespace {

bool usable_df(double df) { return std::isfinite(df) && df > 0.0; }

void check(double level, double df1, double df2) {
  if (!usable_df(df1) || !usable_df(df2) || !std::isfinite(df1 + df2)) throw RoutineFailure(50);
  if (!(level > 0.0 && level < 1.0)) throw RoutineFailure(51);
}

// The root z of P(Z > z) = level for Z ~ Beta(a, b) (upper = true) or of
// P(Z ≤ z) = level (upper = false) by Newton steps from `start`, when they
// settle to a relative 4e-16 within a few steps from inside (0, 0.5]; else empty.
std::optional<double> newton_root(double a, double b, double level, bool upper, double start) {
  double z = start;
  for (int step = 0; step < 8; ++step) {
    if (!(z > 0.0 && z <= 0.5)) return std::nullopt;
    const double tail = upper ? boost::math::ibetac(a, b, z, DoublePolicy()) : boost::math::ibeta(a, b, z, DoublePolicy());
    const double density = boost::math::ibeta_derivative(a, b, z, DoublePolicy());
    if (!(density > 0.0) || !std::isfinite(density)) return std::nullopt;
    const double change = (upper ? tail - level : level - tail) / density;
    z += change;
    if (std::abs(change) <= 4e-16 * z) return z;
  }
  return std::nullopt;
}

// y and 1 − y with P(Y > y) = level for Y ~ Beta(a, b), the smaller of the two
// found directly; from a starting y when one is given (a close one saves
// Boost's own inverse, some ten times the cost).
CentralFPoint critical_point(double a, double b, double level, double start) {
  CentralFPoint point{};
  const bool small_y = !(start > 0.5);
  const std::optional<double> root =
      small_y ? newton_root(a, b, level, true, start) : newton_root(b, a, level, false, 1.0 - start);
  if (root && small_y) {
    point.y = *root;
    point.one_minus_y = 1.0 - *root;
  } else if (root) {
    point.one_minus_y = *root;
    point.y = 1.0 - *root;
  } else {
    point.y = boost::math::ibetac_inv(a, b, level, &point.one_minus_y, DoublePolicy());
  }
  return point;
}

CentralFPoint critical_point_from(double level, double df1, double df2, double start) {
  check(level, df1, df2);
  CentralFPoint point{};
  try {
    point = critical_point(df1 / 2.0, df2 / 2.0, level, start);
  } catch (const std::exception&) {
    throw RoutineFailure(51);
  }
  point.f = point.one_minus_y > 0.0 ? (point.y / point.one_minus_y) * (df2 / df1)
                                    : std::numeric_limits<double>::infinity();
  return point;
}

}  // namespace

CentralFPoint precise_f_critical_point(double level, double df1, double df2) {
  return critical_point_from(level, df1, df2, std::numeric_limits<double>::quiet_NaN());
}

namespace {

// The power where Boost's series gives up (noncentralities beyond some 10⁹):
// df1·F' − df1·F_crit·(χ²(df2)/df2) is nearly normal with mean
// df1 + λ − df1·F_crit and variance 2·(df1 + 2λ) + 2·(df1·F_crit)²/df2; a
// mean more than 40 standard deviations from 0 leaves a power within 1e-300
// of 1 or 0, whatever the approximation's error in the tail. Code 41 otherwise.
double far_tail_power(double df1, double df2, double lambda, double critical_f) {
  const double mean = df1 + lambda - df1 * critical_f;
  const double spread = std::sqrt(2 * (df1 + 2 * lambda) + 2 * (df1 * critical_f) * (df1 * critical_f) / df2);
  if (mean > 40 * spread) return 1.0;
  if (mean < -40 * spread) return 0.0;
  throw RoutineFailure(41);
}

}  // namespace

double precise_f_power(double level, double df1, double df2, double lambda, double start) {
  const CentralFPoint critical = critical_point_from(level, df1, df2, start);
  if (std::isinf(critical.f)) return 0.0;
  // Below this noncentrality the power is the central tail within λ/2 (the
  // Poisson weight beyond its first term), far below a double's rounding;
  // Boost's series does not converge from some 1e-300 down.
  constexpr double NEGLIGIBLE_NONCENTRALITY = 1e-30;
  if (lambda < NEGLIGIBLE_NONCENTRALITY) {
    const boost::math::fisher_f_distribution<double, DoublePolicy> central(df1, df2);
    return boost::math::cdf(boost::math::complement(central, critical.f));
  }
  // Boost's series counts its Poisson terms in an int from λ/2 on, which
  // would overflow from λ near 2³² on; it gives up long before (some 10⁹),
  // so those noncentralities go to the far tail's bound directly.
  constexpr double LARGEST_SERIES_NONCENTRALITY = 4e9;
  if (lambda > LARGEST_SERIES_NONCENTRALITY) return far_tail_power(df1, df2, lambda, critical.f);
  try {
    const boost::math::non_central_f_distribution<double, DoublePolicy> alternative(df1, df2, lambda);
    return boost::math::cdf(boost::math::complement(alternative, critical.f));
  } catch (const std::exception&) {
    return far_tail_power(df1, df2, lambda, critical.f);
  }
}

double precise_chi_square_noncentrality(double level, double df, double power) {
  try {
    const boost::math::chi_squared_distribution<double, DoublePolicy> central(df);
    const double x = boost::math::quantile(boost::math::complement(central, level));
    // The noncentrality at which P(X' ≤ x) = 1 − power.
    return boost::math::non_central_chi_squared_distribution<double, DoublePolicy>::find_non_centrality(
        df, x, 1.0 - power);
  } catch (const std::exception&) {
    throw RoutineFailure(31);
  }
}

}  // namespace quorvan

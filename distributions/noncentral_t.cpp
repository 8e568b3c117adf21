#include "distributions/noncentral_t.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <cstdint>
#include <exception>

#include "distributions/boost_policy.h"
#include "distributions/routine_failure.h"

namespace quorvan {
namespace {

bool usable(double df) { return std::isfinite(df) && df > 0.0; }

template <typename Compute>
double guarded(int failure, Compute compute) {
  try {
    return compute();
  } catch (const std::exception&) {
    throw RoutineFailure(failure);
  }
}

}  // namespace

double t_upper_point(double level, double df) {
  if (!usable(df)) throw RoutineFailure(50);
  if (!(level > 0.0 && level < 1.0)) throw RoutineFailure(51);
  const double point = guarded(51, [&] {
    const boost::math::students_t_distribution<double, DoublePolicy> t(df);
    return boost::math::quantile(boost::math::complement(t, level));
  });
  if (std::isfinite(point) && (level >= 0.5 || point >= 0)) return point;
  // Boost's quantile can overflow at tiny levels (−∞ with 5 degrees of
  // freedom at 1e-300): P(T > t) = ½·I_y(df/2, ½) with y = df/(df + t²),
  // so y is the inverse incomplete beta at 2·level, and t = √(df·(1 − y)/y).
  return guarded(51, [&] {
    double one_minus_y = 0;
    const double y = boost::math::ibeta_inv(df / 2, 0.5, 2 * level, &one_minus_y, DoublePolicy());
    return std::sqrt(df) * std::sqrt(one_minus_y / y);  // +∞ where y underflows
  });
}

namespace {

// P(T' > t) for t ≥ 0 as the Poisson mixture of beta tails (Algorithm AS 243
// turned to the upper tail, all of whose terms share one sign for delta > 0):
//   ½·Σj [p_j·I_y(df/2, j + ½) + q_j·I_y(df/2, j + 1)],  y = df/(df + t²),
//   p_j = e^(−λ)·λ^j/j!, q_j = δ·e^(−λ)·λ^j/(√2·Γ(j + 3/2)), λ = δ²/2.
// The far tail: y is the small argument, so the terms keep their digits where
// t is huge (tiny levels with few degrees of freedom), where Boost's series,
// taken from the other side, does not converge. Summed from the Poisson mode
// outward; each side stops when its terms fall below 1e-17 of the sum and keep
// falling (the terms are unimodal in j).
double far_upper_tail(double t, double df, double delta) {
  const double ratio = std::sqrt(df) / t;  // y = ratio²/(1 + ratio²), without squaring t
  const double y = ratio * ratio / (1 + ratio * ratio);
  const double a = df / 2;
  // Below y = 1e-30, I_y(a, b) = y^a·Γ(a + b)/(Γ(a + 1)·Γ(b))·(1 + O(b·y)),
  // with y^a = ratio^df to first order: no underflow of y where the tail is
  // still a double (1 df at 1e-300 has y = 1e-599).
  constexpr double TINY_Y = 1e-30;
  const double leading = std::pow(ratio, df) / boost::math::tgamma(a + 1, DoublePolicy());
  const auto beta_tail = [&](double b) {
    if (y >= TINY_Y) return boost::math::ibeta(a, b, y, DoublePolicy());
    return leading / boost::math::tgamma_delta_ratio(b, a, DoublePolicy());  // Γ(b)/Γ(b + a)
  };
  if (delta == 0) return beta_tail(0.5) / 2;  // Student's t: the single term p_0 = 1
  const double lambda = delta * delta / 2;
  const boost::math::poisson_distribution<double, DoublePolicy> weights(lambda);
  const auto term = [&](std::int64_t index) {
    const auto j = static_cast<double>(index);  // exact: the sum ends long before 2^53 terms
    const double p = boost::math::pdf(weights, j);
    const double q = p * delta / std::sqrt(2.0) *
                     boost::math::tgamma_delta_ratio(j + 1.0, 0.5, DoublePolicy());  // Γ(j + 1)/Γ(j + 3/2)
    return p * beta_tail(j + 0.5) + q * beta_tail(j + 1.0);
  };
  constexpr double NEGLIGIBLE = 1e-17;               // against the sum so far
  constexpr std::int64_t MOST_TERMS = 100000000;    // each way; beyond it the series is refused
  const auto mode = static_cast<std::int64_t>(std::floor(lambda));
  double sum = term(mode);
  double previous = std::fabs(sum);
  for (std::int64_t j = mode + 1;; ++j) {
    if (j - mode > MOST_TERMS) throw RoutineFailure(41);
    const double next = term(j);
    sum += next;
    if (std::fabs(next) <= NEGLIGIBLE * std::fabs(sum) && std::fabs(next) <= previous) break;
    previous = std::fabs(next);
  }
  previous = std::fabs(term(mode));
  for (std::int64_t j = mode - 1; j >= 0; --j) {
    if (mode - j > MOST_TERMS) throw RoutineFailure(41);
    const double next = term(j);
    sum += next;
    if (std::fabs(next) <= NEGLIGIBLE * std::fabs(sum) && std::fabs(next) <= previous) break;
    previous = std::fabs(next);
  }
  // For δ < 0 the q terms are negative: a tail below their rounding can sum
  // to a little below 0.
  return std::fmax(sum / 2, 0.0);
}

double boost_tail(double t, double df, double delta, bool upper) {
  return guarded(41, [&] {
    if (delta == 0.0) {
      const boost::math::students_t_distribution<double, DoublePolicy> central(df);
      return upper ? boost::math::cdf(boost::math::complement(central, t)) : boost::math::cdf(central, t);
    }
    const boost::math::non_central_t_distribution<double, DoublePolicy> alternative(df, delta);
    return upper ? boost::math::cdf(boost::math::complement(alternative, t)) : boost::math::cdf(alternative, t);
  });
}

// Boost's tails, and where Boost reports that its series did not converge or
// gives 0 (the far tail at tiny levels with few degrees of freedom), the far
// tail's own series: P(T' < t) for t ≤ 0 is P(−T' > −t), −T' of noncentrality −δ.
double noncentral_t_tail(double t, double df, double delta, bool upper) {
  if (!usable(df)) throw RoutineFailure(50);
  const bool far_side = upper ? t >= 0 : t <= 0;
  const auto far = [&] {
    return guarded(41, [&] { return upper ? far_upper_tail(t, df, delta) : far_upper_tail(-t, df, -delta); });
  };
  double tail = 0;
  try {
    tail = boost_tail(t, df, delta, upper);
  } catch (const RoutineFailure&) {
    if (far_side) return far();
    throw;
  }
  // Boost's 0 (or a rounding below it) for a far tail that is still a double (1 df at 1e-300).
  return tail <= 0 && far_side ? far() : tail;
}

}  // namespace

double noncentral_t_upper(double t, double df, double delta) { return noncentral_t_tail(t, df, delta, true); }

double noncentral_t_lower(double t, double df, double delta) { return noncentral_t_tail(t, df, delta, false); }

double chi_square_upper_point(double level, double df) {
  if (!usable(df)) throw RoutineFailure(32);
  if (!(level > 0.0 && level < 1.0)) throw RoutineFailure(31);
  return guarded(31, [&] {
    const boost::math::chi_squared_distribution<double, DoublePolicy> central(df);
    return boost::math::quantile(boost::math::complement(central, level));
  });
}

namespace {

double noncentral_chi_square_tail(double x, double df, double lambda, bool upper) {
  if (!usable(df)) throw RoutineFailure(32);
  if (!(lambda >= 0.0) || !(x >= 0.0)) throw RoutineFailure(22);
  return guarded(41, [&] {
    if (lambda == 0.0) {
      const boost::math::chi_squared_distribution<double, DoublePolicy> central(df);
      return upper ? boost::math::cdf(boost::math::complement(central, x)) : boost::math::cdf(central, x);
    }
    const boost::math::non_central_chi_squared_distribution<double, DoublePolicy> alternative(df, lambda);
    return upper ? boost::math::cdf(boost::math::complement(alternative, x)) : boost::math::cdf(alternative, x);
  });
}

}  // namespace

double noncentral_chi_square_upper(double x, double df, double lambda) {
  return noncentral_chi_square_tail(x, df, lambda, true);
}

double noncentral_chi_square_lower(double x, double df, double lambda) {
  return noncentral_chi_square_tail(x, df, lambda, false);
}

double noncentral_chi_square_point(double level, double df, double lambda, bool upper) {
  if (!usable(df)) throw RoutineFailure(32);
  if (!(lambda >= 0.0)) throw RoutineFailure(22);
  if (!(level > 0.0 && level < 1.0)) throw RoutineFailure(31);
  return guarded(31, [&] {
    if (lambda == 0.0) {
      const boost::math::chi_squared_distribution<double, DoublePolicy> central(df);
      return upper ? boost::math::quantile(boost::math::complement(central, level))
                   : boost::math::quantile(central, level);
    }
    const boost::math::non_central_chi_squared_distribution<double, DoublePolicy> null(df, lambda);
    return upper ? boost::math::quantile(boost::math::complement(null, level)) : boost::math::quantile(null, level);
  });
}

}  // namespace quorvan

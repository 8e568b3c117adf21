#include "distributions/incomplete_beta.h"

#include <cmath>

#include "distributions/beta_series.h"
#include "distributions/log_gamma.h"
#include "distributions/routine_failure.h"

namespace quorvan {

namespace {

constexpr double SEARCH_ACCURACY = 1e-14;  // squared Newton step at which the search stops

double log_beta(double p, double q) {
  return quorvan::log_beta(p, q, log_gamma(q));
}

double cube(double v) {
  return v * v * v;
}

// The starting value of the inverse for the lower tail a of Beta(pp, qq):
// a normal deviate turned into a beta quantile by an approximation that
// depends on whether both shapes exceed 1. Not clamped yet.
double starting_value(double a, double pp, double qq, double beta) {
  // √(-ln(a·a)); the square underflows to 0 for a below about 1.5e-162, where
  // the same quantity is taken as √(-2·ln a).
  const double a_squared = a * a;
  double r = a_squared > 0.0 ? std::sqrt(-std::log(a_squared)) : std::sqrt(-2.0 * std::log(a));
  const double y = r - (2.30753 + 0.27061 * r) / (1.0 + (0.99229 + 0.04481 * r) * r);
  if (pp > 1.0 && qq > 1.0) {
    r = (y * y - 3.0) / 6.0;
    const double s = 1.0 / (2.0 * pp - 1.0);
    const double t = 1.0 / (2.0 * qq - 1.0);
    const double h = 2.0 / (s + t);
    const double w = y * std::sqrt(h + r) / h - (t - s) * (r + 0.8333333333333334 - 2.0 / (3.0 * h));  // 5/6
    return pp / (pp + qq * std::exp(2.0 * w));
  }
  r = 2.0 * qq;
  double t = 1.0 / (9.0 * qq);
  t = r * cube(1.0 - t + y * std::sqrt(t));
  if (t <= 0.0) {
    return 1.0 - std::exp((std::log((1.0 - a) * qq) + beta) / qq);
  }
  t = (4.0 * pp + r - 2.0) / t;
  if (t <= 1.0) {
    return std::exp((std::log(a * pp) + beta) / pp);
  }
  return 1.0 - 2.0 / (t + 1.0);
}

// Modified Newton–Raphson search for I_x(pp, qq) = a from x in (0, 1). A step
// is cut by thirds while its square is not below `prev` (the squared step at
// the last change of sign) or it would leave (0, 1).
double newton_search(double x, double a, double pp, double qq, double beta) {
  const double r = 1.0 - pp;
  const double t = 1.0 - qq;
  double yprev = 0.0;
  double sq = 1.0;
  double prev = 1.0;
  for (;;) {
    const double error = incomplete_beta(x, pp, qq) - a;
    double y = error * std::exp(beta + r * std::log(x) + t * std::log(1.0 - x));  // the Newton step
    // The density at x underflowed, so the step is not finite. Unless x is the
    // root, step across the whole interval towards it and let the step control
    // below cut that by thirds.
    if (!std::isfinite(y)) {
      if (error == 0.0) {
        return x;
      }
      y = error > 0.0 ? 1.0 : -1.0;
    }
    if (y * yprev <= 0.0) {
      prev = sq;
    }
    double g = 1.0;
    double tx = x;
    for (;;) {
      const double adj = g * y;
      sq = adj * adj;
      if (sq < prev) {
        tx = x - adj;
        if (tx >= 0.0 && tx <= 1.0) {
          if (prev <= SEARCH_ACCURACY || y * y <= SEARCH_ACCURACY) {
            return x;
          }
          if (tx != 0.0 && tx != 1.0) {
            break;
          }
        }
      }
      g = g / 3.0;
    }
    if (tx == x) {
      return x;
    }
    x = tx;
    yprev = y;
  }
}

}  // namespace

double incomplete_beta(double x, double p, double q) {
  if (const int failure = beta_ratio_failure(x, p, q)) {
    throw RoutineFailure(failure);
  }
  if (x == 0.0 || x == 1.0) {
    return x;
  }
  const BetaSeries series = start_beta_series(x, p, q);
  return finish_beta_series(series, sum_beta_series(series), std::log(series.xx), std::log(series.cx),
                            log_beta(p, q));
}

double inverse_incomplete_beta(double p, double q, double alpha) {
  if (!usable_beta_shapes(p, q)) {
    throw RoutineFailure(50);
  }
  if (!(alpha >= 0.0 && alpha <= 1.0)) {
    throw RoutineFailure(51);
  }
  if (alpha == 0.0 || alpha == 1.0) {
    return alpha;
  }

  const double beta = log_beta(p, q);
  // Work on the lower tail a ≤ 0.5; complement at the end.
  const bool complemented = alpha > 0.5;
  const double a = complemented ? 1.0 - alpha : alpha;
  const double pp = complemented ? q : p;
  const double qq = complemented ? p : q;

  double x = starting_value(a, pp, qq, beta);
  if (x < 0.0001) {
    x = 0.0001;
  }
  if (x > 0.9999) {
    x = 0.9999;
  }
  x = newton_search(x, a, pp, qq, beta);
  return complemented ? 1.0 - x : x;
}

double critical_correlation(double alpha, double n) {
  const double d = 1.0;  // numerator degrees of freedom
  const double y = inverse_incomplete_beta(n / 2.0, d / 2.0, alpha);
  // alpha = 0: the F point is infinite and the critical |r| is its limit 1.
  if (y == 0.0) {
    return 1.0;
  }
  const double f = (n / d) * ((1.0 - y) / y);
  return std::sqrt(f / (n + f));
}

}  // namespace quorvan

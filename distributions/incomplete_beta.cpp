#include "distributions/incomplete_beta.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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

// Modified Newton–Raphson search for I_x(pp, qq) = a from x in (0, 1), a step
// at a time: the caller computes the ratio I_x(pp, qq) at x and hands it to
// step(). A step is cut by thirds while its square is not below `prev` (the
// squared step at the last change of sign) or it would leave (0, 1).
class NewtonSearch {
 public:
  NewtonSearch(double x, double a, double pp, double qq, double beta)
      : x_(x), a_(a), beta_(beta), r_(1.0 - pp), t_(1.0 - qq) {}

  double x() const { return x_; }

  // Takes I_x(pp, qq) at x(), with log_x = ln x and log_one_minus_x =
  // ln(1 - x); true when the search has ended, at x().
  bool step(double ratio, double log_x, double log_one_minus_x) {
    const double error = ratio - a_;
    const double inverse_density = std::exp(beta_ + r_ * log_x + t_ * log_one_minus_x);
    double y = error * inverse_density;  // the Newton step
    last_step_ = std::isfinite(y) ? y : HUGE_VAL;
    last_density_ = 1.0 / inverse_density;
    // The density at x underflowed, so the step is not finite. Unless x is the
    // root, step across the whole interval towards it and let the step control
    // below cut that by thirds.
    if (!std::isfinite(y)) {
      if (error == 0.0) {
        last_step_ = 0.0;
        return true;
      }
      y = error > 0.0 ? 1.0 : -1.0;
    }
    if (y * yprev_ <= 0.0) {
      prev_ = sq_;
    }
    double g = 1.0;
    double tx = x_;
    for (;;) {
      const double adj = g * y;
      sq_ = adj * adj;
      if (sq_ < prev_) {
        tx = x_ - adj;
        if (tx >= 0.0 && tx <= 1.0) {
          if (prev_ <= SEARCH_ACCURACY || y * y <= SEARCH_ACCURACY) {
            return true;
          }
          if (tx != 0.0 && tx != 1.0) {
            break;
          }
        }
      }
      g = g / 3.0;
    }
    if (tx == x_) {
      return true;
    }
    x_ = tx;
    yprev_ = y;
    return false;
  }

 private:
  double x_;
  double a_;
  double beta_;
  double r_;
  double t_;
  double yprev_ = 0.0;
  double sq_ = 1.0;
  double prev_ = 1.0;
  double last_step_ = HUGE_VAL;
  double last_density_ = 0.0;

 public:
  // The beta density at the last ratio taken.
  double last_density() const { return last_density_; }

  // The full Newton step at the last ratio taken (HUGE_VAL where the density
  // underflowed): once the search has ended, x() lies about this far from the
  // root of the computed ratio, since the search leaves without taking it.
  double last_step() const { return last_step_; }
};

// The inverse of I_x(p, q) = alpha for usable shapes and 0 < alpha < 1, worked
// on the lower tail a = min(alpha, 1 - alpha) of Beta(pp, qq).
class InverseSearch {
 public:
  InverseSearch(double p, double q, double alpha)
      : complemented_(alpha > 0.5),
        pp_(complemented_ ? q : p),
        qq_(complemented_ ? p : q),
        beta_(log_beta(p, q)),
        search_(clamped_start(complemented_ ? 1.0 - alpha : alpha, pp_, qq_, beta_),
                complemented_ ? 1.0 - alpha : alpha, pp_, qq_, beta_) {}

  // The series of the ratio that the next step needs. ln B(pp, qq) is the
  // ln B(p, q) of the search: the sums and logarithms of Γ commute exactly.
  BetaSeries series() const { return start_beta_series(search_.x(), pp_, qq_); }

  // Takes the sum of series(); true when the search has ended. The ratio and
  // the Newton step need the same two logarithms: x and 1 - x are the
  // series' xx and cx (cx and xx when it is complemented), the very doubles.
  bool step(const BetaSeries& series, double sum) {
    const double log_xx = std::log(series.xx);
    const double log_cx = std::log(series.cx);
    const double ratio = finish_beta_series(series, sum, log_xx, log_cx, beta_);
    return series.complemented ? search_.step(ratio, log_cx, log_xx) : search_.step(ratio, log_xx, log_cx);
  }

  double root() const { return complemented_ ? 1.0 - search_.x() : search_.x(); }
  double last_step() const { return std::abs(search_.last_step()); }
  double last_density() const { return search_.last_density(); }

 private:
  static double clamped_start(double a, double pp, double qq, double beta) {
    return std::clamp(starting_value(a, pp, qq, beta), 0.0001, 0.9999);
  }

  bool complemented_;
  double pp_;
  double qq_;
  double beta_;
  NewtonSearch search_;
};

// The return code of the inverse at these arguments: 50 for unusable shapes
// (tested first), 51 for alpha outside [0, 1] or NaN, 0 otherwise.
int inverse_failure(double p, double q, double alpha) {
  if (!usable_beta_shapes(p, q)) {
    return 50;
  }
  return alpha >= 0.0 && alpha <= 1.0 ? 0 : 51;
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
  return inverse_incomplete_beta_root(p, q, alpha).x;
}

BetaQuantile inverse_incomplete_beta_root(double p, double q, double alpha) {
  if (const int failure = inverse_failure(p, q, alpha)) {
    throw RoutineFailure(failure);
  }
  if (alpha == 0.0 || alpha == 1.0) {
    return {alpha, 0, 0.0, 0.0};
  }
  InverseSearch search(p, q, alpha);
  for (;;) {
    const BetaSeries series = search.series();
    if (search.step(series, sum_beta_series(series))) {
      return {search.root(), 0, search.last_step(), search.last_density()};
    }
  }
}

void inverse_incomplete_beta(std::span<const double> p, std::span<const double> q, double alpha,
                             std::span<BetaQuantile> out) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int failure = inverse_failure(p[i], q[i], alpha);
    out[i] = failure == 0 ? inverse_incomplete_beta_root(p[i], q[i], alpha) : BetaQuantile{alpha, failure, 0.0, 0.0};
  }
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

// The noncentral F and chi-square distributions and the central beta ratio
// they rest on, written as plainly as possible: one incomplete beta or gamma
// series at a time, every Poisson term in its order, every logarithm taken
// where the formula has it, the noncentrality bracket moved up one grid step
// at a time. It is the yardstick for the fast routines of distributions/,
// which must return exactly the same doubles, and for their benchmark. Kept
// apart from the fast code on purpose: it shares nothing with it but the
// formulas and the failure type.
//
// Domain failures throw RoutineFailure with the same codes as the fast routines.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "distributions/routine_failure.h"

namespace quorvan::plain {

// ln Γ(x) for x > 0 (ACM Algorithm 291); 0 for x ≤ 0.
inline double log_gamma(double x) {
  if (x <= 0.0) return 0.0;
  if (x <= 0x1p-54) return -std::log(x);
  if (x == std::numeric_limits<double>::infinity()) return x;
  double y = x;
  double f = 0.0;
  if (y < 7.0) {
    f = 1.0;
    double z = y - 1.0;
    for (;;) {
      z = z + 1.0;
      if (z >= 7.0) break;
      y = z;
      f = f * z;
    }
    y = y + 1.0;
    f = -std::log(f);
  }
  const double w = 1.0 / (y * y);
  const double s = (((-0.000595238095238 * w + 0.000793650793651) * w - 0.002777777777778) * w +
                    0.083333333333333) /
                   y;
  return s + (y - 0.5) * std::log(y) + f - y + 0.918938533204673;
}

inline double log_beta(double p, double q) { return log_gamma(p) + log_gamma(q) - log_gamma(p + q); }

// I_x(p, q) by Algorithm AS 63.
inline double incomplete_beta(double x, double p, double q) {
  if (!(p > 0.0 && q > 0.0 && std::isfinite(p + q))) throw RoutineFailure(40);
  if (!(x >= 0.0 && x <= 1.0)) throw RoutineFailure(41);
  if (x == 0.0 || x == 1.0) return x;
  double psq = p + q;
  double cx = 1.0 - x;
  const bool complemented = x * psq > p;
  double xx, pp, qq;
  if (complemented) {
    xx = cx;
    cx = x;
    pp = q;
    qq = p;
  } else {
    xx = x;
    pp = p;
    qq = q;
  }
  double term = 1.0;
  double ai = 1.0;
  double sum = 1.0;
  const double whole = cx * psq + qq;
  std::int64_t ns = whole < 9.2e18 ? static_cast<std::int64_t>(whole) : std::numeric_limits<std::int64_t>::max();
  double rx = xx / cx;
  double temp = qq - ai;
  if (ns == 0) rx = xx;
  for (;;) {
    term = term * temp * rx / (pp + ai);
    sum = sum + term;
    temp = std::fabs(term);
    if (temp <= 1e-8 && temp <= 1e-8 * sum) break;
    ai = ai + 1.0;
    ns = ns - 1;
    if (ns >= 0) {
      temp = qq - ai;
      if (ns == 0) rx = xx;
    } else {
      temp = psq;
      psq = psq + 1.0;
    }
  }
  const double ratio = sum * std::exp(pp * std::log(xx) + (qq - 1.0) * std::log(cx) - log_beta(p, q)) / pp;
  return complemented ? 1.0 - ratio : ratio;
}

// The x with I_x(p, q) = alpha, by Algorithm AS 109.
inline double inverse_incomplete_beta(double p, double q, double alpha) {
  if (!(p > 0.0 && q > 0.0 && std::isfinite(p + q))) throw RoutineFailure(50);
  if (!(alpha >= 0.0 && alpha <= 1.0)) throw RoutineFailure(51);
  if (alpha == 0.0 || alpha == 1.0) return alpha;
  const double beta = log_beta(p, q);
  const bool complemented = alpha > 0.5;
  const double a = complemented ? 1.0 - alpha : alpha;
  const double pp = complemented ? q : p;
  const double qq = complemented ? p : q;

  // The starting value.
  const double a_squared = a * a;
  double r = a_squared > 0.0 ? std::sqrt(-std::log(a_squared)) : std::sqrt(-2.0 * std::log(a));
  const double y0 = r - (2.30753 + 0.27061 * r) / (1.0 + (0.99229 + 0.04481 * r) * r);
  double x;
  if (pp > 1.0 && qq > 1.0) {
    r = (y0 * y0 - 3.0) / 6.0;
    const double s = 1.0 / (2.0 * pp - 1.0);
    const double t = 1.0 / (2.0 * qq - 1.0);
    const double h = 2.0 / (s + t);
    const double w = y0 * std::sqrt(h + r) / h - (t - s) * (r + 0.8333333333333334 - 2.0 / (3.0 * h));
    x = pp / (pp + qq * std::exp(2.0 * w));
  } else {
    r = 2.0 * qq;
    double t = 1.0 / (9.0 * qq);
    const double c = 1.0 - t + y0 * std::sqrt(t);
    t = r * (c * c * c);
    if (t <= 0.0) {
      x = 1.0 - std::exp((std::log((1.0 - a) * qq) + beta) / qq);
    } else {
      t = (4.0 * pp + r - 2.0) / t;
      x = t <= 1.0 ? std::exp((std::log(a * pp) + beta) / pp) : 1.0 - 2.0 / (t + 1.0);
    }
  }
  if (x < 0.0001) x = 0.0001;
  if (x > 0.9999) x = 0.9999;

  // Newton steps, cut by thirds.
  const double r1 = 1.0 - pp;
  const double t1 = 1.0 - qq;
  double yprev = 0.0;
  double sq = 1.0;
  double prev = 1.0;
  for (;;) {
    const double error = incomplete_beta(x, pp, qq) - a;
    double y = error * std::exp(beta + r1 * std::log(x) + t1 * std::log(1.0 - x));
    if (!std::isfinite(y)) {
      if (error == 0.0) return complemented ? 1.0 - x : x;
      y = error > 0.0 ? 1.0 : -1.0;
    }
    if (y * yprev <= 0.0) prev = sq;
    double g = 1.0;
    double tx = x;
    bool found = false;
    for (;;) {
      const double adj = g * y;
      sq = adj * adj;
      if (sq < prev) {
        tx = x - adj;
        if (tx >= 0.0 && tx <= 1.0) {
          if (prev <= 1e-14 || y * y <= 1e-14) {
            found = true;
            break;
          }
          if (tx != 0.0 && tx != 1.0) break;
        }
      }
      g = g / 3.0;
    }
    if (found || tx == x) return complemented ? 1.0 - x : x;
    x = tx;
    yprev = y;
  }
}

// Σ w(k)·P(k) over the Poisson weights w of mean h, k from the mode down, then
// from the mode up; a pass ends at a log-weight below -80 (term unused) or a
// term below 1e-10 (term used). `sign` is +1 to add the terms, -1 to subtract.
template <typename Probability>
double poisson_mixture(double h, double start, double sign, Probability probability) {
  std::int32_t m = static_cast<std::int32_t>(h + 0.499999);
  if (m < 1) m = 1;
  const double log_h = std::log(h);
  double result = start;
  const auto take = [&](double k) {
    const double log_weight = k * log_h - log_gamma(k + 1.0) - h;
    if (log_weight < -80.0) return false;
    const double t = std::exp(log_weight) * probability(k);
    result = sign > 0.0 ? result + t : result - t;
    return !(t < 1e-10);
  };
  for (std::int32_t k = m - 1; k >= 0; --k) {
    if (!take(k)) break;
  }
  for (double k = m;; k = k + 1.0) {
    if (!take(k)) break;
  }
  return result;
}

// P(F' > f) for the noncentral F with df1, df2 and noncentrality lambda.
inline double noncentral_f_tail(double f, double df1, double df2, double lambda) {
  if (!(lambda >= 0.0)) return std::numeric_limits<double>::quiet_NaN();
  const double numerator = df1 * f;
  const double y = std::isinf(numerator) ? 1.0 : numerator / (numerator + df2);
  if (lambda == 0.0) return 1.0 - incomplete_beta(y, df1 / 2.0, df2 / 2.0);
  const double h = lambda / 2.0;
  if (!(h + 0.499999 < 2147483648.0)) return y < 1.0 ? 1.0 : 0.0;
  return poisson_mixture(h, 1.0, -1.0, [&](double k) { return incomplete_beta(y, df1 / 2.0 + k, df2 / 2.0); });
}

// P(p, x) by Algorithm AS 32.
inline double incomplete_gamma(double x, double p) {
  if (!(p > 0.0 && std::isfinite(p))) throw RoutineFailure(21);
  if (!(x >= 0.0)) throw RoutineFailure(22);
  if (x == 0.0) return 0.0;
  if (x == std::numeric_limits<double>::infinity()) return 1.0;
  const double factor = std::exp(p * std::log(x) - x - log_gamma(p));
  if (!(x > 1.0 && x >= p)) {
    double sum = 1.0;
    double term = 1.0;
    double rn = p;
    do {
      rn = rn + 1.0;
      term = term * x / rn;
      sum = sum + term;
    } while (term > 1e-8);
    return sum * factor / p;
  }
  double a = 1.0 - p;
  double b = x + a + 1.0;
  double term = 0.0;
  double pn1 = 1.0;
  double pn2 = x;
  double pn3 = x + 1.0;
  double pn4 = x * b;
  double gin = pn3 / pn4;
  for (;;) {
    a = a + 1.0;
    b = b + 2.0;
    term = term + 1.0;
    const double an = a * term;
    const double pn5 = b * pn3 - an * pn1;
    const double pn6 = b * pn4 - an * pn2;
    if (pn6 != 0.0) {
      const double rn = pn5 / pn6;
      if (!std::isfinite(rn)) return 1.0 - factor * gin;
      const double dif = std::fabs(gin - rn);
      if (dif <= 1e-8 && dif <= 1e-8 * rn) return 1.0 - factor * gin;
      gin = rn;
    }
    pn1 = pn3;
    pn2 = pn4;
    pn3 = pn5;
    pn4 = pn6;
    if (std::fabs(pn5) >= 1e30) {
      pn1 = pn1 / 1e30;
      pn2 = pn2 / 1e30;
      pn3 = pn3 / 1e30;
      pn4 = pn4 / 1e30;
    }
  }
}

// P(X ≤ x) for the noncentral chi-square with df and noncentrality lambda.
inline double noncentral_chi_square(double x, double df, double lambda) {
  if (!(lambda >= 0.0)) return std::numeric_limits<double>::quiet_NaN();
  if (lambda == 0.0) return incomplete_gamma(x / 2.0, df / 2.0);
  const double h = lambda / 2.0;
  if (!(h + 0.499999 < 2147483648.0)) return x == std::numeric_limits<double>::infinity() ? 1.0 : 0.0;
  return poisson_mixture(h, 0.0, 1.0, [&](double k) { return incomplete_gamma(x / 2.0, df / 2.0 + k); });
}

// The lambda with noncentral_chi_square(x, df, lambda) = p: the bracket moved
// up from [0, 80] one step of 80 at a time, then bisection.
inline double chi_square_noncentrality(double x, double df, double p) {
  if (!(df > 0.0 && std::isfinite(df))) throw RoutineFailure(71);
  if (!(x >= 0.0 && std::isfinite(x))) throw RoutineFailure(72);
  if (!(p > 0.0)) throw RoutineFailure(73);
  double lo = 0.0;
  double hi = 80.0;
  for (;;) {
    const double c = noncentral_chi_square(x, df, hi);
    if (p > c) break;
    if (p < c) lo = hi;
    hi = hi + 80.0;
  }
  double lambda = hi;
  for (int step = 0; step < 30; ++step) {
    lambda = (lo + hi) * 0.5;
    const double c = noncentral_chi_square(x, df, lambda);
    if ((hi - lo) / hi < 1e-6) break;
    if (p < c) {
      lo = lambda;
    } else {
      hi = lambda;
    }
  }
  return lambda;
}

}  // namespace quorvan::plain

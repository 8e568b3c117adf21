#include "distributions/incomplete_gamma.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "distributions/routine_failure.h"
#include "distributions/log_gamma.h"
#include "distributions/normal.h"

namespace quorvan {

namespace {

constexpr double ACCURACY = 1e-8;  // stopping size of a series term or a fraction change
constexpr double OVERFLOW_BOUND = 1e30;  // the fraction's convergents are rescaled beyond it

// P(p, x) by the power series, for x ≤ 1 or x < p.
double gamma_series(double x, double p, double factor) {
  double sum = 1.0;
  double term = 1.0;
  double rn = p;
  do {
    rn = rn + 1.0;
    term = term * x / rn;
    sum = sum + term;
  } while (term > ACCURACY);
  return sum * factor / p;
}

// P(p, x) as 1 minus the continued fraction for the upper tail, for x > 1 and x ≥ p.
double gamma_continued_fraction(double x, double p, double factor) {
  double a = 1.0 - p;
  double b = x + a + 1.0;
  double term = 0.0;
  double pn1 = 1.0;
  double pn2 = x;
  double pn3 = x + 1.0;
  double pn4 = x * b;
  double gin = pn3 / pn4;  // the current estimate of the fraction
  for (;;) {
    a = a + 1.0;
    b = b + 2.0;
    term = term + 1.0;
    const double an = a * term;
    const double pn5 = b * pn3 - an * pn1;
    const double pn6 = b * pn4 - an * pn2;
    if (pn6 != 0.0) {
      const double rn = pn5 / pn6;
      // The convergents overflowed (x beyond about 1e139): keep the last estimate.
      if (!std::isfinite(rn)) {
        return 1.0 - factor * gin;
      }
      const double dif = std::fabs(gin - rn);
      if (dif <= ACCURACY && dif <= ACCURACY * rn) {
        return 1.0 - factor * gin;
      }
      gin = rn;
    }
    pn1 = pn3;
    pn2 = pn4;
    pn3 = pn5;
    pn4 = pn6;
    if (std::fabs(pn5) >= OVERFLOW_BOUND) {
      pn1 = pn1 / OVERFLOW_BOUND;
      pn2 = pn2 / OVERFLOW_BOUND;
      pn3 = pn3 / OVERFLOW_BOUND;
      pn4 = pn4 / OVERFLOW_BOUND;
    }
  }
}

double cube(double v) {
  return v * v * v;
}

}  // namespace

double incomplete_gamma(double x, double p) {
  if (!(p > 0.0 && std::isfinite(p))) {
    throw RoutineFailure(21);
  }
  if (!(x >= 0.0)) {
    throw RoutineFailure(22);
  }
  if (x == 0.0) {
    return 0.0;
  }
  // The limit at +∞; the fraction would start from ∞/∞.
  if (x == std::numeric_limits<double>::infinity()) {
    return 1.0;
  }
  const double g = log_gamma(p);
  const double factor = std::exp(p * std::log(x) - x - g);
  if (x > 1.0 && x >= p) {
    return gamma_continued_fraction(x, p, factor);
  }
  return gamma_series(x, p, factor);
}

double chi_square_quantile(double p, double v) {
  constexpr double E = 5e-7;            // final relative accuracy
  constexpr double LN2 = 0.6931471805;  // ln 2 as the algorithm has it, truncated
  if (!(p >= 0.000002 && p <= 0.999998)) {
    throw RoutineFailure(31);
  }
  if (!(v > 0.0 && std::isfinite(v))) {
    throw RoutineFailure(32);
  }

  const double g = log_gamma(v / 2.0);
  const double xx = 0.5 * v;
  const double c = xx - 1.0;
  double ch;
  if (v < -1.24 * std::log(p)) {
    // Small chi-square: the leading term of the series of P(xx, ch/2).
    ch = std::pow(p * xx * std::exp(g + xx * LN2), 1.0 / xx);
    if (ch - E < 0.0) {
      return ch;
    }
  } else if (v <= 0.32) {
    // Small degrees of freedom: Newton iteration from 0.4 in single precision.
    ch = 0.4000000059604645;
    const double a = std::log(1.0 - p);
    double q;
    do {
      q = ch;
      const double p1 = 1.0 + ch * (4.67 + ch);
      const double p2 = ch * (6.73 + ch * (6.66 + ch));
      const double t = -0.5 + (4.67 + 2.0 * ch) / p1 - (6.73 + ch * (13.32 + 3.0 * ch)) / p2;
      ch = ch - (1.0 - std::exp(a + g + 0.5 * ch + c * LN2) * p2 / p1) / t;
    } while (std::fabs(q / ch - 1.0) > 0.01);
  } else {
    // Wilson–Hilferty, or for a large value a log-scale correction of it.
    const double x = normal_quantile(p);
    const double p1 = 0.2222222222222222 / v;  // 2/9
    ch = v * cube(x * std::sqrt(p1) + 1.0 - p1);
    if (ch > 2.2 * v + 6.0) {
      ch = -2.0 * (std::log(1.0 - p) - c * std::log(0.5 * ch) + g);
    }
  }

  // Taylor series steps: t is the Newton step, the series corrects it to seventh order.
  double q;
  do {
    q = ch;
    const double p1 = 0.5 * ch;
    const double p2 = p - incomplete_gamma(p1, xx);
    const double t = p2 * std::exp(xx * LN2 + g + p1 - c * std::log(ch));
    const double b = t / ch;
    const double a = 0.5 * t - b * c;
    const double s1 = (210.0 + a * (140.0 + a * (105.0 + a * (84.0 + a * (70.0 + 60.0 * a))))) / 420.0;
    const double s2 = (420.0 + a * (735.0 + a * (966.0 + a * (1141.0 + 1278.0 * a)))) / 2520.0;
    const double s3 = (210.0 + a * (462.0 + a * (707.0 + 932.0 * a))) / 2520.0;
    const double s4 = (252.0 + a * (672.0 + 1182.0 * a) + c * (294.0 + a * (889.0 + 1740.0 * a))) / 5040.0;
    const double s5 = (84.0 + 264.0 * a + c * (175.0 + 606.0 * a)) / 2520.0;
    const double s6 = (120.0 + c * (346.0 + 127.0 * c)) / 5040.0;
    ch = ch + t * (1.0 + 0.5 * t * s1 - b * c * (s1 - b * (s2 - b * (s3 - b * (s4 - b * (s5 - b * s6))))));
  } while (std::fabs(q / ch - 1.0) > E);
  return ch;
}

}  // namespace quorvan

// The distribution of the sample correlation coefficient, written as plainly
// as possible: one abscissa at a time, the recurrence coefficients divided out
// at every step, no batching and no threads. It is the yardstick for the fast
// routines of distributions/correlation.h, which must return exactly the same
// doubles, and for their benchmark. Kept apart from the fast code on purpose:
// it shares nothing with it but the formulas.
//
// Valid arguments only (n >= 3, |r| <= 1, |rho| < 1, a < b): these routines
// have no guards against NaN arguments.
#pragma once

#include <cmath>
#include <cstdint>

namespace quorvan::plain {

inline constexpr double PLAIN_PI = 3.141592653589793;

// Density of R at r for n >= 5 pairs: closed forms for 3 and 4 pairs, then
// the three-term recurrence in the number of pairs.
inline double correlation_density(std::int32_t n, double r, double rho) {
  if (r == -1.0 || r == 1.0) return 0.0;
  const double u = rho * rho;
  const double v = r * r;
  const double s = rho * r;
  const double t = u * v;
  const double c1 = s * std::sqrt((1.0 - u) * (1.0 - v)) / (1.0 - t);
  const double c2 = (1.0 - u) * (1.0 - v) / (1.0 - t);
  const double f3 = (s * std::acos(-s) / std::pow(1.0 - t, 1.5) + 1.0 / (1.0 - t)) * (1.0 - u) /
                    (PLAIN_PI * std::sqrt(1.0 - v));
  const double f4 = ((1.0 + 2.0 * t) * std::acos(-s) / std::pow(1.0 - t, 2.5) +
                     3.0 * s / ((1.0 - t) * (1.0 - t))) *
                    std::pow(1.0 - u, 1.5) / PLAIN_PI;
  double before_last = f3;
  double last = f4;
  for (std::int64_t j = 5; j <= n; ++j) {
    const double next = (2.0 * static_cast<double>(j) - 5.0) / (static_cast<double>(j) - 3.0) *
                            c1 * last +
                        (static_cast<double>(j) - 3.0) / (static_cast<double>(j) - 4.0) * c2 *
                            before_last;
    before_last = last;
    last = next;
  }
  return n == 3 ? f3 : last;
}

// Simpson's rule on [a, b], the number of panels doubled until two successive
// values agree to 1e-6 absolutely and 1e-4 relatively.
inline double correlation_integral(double a, double b, std::int32_t n, double rho) {
  const double w = b - a;
  double h = w;
  double sum = correlation_density(n, a, rho) + correlation_density(n, b, rho);
  if (sum < 1e-6) return 0.0;
  double previous = h / 3.0 * sum;
  for (std::int64_t k = 0;; ++k) {
    const std::int64_t m = std::int64_t{1} << k;
    h = h / 2.0;
    double midpoints = 0.0;
    for (std::int64_t j = 1; j <= m; ++j) {
      const double x = a + static_cast<double>(2 * j - 1) / static_cast<double>(2 * m) * w;
      midpoints = midpoints + correlation_density(n, x, rho);
    }
    sum = sum + 4.0 * midpoints;
    const double estimate = h / 3.0 * sum;
    const double change = std::fabs(estimate - previous);
    if (change <= 1e-6 && change / estimate <= 1e-4) return estimate;
    previous = estimate;
    sum = sum - 2.0 * midpoints;
  }
}

// P(R <= r), with the fault code 0 (valid), 1 (n <= 2), 2 (|r| > 1) or 3 (|rho| >= 1).
inline double correlation_cdf(std::int32_t n, double r, double rho, std::int32_t& fault) {
  fault = 0;
  if (n <= 2) fault = 1;
  if (std::fabs(r) > 1.0) fault = 2;
  if (std::fabs(rho) >= 1.0) fault = 3;
  if (fault != 0) return 0.0;
  const double result = (r + 1.0) / 2.0;
  if (std::fabs(r) == 1.0) return result;
  const double rho2 = rho * rho;
  const double r2 = r * r;
  if (n == 3) {
    return (std::acos(-r) - rho * std::sqrt((1.0 - r2) / (1.0 - rho2 * r2)) * std::acos(-rho * r)) /
           PLAIN_PI;
  }
  if (n == 4) {
    double four = (r * std::pow((1.0 - rho2) / (1.0 - rho2 * r2), 1.5) * std::acos(-rho * r) +
                   std::acos(rho)) /
                  PLAIN_PI;
    if (rho != 0.0) {
      four = four + (std::pow(1.0 - rho2, 1.5) / (1.0 - rho2 * r2) - std::sqrt(1.0 - rho2)) /
                        (rho * PLAIN_PI);
    }
    return four;
  }
  if (r <= rho) {
    if (correlation_density(n, r, rho) <= 1e-10) return 0.0;
    double lo = -1.0;
    double hi = r;
    for (int halving = 0; halving < 4; ++halving) {
      const double mid = (lo + hi) / 2.0;
      if (correlation_density(n, mid, rho) > 1e-10) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
    return correlation_integral(lo, r, n, rho);
  }
  if (correlation_density(n, r, rho) <= 1e-10) return 1.0;
  double lo = r;
  double hi = 1.0;
  for (int halving = 0; halving < 4; ++halving) {
    const double mid = (lo + hi) / 2.0;
    if (correlation_density(n, mid, rho) > 1e-10) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return 1.0 - correlation_integral(r, hi, n, rho);
}

}  // namespace quorvan::plain

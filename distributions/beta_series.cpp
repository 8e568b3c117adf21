#include "distributions/beta_series.h"

#include <cmath>
#include <limits>

#include "distributions/log_gamma.h"

namespace quorvan {
namespace {

constexpr double SERIES_TOLERANCE = 1e-8;  // absolute and relative size of the last term

// The integer part of a positive value. It is held in 64 bits and saturates,
// so that shapes beyond the 32-bit range cannot overflow it; a count that large
// is never run down, since the series converges long before.
std::int64_t whole_part(double value) {
  constexpr double LIMIT = 9.2e18;  // just below 2^63
  return value < LIMIT ? static_cast<std::int64_t>(value) : std::numeric_limits<std::int64_t>::max();
}

}  // namespace

bool usable_beta_shapes(double p, double q) {
  return p > 0.0 && q > 0.0 && std::isfinite(p + q);
}

int beta_ratio_failure(double x, double p, double q) {
  if (!usable_beta_shapes(p, q)) {
    return 40;
  }
  return x >= 0.0 && x <= 1.0 ? 0 : 41;
}

double log_beta(double p, double q, double log_gamma_q) {
  return log_gamma(p) + log_gamma_q - log_gamma(p + q);
}

BetaSeries start_beta_series(double x, double p, double q) {
  BetaSeries s;
  s.psq = p + q;
  s.complemented = x * s.psq > p;
  const double one_minus_x = 1.0 - x;
  s.xx = s.complemented ? one_minus_x : x;
  s.cx = s.complemented ? x : one_minus_x;
  s.pp = s.complemented ? q : p;
  s.qq = s.complemented ? p : q;
  s.ns = whole_part(s.cx * s.psq + s.qq);
  s.rx = s.ns == 0 ? s.xx : s.xx / s.cx;
  return s;
}

double sum_beta_series(const BetaSeries& series) {
  double term = 1.0;
  double sum = 1.0;
  double ai = 1.0;  // the index of the term
  double temp = series.qq - ai;
  double rx = series.rx;
  double psq = series.psq;
  std::int64_t ns = series.ns;
  for (;;) {
    term = term * temp * rx / (series.pp + ai);
    sum = sum + term;
    const double size = std::fabs(term);
    if (size <= SERIES_TOLERANCE && size <= SERIES_TOLERANCE * sum) return sum;
    ai = ai + 1.0;
    ns = ns - 1;
    if (ns >= 0) {
      // The first factors still hold; the factor turns to xx at 0.
      temp = series.qq - ai;
      if (ns == 0) rx = series.xx;
    } else {
      temp = psq;
      psq = psq + 1.0;
    }
  }
}

double finish_beta_series(const BetaSeries& series, double sum, double log_xx, double log_cx,
                          double log_beta) {
  const double ratio =
      sum * std::exp(series.pp * log_xx + (series.qq - 1.0) * log_cx - log_beta) / series.pp;
  return series.complemented ? 1.0 - ratio : ratio;
}

}  // namespace quorvan

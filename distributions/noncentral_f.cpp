#include "distributions/noncentral_f.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

#include "distributions/beta_series.h"
#include "distributions/incomplete_beta.h"
#include "distributions/log_gamma.h"
#include "distributions/poisson_mixture.h"

namespace quorvan {
namespace {

// The beta ratios I_y(a + k, b) of the Poisson terms, a batch of k at a time:
// each is incomplete_beta(y, a + k, b) to the last bit, with ln Γ(b), ln y and
// ln(1 - y) taken once for every term, and the series of a batch run side by
// side. A term whose arguments incomplete_beta refuses gets its return code.
class TermRatios {
 public:
  TermRatios(double y, double a, double b, VectorUnits units)
      : y_(y),
        a_(a),
        b_(b),
        units_(units),
        log_gamma_b_(log_gamma(b)),
        log_y_(std::log(y)),
        log_one_minus_y_(std::log(1.0 - y)) {}

  void operator()(std::span<const double> k, std::span<MixtureProbability> out) const {
    BetaSeries series[MOST_MIXTURE_BATCH];
    std::size_t term_of[MOST_MIXTURE_BATCH];  // the term each series belongs to
    std::size_t count = 0;
    for (std::size_t j = 0; j < k.size(); ++j) {
      const double p = a_ + k[j];
      const int failure = beta_ratio_failure(y_, p, b_);
      out[j] = {y_, failure};  // I_0 = 0 and I_1 = 1: no series
      if (failure == 0 && y_ != 0.0 && y_ != 1.0) {
        series[count] = start_beta_series(y_, p, b_);
        term_of[count++] = j;
      }
    }
    double sums[MOST_MIXTURE_BATCH];
    sum_beta_series(std::span<const BetaSeries>(series, count), std::span<double>(sums, count), units_);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t j = term_of[i];
      // The series ran on x = y, or on x = 1 - y with cx = y when complemented.
      const double log_xx = series[i].complemented ? log_one_minus_y_ : log_y_;
      const double log_cx = series[i].complemented ? log_y_ : log_one_minus_y_;
      out[j].value = finish_beta_series(series[i], sums[i], log_xx, log_cx, log_beta(a_ + k[j], b_, log_gamma_b_));
    }
  }

 private:
  double y_;
  double a_;
  double b_;
  VectorUnits units_;
  double log_gamma_b_;
  double log_y_;
  double log_one_minus_y_;
};

}  // namespace

double noncentral_f_tail(double f, double df1, double df2, double lambda) {
  return noncentral_f_tail(f, df1, df2, lambda, VectorUnits::widest);
}

double noncentral_f_tail(double f, double df1, double df2, double lambda, VectorUnits units) {
  // A negative or NaN noncentrality is none: no distribution to speak of.
  if (!(lambda >= 0.0)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const double numerator = df1 * f;
  const double y = std::isinf(numerator) ? 1.0 : numerator / (numerator + df2);
  // The central distribution: only w(0) = 1 remains (the sum would form 0·ln 0).
  if (lambda == 0.0) {
    return 1.0 - incomplete_beta(y, df1 / 2.0, df2 / 2.0);
  }
  const double h = lambda / 2.0;
  // The mode is beyond the 32-bit term index: the limit for lambda → ∞.
  if (!poisson_start_fits(h)) {
    return y < 1.0 ? 1.0 : 0.0;
  }
  return sum_poisson_mixture(h, 1.0, MOST_MIXTURE_BATCH, TermRatios(y, df1 / 2.0, df2 / 2.0, units),
                             [](double result, double t) { return result - t; });
}

}  // namespace quorvan

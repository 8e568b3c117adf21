#include "distributions/noncentral_f.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

#include "distributions/beta_series.h"
#include "distributions/incomplete_beta.h"
#include "distributions/log_gamma.h"
#include "distributions/poisson_mixture.h"
#include "distributions/routine_failure.h"

namespace quorvan {
namespace {

// The beta ratios I_y(a + k, b) of the Poisson terms, a batch of k at a time:
// each is incomplete_beta(y, a + k, b) to the last bit, with ln Γ(b), ln y and
// ln(1 - y) taken once for every term. A term whose arguments
// incomplete_beta refuses gets its return code.
class TermRatios {
 public:
  TermRatios(double y, double a, double b)
      : y_(y),
        a_(a),
        b_(b),
        log_gamma_b_(log_gamma(b)),
        log_y_(std::log(y)),
        log_one_minus_y_(std::log(1.0 - y)) {}

  // Sets `out` to the ratio of term k where it needs no series (I_0 = 0,
  // I_1 = 1) or to its failure, and returns false; or returns true, with
  // `series` the series whose sum finish() takes.
  bool needs_series(double k, MixtureProbability& out, BetaSeries& series) const {
    const double p = a_ + k;
    const int failure = beta_ratio_failure(y_, p, b_);
    out = {y_, failure};
    if (failure != 0 || y_ == 0.0 || y_ == 1.0) return false;
    series = start_beta_series(y_, p, b_);
    return true;
  }

  // The ratio of term k from the sum of its series.
  double finish(double k, const BetaSeries& series, double sum) const {
    // The series ran on x = y, or on x = 1 - y with cx = y when complemented.
    const double log_xx = series.complemented ? log_one_minus_y_ : log_y_;
    const double log_cx = series.complemented ? log_y_ : log_one_minus_y_;
    return finish_beta_series(series, sum, log_xx, log_cx, log_beta(a_ + k, b_, log_gamma_b_));
  }

  void operator()(std::span<const double> k, std::span<MixtureProbability> out) const {
    for (std::size_t j = 0; j < k.size(); ++j) {
      BetaSeries series;
      if (needs_series(k[j], out[j], series)) out[j].value = finish(k[j], series, sum_beta_series(series));
    }
  }

 private:
  double y_;
  double a_;
  double b_;
  double log_gamma_b_;
  double log_y_;
  double log_one_minus_y_;
};

// How a tail is found: at once (a NaN, or the limit of a mode beyond the term
// index), as a central tail (no noncentrality), or as a Poisson mixture with
// beta ratios at y and Poisson mean h.
struct TailPlan {
  enum class Kind { at_once, central, mixture } kind;
  double value;  // the tail, for at_once
  double y;      // df1·f/(df1·f + df2), for central and mixture
  double h;      // lambda/2, for mixture
};

TailPlan plan_tail(const NoncentralFTail& tail) {
  // A negative or NaN noncentrality is none: no distribution to speak of.
  if (!(tail.lambda >= 0.0)) {
    return {TailPlan::Kind::at_once, std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0};
  }
  const double numerator = tail.df1 * tail.f;
  const double y = std::isinf(numerator) ? 1.0 : numerator / (numerator + tail.df2);
  // The central distribution: only w(0) = 1 remains (the sum would form 0·ln 0).
  if (tail.lambda == 0.0) {
    return {TailPlan::Kind::central, 0.0, y, 0.0};
  }
  const double h = tail.lambda / 2.0;
  // The mode is beyond the 32-bit term index: the limit for lambda → ∞.
  if (!poisson_start_fits(h)) {
    return {TailPlan::Kind::at_once, y < 1.0 ? 1.0 : 0.0, y, h};
  }
  return {TailPlan::Kind::mixture, 0.0, y, h};
}


// The tail is 1 less the mixture's terms.
constexpr auto subtract_term = [](double result, double t) { return result - t; };

// 1 - Σ w(k)·I_y(df1/2 + k, df2/2), the terms' ratios from `ratios`.
template <typename Ratios>
BoundedTail mixture_tail(double h, Ratios ratios) {
  BoundedTail result{};
  result.value = sum_poisson_mixture(h, 1.0, MOST_MIXTURE_BATCH, ratios, subtract_term, &result.unsummed);
  return result;
}

BoundedTail tail_from_plan(const NoncentralFTail& tail, const TailPlan& plan) {
  switch (plan.kind) {
    case TailPlan::Kind::at_once:
      return {plan.value, 0.0};
    case TailPlan::Kind::central:
      return {1.0 - incomplete_beta(plan.y, tail.df1 / 2.0, tail.df2 / 2.0), 0.0};
    case TailPlan::Kind::mixture:
      break;
  }
  return mixture_tail(plan.h, TermRatios(plan.y, tail.df1 / 2.0, tail.df2 / 2.0));
}

}  // namespace

double noncentral_f_tail(double f, double df1, double df2, double lambda) {
  return noncentral_f_tail_bounded(f, df1, df2, lambda).value;
}

BoundedTail noncentral_f_tail_bounded(double f, double df1, double df2, double lambda) {
  const NoncentralFTail tail{f, df1, df2, lambda};
  return tail_from_plan(tail, plan_tail(tail));
}

void noncentral_f_tails(std::span<const NoncentralFTail> tails, std::span<TailProbability> out) {
  for (std::size_t i = 0; i < tails.size(); ++i) {
    const NoncentralFTail& t = tails[i];
    try {
      const BoundedTail tail = noncentral_f_tail_bounded(t.f, t.df1, t.df2, t.lambda);
      out[i] = {tail.value, 0, tail.unsummed};
    } catch (const RoutineFailure& failure) {
      out[i] = {0.0, failure.code()};
    }
  }
}

}  // namespace quorvan

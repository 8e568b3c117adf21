#include "distributions/noncentral_f.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "distributions/beta_series.h"
#include "distributions/incomplete_beta.h"
#include "distributions/log_gamma.h"
#include "distributions/poisson_mixture.h"
#include "distributions/routine_failure.h"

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
    BetaSeries series[MOST_MIXTURE_BATCH];
    std::size_t term_of[MOST_MIXTURE_BATCH];  // the term each series belongs to
    std::size_t count = 0;
    for (std::size_t j = 0; j < k.size(); ++j) {
      if (needs_series(k[j], out[j], series[count])) term_of[count++] = j;
    }
    double sums[MOST_MIXTURE_BATCH];
    sum_beta_series(std::span<const BetaSeries>(series, count), std::span<double>(sums, count), units_);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t j = term_of[i];
      out[j].value = finish(k[j], series[i], sums[i]);
    }
  }

  VectorUnits units() const { return units_; }

 private:
  double y_;
  double a_;
  double b_;
  VectorUnits units_;
  double log_gamma_b_;
  double log_y_;
  double log_one_minus_y_;
};

// The ratios of a mixture whose first terms, the one each pass asks for alone
// before any other (k = m - 1 and k = m), are known already.
class RatiosAfterFirstTerms {
 public:
  struct Known {
    double k;
    MixtureProbability ratio;
  };

  RatiosAfterFirstTerms(const TermRatios& ratios, Known below_mode, Known at_mode)
      : ratios_(ratios), below_mode_(below_mode), at_mode_(at_mode) {}

  void operator()(std::span<const double> k, std::span<MixtureProbability> out) const {
    if (k.size() == 1 && k[0] == below_mode_.k) {
      out[0] = below_mode_.ratio;
    } else if (k.size() == 1 && k[0] == at_mode_.k) {
      out[0] = at_mode_.ratio;
    } else {
      ratios_(k, out);
    }
  }

 private:
  const TermRatios& ratios_;
  Known below_mode_;
  Known at_mode_;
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

TermRatios ratios_of(const NoncentralFTail& tail, const TailPlan& plan, VectorUnits units) {
  return TermRatios(plan.y, tail.df1 / 2.0, tail.df2 / 2.0, units);
}

// 1 - Σ w(k)·I_y(df1/2 + k, df2/2), the terms' ratios from `ratios`.
template <typename Ratios>
double mixture_tail(double h, Ratios ratios) {
  return sum_poisson_mixture(h, 1.0, MOST_MIXTURE_BATCH, ratios, [](double result, double t) { return result - t; });
}

double tail_from_plan(const NoncentralFTail& tail, const TailPlan& plan, VectorUnits units) {
  switch (plan.kind) {
    case TailPlan::Kind::at_once:
      return plan.value;
    case TailPlan::Kind::central:
      return 1.0 - incomplete_beta(plan.y, tail.df1 / 2.0, tail.df2 / 2.0);
    case TailPlan::Kind::mixture:
      break;
  }
  return mixture_tail(plan.h, ratios_of(tail, plan, units));
}

}  // namespace

double noncentral_f_tail(double f, double df1, double df2, double lambda) {
  return noncentral_f_tail(f, df1, df2, lambda, VectorUnits::widest);
}

double noncentral_f_tail(double f, double df1, double df2, double lambda, VectorUnits units) {
  const NoncentralFTail tail{f, df1, df2, lambda};
  return tail_from_plan(tail, plan_tail(tail), units);
}

void noncentral_f_tails(std::span<const NoncentralFTail> tails, std::span<TailProbability> out, VectorUnits units) {
  std::vector<TailPlan> plans;
  std::vector<TermRatios> ratios;        // of each mixture
  std::vector<std::size_t> mixture_of;   // the mixture of each tail, or none
  constexpr std::size_t NONE = static_cast<std::size_t>(-1);
  plans.reserve(tails.size());
  for (const NoncentralFTail& tail : tails) {
    plans.push_back(plan_tail(tail));
    const bool mixture = plans.back().kind == TailPlan::Kind::mixture;
    mixture_of.push_back(mixture ? ratios.size() : NONE);
    if (mixture) ratios.push_back(ratios_of(tail, plans.back(), units));
  }

  // The first term of each pass of every mixture, their series side by side.
  // known[2j] is k = m - 1 of mixture j, known[2j + 1] is k = m.
  std::vector<RatiosAfterFirstTerms::Known> known(2 * ratios.size());
  std::vector<BetaSeries> series;
  std::vector<std::size_t> known_of;  // the known term of each series
  for (std::size_t i = 0; i < tails.size(); ++i) {
    const std::size_t j = mixture_of[i];
    if (j == NONE) continue;
    const double m = poisson_start_index(plans[i].h);
    for (const std::size_t which : {2 * j, 2 * j + 1}) {
      known[which].k = which == 2 * j ? m - 1.0 : m;
      BetaSeries one;
      if (ratios[j].needs_series(known[which].k, known[which].ratio, one)) {
        series.push_back(one);
        known_of.push_back(which);
      }
    }
  }
  std::vector<double> sums(series.size());
  sum_beta_series(series, sums, units);
  for (std::size_t s = 0; s < series.size(); ++s) {
    RatiosAfterFirstTerms::Known& term = known[known_of[s]];
    term.ratio.value = ratios[known_of[s] / 2].finish(term.k, series[s], sums[s]);
  }

  for (std::size_t i = 0; i < tails.size(); ++i) {
    try {
      const std::size_t j = mixture_of[i];
      const double value =
          j == NONE ? tail_from_plan(tails[i], plans[i], units)
                    : mixture_tail(plans[i].h, RatiosAfterFirstTerms(ratios[j], known[2 * j], known[2 * j + 1]));
      out[i] = {value, 0};
    } catch (const RoutineFailure& failure) {
      out[i] = {0.0, failure.code()};
    }
  }
}

}  // namespace quorvan

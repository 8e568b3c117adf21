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

 private:
  double y_;
  double a_;
  double b_;
  VectorUnits units_;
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

TermRatios ratios_of(const NoncentralFTail& tail, const TailPlan& plan, VectorUnits units) {
  return TermRatios(plan.y, tail.df1 / 2.0, tail.df2 / 2.0, units);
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

BoundedTail tail_from_plan(const NoncentralFTail& tail, const TailPlan& plan, VectorUnits units) {
  switch (plan.kind) {
    case TailPlan::Kind::at_once:
      return {plan.value, 0.0};
    case TailPlan::Kind::central:
      return {1.0 - incomplete_beta(plan.y, tail.df1 / 2.0, tail.df2 / 2.0), 0.0};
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
  return tail_from_plan(tail, plan_tail(tail), units).value;
}

BoundedTail noncentral_f_tail_bounded(double f, double df1, double df2, double lambda) {
  const NoncentralFTail tail{f, df1, df2, lambda};
  return tail_from_plan(tail, plan_tail(tail), VectorUnits::widest);
}

namespace {

// A tail of a batch whose mixture is being summed: its passes, downward then
// upward, advance a batch of terms per round.
struct RunningTail {
  std::size_t tail;  // its place in the batch
  TermRatios ratios;
  MixturePass pass;
  bool upward;
  double h;
  double result;
  double unsummed;  // the ended passes' unsummed_bound, added
  MixturePass::Batch k;     // the pass's current batch
  std::size_t first_ratio;  // where its ratios start among the round's

  // Asks the pass for its next batch, turning to the upward pass when the
  // downward one has ended; false when both have.
  bool next_batch() {
    for (;;) {
      k = pass.next_batch();
      if (!k.empty()) return true;
      if (upward) return false;
      turn_upward();
    }
  }

  void turn_upward() {
    unsummed += pass.unsummed_bound();
    pass = upward_pass(h, MOST_MIXTURE_BATCH);
    upward = true;
  }
};

// The series of a group of tails summed side by side: enough to fill the
// widest vectors four times over, few enough that their scratch stays within
// a couple of pages (each page a thread touches first costs a fault).
constexpr std::size_t SERIES_SUMMED_TOGETHER = 4 * MOST_MIXTURE_BATCH;

// Adds the tail's current batch, whose ratios start at its first_ratio, to
// its sum; false when the tail is finished (its result then in `out`).
bool take_batch(RunningTail& tail, std::span<const MixtureProbability> ratios, std::span<TailProbability> out) {
  try {
    if (!tail.pass.take(ratios.subspan(tail.first_ratio, tail.k.size()), tail.result, subtract_term)) return true;
  } catch (const RoutineFailure& failure) {
    out[tail.tail] = {0.0, failure.code()};
    return false;
  }
  if (tail.upward) {
    out[tail.tail] = {tail.result, 0, tail.unsummed + tail.pass.unsummed_bound()};
    return false;
  }
  tail.turn_upward();
  return true;
}

// A group of running tails whose current batches are computed together: the
// batches' ratios one after another, with the series of those that need one
// summed side by side.
class BatchGroup {
 public:
  BatchGroup() {
    ratios_.reserve(SERIES_SUMMED_TOGETHER);
    series_.reserve(SERIES_SUMMED_TOGETHER);
    ratio_of_.reserve(SERIES_SUMMED_TOGETHER);
    sums_.reserve(SERIES_SUMMED_TOGETHER);
  }

  void clear() {
    tails_.clear();
    ratios_.clear();
    series_.clear();
    ratio_of_.clear();
  }

  // Whether another batch fits.
  bool has_room() const { return ratios_.size() + MOST_MIXTURE_BATCH <= SERIES_SUMMED_TOGETHER; }

  // Adds the current batch of running[r].
  void add(std::vector<RunningTail>& running, std::size_t r) {
    RunningTail& tail = running[r];
    tails_.push_back(r);
    tail.first_ratio = ratios_.size();
    for (std::size_t j = 0; j < tail.k.size(); ++j) {
      BetaSeries one;
      ratios_.emplace_back();
      if (tail.ratios.needs_series(tail.k[j], ratios_.back(), one)) {
        series_.push_back(one);
        ratio_of_.emplace_back(r, j);
      }
    }
  }

  // Sums the series and finishes the ratios that need them.
  void sum(const std::vector<RunningTail>& running, VectorUnits units) {
    sums_.resize(series_.size());
    sum_beta_series(series_, sums_, units);
    for (std::size_t s = 0; s < series_.size(); ++s) {
      const RunningTail& tail = running[ratio_of_[s].first];
      const std::size_t j = ratio_of_[s].second;
      ratios_[tail.first_ratio + j].value = tail.ratios.finish(tail.k[j], series_[s], sums_[s]);
    }
  }

  // The running tails of the group, by their place among all.
  const std::vector<std::size_t>& tails() const { return tails_; }
  std::span<const MixtureProbability> ratios() const { return ratios_; }

 private:
  std::vector<std::size_t> tails_;
  std::vector<MixtureProbability> ratios_;
  std::vector<BetaSeries> series_;
  std::vector<std::pair<std::size_t, std::size_t>> ratio_of_;  // the tail and the ratio of each series
  std::vector<double> sums_;
};

}  // namespace

void noncentral_f_tails(std::span<const NoncentralFTail> tails, std::span<TailProbability> out, VectorUnits units) {
  std::vector<RunningTail> running;
  running.reserve(tails.size());
  for (std::size_t i = 0; i < tails.size(); ++i) {
    const TailPlan plan = plan_tail(tails[i]);
    if (plan.kind != TailPlan::Kind::mixture) {
      try {
        out[i] = {tail_from_plan(tails[i], plan, units).value, 0};
      } catch (const RoutineFailure& failure) {
        out[i] = {0.0, failure.code()};
      }
      continue;
    }
    running.push_back({i, ratios_of(tails[i], plan, units), downward_pass(plan.h, MOST_MIXTURE_BATCH), false, plan.h,
                       1.0, 0.0, {}, 0});
  }

  // Each round takes the next batch of every mixture still summed, their
  // series side by side. The tails stay in place (their batches' indices
  // live in their passes); `active` lists those still summed. A round goes
  // through them in groups of at most SERIES_SUMMED_TOGETHER series, so that
  // its scratch stays small whatever the number of tails.
  std::vector<std::size_t> active(running.size());
  for (std::size_t r = 0; r < active.size(); ++r) active[r] = r;
  BatchGroup group;
  while (!active.empty()) {
    std::size_t still_summed = 0;  // the tails kept for the next round, in place at the front of `active`
    for (std::size_t next = 0; next < active.size();) {
      group.clear();
      for (; next < active.size() && group.has_room(); ++next) {
        RunningTail& tail = running[active[next]];
        if (tail.next_batch()) {
          group.add(running, active[next]);
        } else {
          out[tail.tail] = {tail.result, 0, tail.unsummed + tail.pass.unsummed_bound()};
        }
      }
      group.sum(running, units);
      for (const std::size_t r : group.tails()) {
        if (take_batch(running[r], group.ratios(), out)) active[still_summed++] = r;
      }
    }
    active.resize(still_summed);
  }
}

}  // namespace quorvan

// The summation shared by the noncentral F and noncentral chi-square
// distributions: a Poisson mixture of central probabilities,
//   Σ over k ≥ 0 of w(k)·P(k), w(k) = e^(-h)·h^k/k!,
// taken outward from the Poisson mode, first downward, then upward.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "distributions/log_gamma.h"
#include "distributions/routine_failure.h"

namespace quorvan {

// True when the starting index of the summation, h + 0.499999 truncated, fits a
// 32-bit integer.
inline bool poisson_start_fits(double h) {
  return h + 0.499999 < 2147483648.0;  // 2^31
}

// The index at which the summation starts: h + 0.499999 truncated, at least 1.
// The downward pass takes the indices below it, the upward pass it and those
// above. Requires poisson_start_fits(h).
inline std::int32_t poisson_start_index(double h) {
  const auto m = static_cast<std::int32_t>(h + 0.499999);
  return m < 1 ? 1 : m;
}

// The central probability of one term, or the return code with which
// computing it failed (0 when `value` holds).
struct MixtureProbability {
  double value;
  int failure;
};

// The most probabilities asked for at once.
inline constexpr std::size_t MOST_MIXTURE_BATCH = 32;

// One pass of the summation of a Poisson mixture Σ w(k)·P(k), taken a batch
// of indices at a time: the caller asks for the next batch, computes their
// probabilities P(k) (independent of each other, so side by side), and hands
// them back; the pass folds their terms in order into the caller's result.
// Passes of several mixtures can so advance together, a batch each per round.
//
// The pass takes k = first, first + step, ..., at most `terms` of them
// (HUGE_VAL: no bound), and ends at the first k whose ln w(k) is below -80
// (that term unused) or whose term is below 1e-10 (that term used). Its
// batches hold 1, 2, 4, ... indices, up to `widest` (1 to MOST_MIXTURE_BATCH);
// the indices of a batch past the end of the pass are dropped.
class MixturePass {
 public:
  // The indices of a batch: first, first + step, ..., `count` of them.
  struct Batch {
    double first;
    double step;
    std::size_t count;

    // Index j, the very double that adding the step j times gives (whole
    // numbers far below 2^53).
    double operator[](std::size_t j) const { return first + static_cast<double>(j) * step; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
  };

  // h > 0 is the Poisson mean, log_h = ln h.
  MixturePass(double h, double log_h, double first, double step, double terms, std::size_t widest)
      : h_(h), log_h_(log_h), k_(first), step_(step), terms_(terms), widest_(widest) {}

  // The indices of the next batch: empty when the pass has ended.
  Batch next_batch() {
    constexpr double SMALLEST_LOG_WEIGHT = -80.0;  // e^-80 is about 1.8e-35
    count_ = 0;
    if (ended_) return {k_, step_, 0};
    const double first = k_;
    first_ = first;
    while (count_ < batch_ && !last_batch_) {
      const double log_weight = k_ * log_h_ - log_gamma(k_ + 1.0) - h_;
      if (log_weight < SMALLEST_LOG_WEIGHT) {
        last_batch_ = true;
        light_log_weight_ = log_weight;
        break;
      }
      log_weights_[count_] = log_weight;
      ++count_;
      k_ = k_ + step_;
      terms_ = terms_ - 1.0;
      last_batch_ = terms_ == 0.0;
    }
    if (count_ == 0) {
      ended_ = true;
      end_ = {End::light_weight, k_, light_log_weight_, 0.0};
    }
    return {first, step_, count_};
  }

  // Folds the terms of the last batch into `result` with `accumulate`, in
  // order, given p[j] = P(k[j]) for its indices; true when the pass has ended.
  // A failed probability that is reached is raised as RoutineFailure with its
  // code; one past the end of the pass is not.
  template <typename Accumulate>
  bool take(std::span<const MixtureProbability> p, double& result, Accumulate accumulate) {
    constexpr double SMALLEST_TERM = 1e-10;
    for (std::size_t j = 0; j < count_; ++j) {
      if (p[j].failure != 0) {
        throw RoutineFailure(p[j].failure);
      }
      const double t = std::exp(log_weights_[j]) * p[j].value;
      result = accumulate(result, t);
      if (t < SMALLEST_TERM) {
        ended_ = true;
        end_ = {End::small_term, first_ + static_cast<double>(j) * step_, log_weights_[j], t};
        return true;
      }
    }
    if (last_batch_) {
      ended_ = true;
      end_.index = k_;  // the first index not taken
      end_.log_weight = light_log_weight_;
      end_.kind = terms_ == 0.0 ? End::all_terms : End::light_weight;
      return true;
    }
    batch_ = std::min(2 * batch_, widest_);
    return false;
  }

  // A bound on the mixture's terms this ended pass left out, for
  // probabilities P(k) in [0, 1] that fall as k grows (the lower tail of a
  // beta or gamma in the first shape parameter):
  // - a downward pass that stopped at a small term at k leaves out
  //   Σ_{j<k} w(j)·P(j) ≤ P(K < k) ≤ w(k−1)/(1 − (k−1)/h), a geometric bound
  //   since w(j−1)/w(j) = j/h ≤ (k−1)/h below k;
  // - an upward pass that stopped at a small term t at k leaves out
  //   Σ_{j>k} w(j)·P(j) ≤ P(k)·P(K > k) ≤ t·(h/(k+1))/(1 − h/(k+2));
  // - a pass that stopped at a weight below e^-80 leaves out at most the
  //   Poisson tail beyond it, bounded the same way; one that took all its
  //   terms leaves out nothing.
  // The bound is cheap and, near the Poisson mode, loose (up to 1): it tells
  // a caller when the sum may have stopped too early. Requires an ended pass.
  double unsummed_bound() const {
    const double k = end_.index;
    const double w = std::exp(end_.log_weight);
    if (end_.kind == End::all_terms) return 0.0;
    if (step_ < 0.0) {
      if (end_.kind == End::light_weight) return std::min(1.0, w / (1.0 - k / h_));
      return k < 1.0 ? 0.0 : std::min(1.0, w * (k / h_) / (1.0 - (k - 1.0) / h_));
    }
    if (end_.kind == End::light_weight) return std::min(1.0, w / (1.0 - h_ / (k + 1.0)));
    return std::min(1.0, end_.term * (h_ / (k + 1.0)) / (1.0 - h_ / (k + 2.0)));
  }

 private:
  double h_;
  double log_h_;
  double k_;  // the next index
  double step_;
  double terms_;  // indices left
  std::size_t widest_;
  std::size_t batch_ = 1;
  bool last_batch_ = false;
  bool ended_ = false;
  double log_weights_[MOST_MIXTURE_BATCH];  // of the last batch's indices
  std::size_t count_ = 0;  // indices in the last batch
  double first_ = 0.0;     // the last batch's first index
  double light_log_weight_ = 0.0;  // ln w of the index whose weight ended the pass

  // Where and why the pass ended, for unsummed_bound.
  struct End {
    enum Kind { all_terms, light_weight, small_term } kind = all_terms;
    double index = 0.0;       // the small term's index, or the first index not taken
    double log_weight = 0.0;  // ln w at that index
    double term = 0.0;        // the small term
  } end_;
};

// The two passes of a mixture with Poisson mean h, outward from
// m = poisson_start_index(h): the downward pass k = m - 1, ..., 0, then the
// upward pass k = m, m + 1, ... without bound. Requires h > 0 and
// poisson_start_fits(h): then ln w(k) is finite and tends to -∞, so the upward
// pass ends.
inline MixturePass downward_pass(double h, std::size_t widest) {
  const std::int32_t m = poisson_start_index(h);
  return MixturePass(h, std::log(h), m - 1.0, -1.0, m, std::clamp<std::size_t>(widest, 1, MOST_MIXTURE_BATCH));
}

inline MixturePass upward_pass(double h, std::size_t widest) {
  const std::int32_t m = poisson_start_index(h);
  return MixturePass(h, std::log(h), m, 1.0, HUGE_VAL, std::clamp<std::size_t>(widest, 1, MOST_MIXTURE_BATCH));
}

// Folds the terms t = w(k)·P(k) of both passes, downward then upward, into
// `start` with `accumulate`: probabilities(k, out) sets out[j] to P(k[j]) for
// the indices of a batch. A failure is raised when the sum reaches its index,
// so the result, and the failure if any, are those of taking the terms one at
// a time: the same doubles added in the same order. With widest_batch = 1
// every batch has one index, and `probabilities` may throw its failure itself.
//
// `unsummed`, when given, receives the passes' unsummed_bound, added.
template <typename Probabilities, typename Accumulate>
double sum_poisson_mixture(double h, double start, std::size_t widest_batch, Probabilities probabilities,
                           Accumulate accumulate, double* unsummed = nullptr) {
  double result = start;
  double left_out = 0.0;
  const auto sum_pass = [&](MixturePass pass) {
    for (;;) {
      const MixturePass::Batch batch = pass.next_batch();
      if (batch.empty()) {
        left_out += pass.unsummed_bound();
        return;
      }
      double k[MOST_MIXTURE_BATCH];
      for (std::size_t j = 0; j < batch.size(); ++j) k[j] = batch[j];
      MixtureProbability p[MOST_MIXTURE_BATCH];
      probabilities(std::span<const double>(k, batch.size()), std::span<MixtureProbability>(p, batch.size()));
      if (pass.take(std::span<const MixtureProbability>(p, batch.size()), result, accumulate)) {
        left_out += pass.unsummed_bound();
        return;
      }
    }
  };
  sum_pass(downward_pass(h, widest_batch));
  sum_pass(upward_pass(h, widest_batch));
  if (unsummed != nullptr) *unsummed = left_out;
  return result;
}

}  // namespace quorvan

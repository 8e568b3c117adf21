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
    while (count_ < batch_ && !last_batch_) {
      const double log_weight = k_ * log_h_ - log_gamma(k_ + 1.0) - h_;
      if (log_weight < SMALLEST_LOG_WEIGHT) {
        last_batch_ = true;
        break;
      }
      log_weights_[count_] = log_weight;
      ++count_;
      k_ = k_ + step_;
      terms_ = terms_ - 1.0;
      last_batch_ = terms_ == 0.0;
    }
    if (count_ == 0) ended_ = true;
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
        return true;
      }
    }
    if (last_batch_) {
      ended_ = true;
      return true;
    }
    batch_ = std::min(2 * batch_, widest_);
    return false;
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
template <typename Probabilities, typename Accumulate>
double sum_poisson_mixture(double h, double start, std::size_t widest_batch, Probabilities probabilities,
                           Accumulate accumulate) {
  double result = start;
  const auto sum_pass = [&](MixturePass pass) {
    for (;;) {
      const MixturePass::Batch batch = pass.next_batch();
      if (batch.empty()) return;
      double k[MOST_MIXTURE_BATCH];
      for (std::size_t j = 0; j < batch.size(); ++j) k[j] = batch[j];
      MixtureProbability p[MOST_MIXTURE_BATCH];
      probabilities(std::span<const double>(k, batch.size()), std::span<MixtureProbability>(p, batch.size()));
      if (pass.take(std::span<const MixtureProbability>(p, batch.size()), result, accumulate)) return;
    }
  };
  sum_pass(downward_pass(h, widest_batch));
  sum_pass(upward_pass(h, widest_batch));
  return result;
}

}  // namespace quorvan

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

// Folds the terms t = w(k)·P(k) into `start` with `accumulate`.
// With m = poisson_start_index(h), the downward pass takes k = m - 1, ..., 0,
// the upward pass k = m, m + 1, ... without bound. A
// pass ends at the first k whose ln w(k) is below -80 (that term unused) or
// whose term is below 1e-10 (that term used).
//
// The probabilities are asked for a few indices at a time, in the order the
// pass takes them: probabilities(k, out) sets out[j] to P(k[j]). A pass asks
// for 1, 2, 4, ... indices, up to `widest_batch` (at most MOST_MIXTURE_BATCH),
// so that independent probabilities can be computed side by side; those past
// the end of the pass are dropped. A failure is raised (as RoutineFailure with
// its code) when the sum reaches its index, so the result, and the failure if
// any, are those of taking the terms one at a time: the same doubles added in
// the same order. With widest_batch = 1 every batch has one index, and
// `probabilities` may throw its failure itself.
//
// Requires h > 0 and poisson_start_fits(h): then ln w(k) is finite and tends
// to -∞, so the upward pass ends.
template <typename Probabilities, typename Accumulate>
double sum_poisson_mixture(double h, double start, std::size_t widest_batch, Probabilities probabilities,
                           Accumulate accumulate) {
  constexpr double SMALLEST_LOG_WEIGHT = -80.0;  // e^-80 is about 1.8e-35
  constexpr double SMALLEST_TERM = 1e-10;

  const std::int32_t m = poisson_start_index(h);
  const double log_h = std::log(h);
  const std::size_t widest = std::clamp<std::size_t>(widest_batch, 1, MOST_MIXTURE_BATCH);
  double result = start;
  // Takes the terms k = first, first + step, ..., at most `terms` of them,
  // until the pass ends.
  const auto pass = [&](double first, double step, double terms) {
    double k = first;
    std::size_t batch = 1;
    for (;;) {
      double indices[MOST_MIXTURE_BATCH];
      double log_weights[MOST_MIXTURE_BATCH];
      std::size_t count = 0;
      bool last_batch = false;
      while (count < batch && !last_batch) {
        const double log_weight = k * log_h - log_gamma(k + 1.0) - h;
        if (log_weight < SMALLEST_LOG_WEIGHT) {
          last_batch = true;
          break;
        }
        indices[count] = k;
        log_weights[count] = log_weight;
        ++count;
        k = k + step;
        terms = terms - 1.0;
        last_batch = terms == 0.0;
      }
      MixtureProbability p[MOST_MIXTURE_BATCH];
      if (count > 0) {
        probabilities(std::span<const double>(indices, count), std::span<MixtureProbability>(p, count));
      }
      for (std::size_t j = 0; j < count; ++j) {
        if (p[j].failure != 0) {
          throw RoutineFailure(p[j].failure);
        }
        const double t = std::exp(log_weights[j]) * p[j].value;
        result = accumulate(result, t);
        if (t < SMALLEST_TERM) {
          return;
        }
      }
      if (last_batch) {
        return;
      }
      batch = std::min(2 * batch, widest);
    }
  };
  pass(m - 1.0, -1.0, m);  // k = m - 1, ..., 0
  pass(m, 1.0, HUGE_VAL);  // k = m, m + 1, ... without bound
  return result;
}

}  // namespace quorvan

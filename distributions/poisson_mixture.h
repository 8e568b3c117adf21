// The summation shared by the noncentral F and noncentral chi-square
// distributions: a Poisson mixture of central probabilities,
//   Σ over k ≥ 0 of w(k)·P(k), w(k) = e^(-h)·h^k/k!,
// taken outward from the Poisson mode, first downward, then upward.
#pragma once

#include <cmath>
#include <cstdint>

#include "distributions/log_gamma.h"

namespace quorvan {

// True when the starting index of the summation, h + 0.499999 truncated, fits a
// 32-bit integer.
inline bool poisson_start_fits(double h) {
  return h + 0.499999 < 2147483648.0;  // 2^31
}

// Folds the terms t = w(k)·probability(k) into `start` with `accumulate`.
// The start index is m = h + 0.499999 truncated (at least 1); the downward pass
// takes k = m - 1, ..., 0, the upward pass k = m, m + 1, ... without bound. A
// pass ends at the first k whose ln w(k) is below -80 (that term unused) or
// whose term is below 1e-10 (that term used).
// Requires h > 0 and poisson_start_fits(h): then ln w(k) is finite and tends
// to -∞, so the upward pass ends.
template <typename Probability, typename Accumulate>
double sum_poisson_mixture(double h, double start, Probability probability, Accumulate accumulate) {
  constexpr double SMALLEST_LOG_WEIGHT = -80.0;  // e^-80 is about 1.8e-35
  constexpr double SMALLEST_TERM = 1e-10;

  std::int32_t m = static_cast<std::int32_t>(h + 0.499999);
  if (m < 1) {
    m = 1;
  }
  const double log_h = std::log(h);
  double result = start;
  // Adds the term of index k; false when the pass ends here.
  const auto take_term = [&](double k) {
    const double log_weight = k * log_h - log_gamma(k + 1.0) - h;
    if (log_weight < SMALLEST_LOG_WEIGHT) {
      return false;
    }
    const double t = std::exp(log_weight) * probability(k);
    result = accumulate(result, t);
    return !(t < SMALLEST_TERM);
  };
  for (std::int32_t k = m - 1; k >= 0; --k) {
    if (!take_term(k)) {
      break;
    }
  }
  for (double k = m;; k = k + 1.0) {
    if (!take_term(k)) {
      break;
    }
  }
  return result;
}

}  // namespace quorvan

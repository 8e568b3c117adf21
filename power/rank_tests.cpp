/*
 * Computes the power of the Wilcoxon rank tests and the smallest effect they detect, by whichever
 * of the two large-sample methods the design names. sizes_of turns N into the group sizes, taking
 * N2 from the ratio, and an empty result there becomes NaN or no answer. The efficiency method
 * scales the sizes by the parent's ARE and hands them to the t test's noncentral power; Noether's
 * method turns p − 1/2 into a normal shift. detectable_rank_effect searches over a copy of the
 * design, calling rank_test_power at each trial effect, so both use the same sizes.
 */
#include "power/rank_tests.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "power/detectable_effect.h"
#include "power/effect_bisection.h"
#include "power/normal_test.h"
#include "power/proportions_power.h"

namespace quorvan {

// Any parent not named in the switch falls through to the least-efficiency value after it.
double rank_test_efficiency(RankParent parent) {
  switch (parent) {
    case RankParent::normal:
      return 3.0 / std::numbers::pi;
    case RankParent::logistic:
      return std::numbers::pi * std::numbers::pi / 9.0;
    case RankParent::laplace:
      return 1.5;
    case RankParent::min_are:
      break;
  }
  return 0.864;  // 108/125
}

const char* rank_parent_name(RankParent parent) {
  switch (parent) {
    case RankParent::normal:
      return "normal";
    case RankParent::logistic:
      return "logistic";
    case RankParent::laplace:
      return "Laplace";
    case RankParent::min_are:
      break;
  }
  return "least-efficiency";
}

std::string rank_method_name(const RankTestDesign& design) {
  if (design.method == RankMethod::noether) return "Noether";
  char efficiency[32];
  // Four decimals of the ARE, so the normal parent reads 0.9549 (3/π ≈ 0.95493).
  std::snprintf(efficiency, sizeof efficiency, "%.4f", rank_test_efficiency(design.parent));
  return std::string("t test at N·ARE, ") + rank_parent_name(design.parent) + " parent (ARE " + efficiency + ")";
}

std::optional<std::string> rank_test_refusal(const RankTestDesign& design, bool seeks_target) {
  // The negated comparisons refuse NaN as well, since NaN fails every comparison.
  if (!(design.level > 0.0 && design.level < 1.0)) return "the level must lie strictly between 0 and 1";
  if (!(design.ratio > 0.0) || !std::isfinite(design.ratio)) return "the ratio of the sizes must be positive";
  if (design.method == RankMethod::efficiency) {
    if (!std::isfinite(design.d)) return "the standardized difference d must be a finite number";
    // A zero effect is refused only when a power target is sought; a plain power at d = 0 is still
    // computed.
    if (seeks_target && design.d == 0.0) return "d = 0 is no effect: no sample size reaches a power above the level";
  } else {
    if (!(design.p_greater > 0.0 && design.p_greater < 1.0))
      return "the probability P(X > Y) must lie strictly between 0 and 1";
    if (seeks_target && design.p_greater == 0.5)
      return "P(X > Y) = 1/2 is no effect: no sample size reaches a power above the level";
  }
  return std::nullopt;
}

namespace {

// The sizes of the two samples (the second 0 for one sample or pairs), or
// nothing where N2 would pass the largest sample size.
struct Sizes {
  double first;
  double second;
};
// For one sample or pairs the second size stays 0 and the ratio is not used; for two samples an
// empty second_group_size result passes straight through.
std::optional<Sizes> sizes_of(const RankTestDesign& design, std::int32_t n) {
  if (design.samples != TSamples::two) return Sizes{static_cast<double>(n), 0.0};
  const std::optional<std::int32_t> second = second_group_size(design.ratio, n);
  if (!second) return std::nullopt;
  return Sizes{static_cast<double>(n), static_cast<double>(*second)};
}

// δ²/d² of the t test at the efficient sizes N·ARE, and its df.
struct EfficientT {
  double per_effect;
  double df;
};
// Example: two samples, normal parent (ARE ≈ 0.955), N1 = N2 = 20: each size becomes ≈ 19.10,
// per_effect ≈ 9.55 and df ≈ 36.2, kept fractional.
EfficientT efficient_t(const RankTestDesign& design, const Sizes& sizes) {
  const double are = rank_test_efficiency(design.parent);
  if (design.samples != TSamples::two) return {sizes.first * are, sizes.first * are - 1.0};
  const double first = sizes.first * are, second = sizes.second * are;
  return {first * second / (first + second), first + second - 2.0};
}

// Example: N1 = N2 = 10 gives √(12·100/20) = √60 ≈ 7.75; one sample of 12 gives √36 = 6.
double noether_scale(const RankTestDesign& design, const Sizes& sizes) {
  if (design.samples != TSamples::two) return std::sqrt(3.0 * sizes.first);
  const double total = sizes.first + sizes.second;
  return std::sqrt(12.0 * sizes.first * sizes.second / total);  // √(12·c(1 − c)·N)
}

}  // namespace

double rank_test_power(const RankTestDesign& design, std::int32_t n) {
  const std::optional<Sizes> sizes = sizes_of(design, n);
  if (!sizes) return std::numeric_limits<double>::quiet_NaN();
  // Noether's shift is scale·(p − 1/2), negative for p < 1/2, with standard deviation 1 under both
  // the null and the alternative.
  if (design.method == RankMethod::noether)
    return formula_power(design.level, design.alternative, noether_scale(design, *sizes) * (design.p_greater - 0.5),
                         1.0, 1.0);
  const EfficientT t = efficient_t(design, *sizes);
  // The noncentrality is d·√per_effect; e.g. d = 0.5 with per_effect 9.55 gives δ ≈ 1.55.
  return noncentral_t_power(design.level, design.alternative, {t.df, design.d * std::sqrt(t.per_effect)});
}

std::optional<double> detectable_rank_effect(const RankTestDesign& design, std::int32_t n, double power) {
  const std::optional<Sizes> sizes = sizes_of(design, n);
  if (!sizes) return std::nullopt;
  // The search lambdas overwrite this copy, so the caller's design keeps its own effect.
  RankTestDesign trial = design;
  if (design.method == RankMethod::noether) {
    // A two-sided design searches on the side of its own p, p = 1/2 counting as upward; less
    // always searches below 1/2.
    const bool upward = design.alternative == Alternative::greater ||
                        (design.alternative == Alternative::two_sided && design.p_greater >= 0.5);
    // The predicate is power ≥ target, searched from 1/2 towards the end just short of 1 or 0.
    return bisect_to_power(
        [&](double p) {
          trial.p_greater = p;
          return rank_test_power(trial, n) >= power;
        },
        0.5, upward ? 1.0 - 1e-12 : 1e-12, 1e-12);
  }
  // A test against smaller values in the first sample is searched on −d.
  const double sign = design.alternative == Alternative::less ? -1.0 : 1.0;
  // per_effect depends only on the sizes and the parent, not on d, so it is computed once for the
  // whole search.
  const double per_effect = efficient_t(design, *sizes).per_effect;
  const std::optional<double> d = detectable_scale_effect(
      [&](double magnitude) {
        trial.d = sign * magnitude;
        return rank_test_power(trial, n);
      },
      power, per_effect, normal_detectable_effect(design.level, power, per_effect));
  if (!d) return std::nullopt;
  // The magnitude found is put back on the design's side: negative for less, positive for greater
  // and for two-sided.
  return sign * *d;
}

}  // namespace quorvan

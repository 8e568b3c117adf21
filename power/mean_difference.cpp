/*
 * Gives, for each study layout at a trial size N, the standard error per unit SD and the degrees
 * of freedom of a difference of means, plus where a size search starts and how it steps.
 * difference_estimate treats parallel groups through the second group's size and every other
 * layout through one (b, c1, c0) triple; least_means_size and means_size_step build on it.
 */
#include "power/mean_difference.h"

#include <cmath>

#include "power/proportions_power.h"

namespace quorvan {

namespace {

// SE = s·√(b/N) and ν = c1·N − c0 of the layouts of one group of subjects.
struct SubjectsLayout {
  double b;
  double c1;
  double c0;
};

// SE/s = √(b/N) and ν = c1·N − c0. For example, the 2×2×3 replicate at N = 4 gives √(1.5/4) ≈
// 0.612 and ν = 2·4 − 3 = 5.
SubjectsLayout subjects_layout(MeansLayout layout) {
  switch (layout) {
    case MeansLayout::paired:
    case MeansLayout::onesample:
      return {1, 1, 1};
    case MeansLayout::crossover:
      return {2, 1, 2};
    case MeansLayout::replicate_2x2x4:
      return {1, 3, 4};
    case MeansLayout::replicate_2x2x3:
      return {1.5, 2, 3};
    case MeansLayout::parallel:
      break;
  }
  return {4, 1, 2};  // parallel groups when balanced, N in all (difference_estimate counts the groups apart)
}

}  // namespace

std::optional<DifferenceEstimate> difference_estimate(const MeansStudy& study, std::int32_t n) {
  // N below 1 yields no estimate rather than a division by zero in 1/first.
  if (n < 1) return std::nullopt;
  const double first = n;
  if (study.layout == MeansLayout::parallel) {
    const std::optional<std::int32_t> second_size = second_group_size(study.ratio, n);
    if (!second_size) return std::nullopt;
    const double second = *second_size;
    const double df = first + second - 2;
    if (df < 1) return std::nullopt;
    return DifferenceEstimate{std::sqrt(1 / first + 1 / second), df, n + *second_size};
  }
  const SubjectsLayout layout = subjects_layout(study.layout);
  // For the crossover at N = 2, ν = 2 − 2 = 0, which is refused; N = 3 gives ν = 1.
  const double df = layout.c1 * first - layout.c0;
  if (df < 1) return std::nullopt;
  return DifferenceEstimate{std::sqrt(layout.b / first), df, n};
}

std::int32_t least_means_size(const MeansStudy& study) {
  std::int32_t n = 1;
  while (n < 3 && !difference_estimate(study, n)) ++n;  // every layout has ν ≥ 1 at 3
  return n;
}

std::int32_t means_size_step(const MeansStudy& study) {
  switch (study.layout) {
    case MeansLayout::crossover:
    case MeansLayout::replicate_2x2x4:
    case MeansLayout::replicate_2x2x3:
      return 2;
    case MeansLayout::parallel:
    case MeansLayout::paired:
    case MeansLayout::onesample:
      break;
  }
  return 1;
}

// log1p keeps ln(1 + cv²) accurate for small cv, where forming 1 + cv² first would round toward 1.
double log_scale_sd(double cv) { return std::sqrt(std::log1p(cv * cv)); }

std::optional<DesignRefusal> study_refusal(const MeansStudy& study) {
  // The negated comparison also refuses a NaN ratio, which fails every comparison.
  if (study.layout == MeansLayout::parallel && (!(study.ratio > 0) || !std::isfinite(study.ratio))) {
    return DesignRefusal{"ratio", "the ratio of the group sizes must be a positive number"};
  }
  return std::nullopt;
}

}  // namespace quorvan

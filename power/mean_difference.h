// The estimate of a difference of means (or of log means) that the
// equivalence and non-inferiority t tests use: its standard error and
// degrees of freedom under each study layout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "power/design_refusal.h"
#include "power/power_function_table.h"

namespace quorvan {

// The study layouts, and the standard deviation s each takes:
// - parallel: two independent groups, N1 = N and N2 = ratio·N1 rounded up;
//   SE = s·√(1/N1 + 1/N2) (s·√(4/N) over N = N1 + N2 in all when balanced),
//   ν = N1 + N2 − 2; s the SD of an observation;
// - paired: N pairs, SE = s/√N, ν = N − 1; s the SD of the differences;
// - onesample: N observations against a fixed value, SE = s/√N, ν = N − 1;
// - crossover: the 2×2 crossover (TR/RT) of N subjects in all,
//   SE = s·√(2/N), ν = N − 2; s the within-subject SD;
// - replicate_2x2x4: the full replicate TRTR/RTRT of N subjects,
//   SE = s·√(1/N), ν = 3N − 4; s the within-subject SD;
// - replicate_2x2x3: the partial replicate TRT/RTR of N subjects,
//   SE = s·√(1.5/N), ν = 2N − 3; s the within-subject SD.
// Another common convention gives the crossover the SD of the period
// differences, √2 times the within-subject SD: its SE = s·√(1/(2N)).
enum class MeansLayout { parallel, paired, onesample, crossover, replicate_2x2x4, replicate_2x2x3 };

struct LayoutWord {
  std::string_view word;
  MeansLayout layout;
};
inline constexpr std::array<LayoutWord, 6> MEANS_LAYOUT_WORDS = {{{"parallel", MeansLayout::parallel},
                                                                  {"paired", MeansLayout::paired},
                                                                  {"onesample", MeansLayout::onesample},
                                                                  {"crossover", MeansLayout::crossover},
                                                                  {"replicate-2x2x4", MeansLayout::replicate_2x2x4},
                                                                  {"replicate-2x2x3", MeansLayout::replicate_2x2x3}}};

// The layout and, for parallel groups, the second group's size over the first's (> 0).
struct MeansStudy {
  MeansLayout layout = MeansLayout::parallel;
  double ratio = 1;
};

// Why `study` is no design: parallel groups whose ratio is not a positive
// finite number; empty when it is one.
std::optional<DesignRefusal> study_refusal(const MeansStudy& study);

// The standard error of the estimated difference per unit s, and its degrees of freedom.
struct DifferenceEstimate {
  double se_per_sd;  // SE / s
  double df;         // ν
  std::int32_t total;  // the subjects in all (N1 + N2 for parallel groups)
};

// The estimate at N (see MeansLayout for what N counts). Empty where the
// layout has no degree of freedom at N (ν < 1) or N2 would pass the largest
// sample size.
std::optional<DifferenceEstimate> difference_estimate(const MeansStudy& study, std::int32_t n);

// The smallest N with at least one degree of freedom: 2 for every layout but
// the crossover (3), and 1 for parallel groups whose second group then has 2
// or more (ratio above 1).
std::int32_t least_means_size(const MeansStudy& study);

// The step of the sizes a sample size search tries: 2 for the crossover and
// replicate layouts (their two sequences balanced), 1 for the others.
std::int32_t means_size_step(const MeansStudy& study);

// The smallest N, a multiple of means_size_step from least_means_size up to
// `ceiling`, at which power(N) reaches `target` (smallest_size_reaching over
// the multiples). Empty when none does.
template <typename Power>
std::optional<std::int32_t> balanced_size_reaching(const MeansStudy& study, double target, std::int32_t ceiling,
                                                   const Power& power) {
  const std::int32_t step = means_size_step(study);
  const std::int32_t least = (least_means_size(study) + step - 1) / step;
  const std::optional<std::int32_t> multiple = smallest_size_reaching(
      target, least, ceiling / step, [&](std::int32_t m) { return power(m * step); });
  if (!multiple) return std::nullopt;
  return *multiple * step;
}

// The SD on the log scale of a log-normal variable of coefficient of
// variation cv: √(ln(1 + cv²)). Domain: cv > 0.
double log_scale_sd(double cv);

}  // namespace quorvan

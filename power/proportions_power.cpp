#include "power/proportions_power.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "distributions/normal.h"
#include "power/plan.h"
#include "power/second_group.h"

namespace quorvan {
namespace {

// A size from its real value plus the round-up allowance 0.999999, or empty
// when the truncated value would not be a sample size (also for NaN).
std::optional<std::int32_t> rounded_up_size(double size) {
  const double shifted = size + 0.999999;
  if (!(shifted < static_cast<double>(LARGEST_SAMPLE_SIZE) + 1)) return std::nullopt;
  return static_cast<std::int32_t>(shifted);
}

// The one-sided level, or α/2 for the two-sided test.
double tail_level(const ProportionsDesign& design) {
  return design.alternative == Alternative::two_sided ? design.level / 2 : design.level;
}

// Δ, the difference on the side of the alternative (negative when p2 lies
// on the other side), or |p2 − p1| for the two-sided test.
double signed_difference(const ProportionsDesign& design, double first, double second) {
  switch (design.alternative) {
    case Alternative::greater:
      return second - first;
    case Alternative::less:
      return first - second;
    case Alternative::two_sided:
      break;
  }
  return std::fabs(second - first);
}

// √((r + 1)·p̄·(1 − p̄)) and √(r·p1·(1 − p1) + p2·(1 − p2)): the standard
// deviations of √(r·N1)·(p̂2 − p̂1) under the null and the alternative.
double null_deviation(const ProportionsDesign& design) {
  return std::sqrt((design.ratio + 1) * design.pooled * (1 - design.pooled));
}

double alternative_deviation(const ProportionsDesign& design) {
  return std::sqrt(design.ratio * design.first * (1 - design.first) + design.second * (1 - design.second));
}

double normal_approximation_power(const ProportionsDesign& design, std::int32_t first_size) {
  const double scale = std::sqrt(design.ratio * first_size);  // √(r·N1)
  const double correction = design.method == ProportionsMethod::corrected ? (design.ratio + 1) / (2 * scale) : 0;
  const double x = (signed_difference(design, design.first, design.second) * scale - correction -
                    normal_upper_point(tail_level(design)) * null_deviation(design)) /
                   alternative_deviation(design);
  return normal_probability_below(x);
}

double arcsine_power(const ProportionsDesign& design, std::int32_t first_size) {
  const double h = signed_difference(design, 2 * std::asin(std::sqrt(design.first)),
                                     2 * std::asin(std::sqrt(design.second)));
  const double x = h * std::sqrt(first_size * (design.ratio / (design.ratio + 1))) -
                   normal_upper_point(tail_level(design));
  return normal_probability_below(x);
}

// The console dialogue's classic formula, with AS 66 and AS 70; the
// quantile of 1 − α/2 is 0 below a level of about 2e-16.
double classic_critical_deviate(const ProportionsDesign& design) {
  if (design.alternative != Alternative::two_sided) return normal_quantile(1 - design.level);
  return normal_quantile(1 - design.level / 2);
}

double classic_power(const ProportionsDesign& design, std::int32_t first_size) {
  const double r = design.ratio;
  const double c = design.correction;
  const double n1 = first_size;
  double effective = n1 - c + c * c / (4 * n1);
  if (effective < 0) effective = 0;  // rounding near N1 = c/2, where it is exactly 0
  const double x = (classic_critical_deviate(design) * null_deviation(design) -
                    signed_difference(design, design.first, design.second) * std::sqrt(r * effective)) /
                   alternative_deviation(design);
  return normal_tail(x, true);
}

std::optional<std::int32_t> classic_first_size(const ProportionsDesign& design, double target) {
  const double r = design.ratio;
  const double c = design.correction;
  const double z_beta = normal_quantile(1 - target);  // 0 where 1 − target leaves the quantile's range
  const double difference = signed_difference(design, design.first, design.second);
  if (!(difference > 0)) return std::nullopt;
  const double x = (classic_critical_deviate(design) * null_deviation(design) - z_beta * alternative_deviation(design)) /
                   (std::sqrt(r) * difference);
  const double uncorrected = x * x;
  if (uncorrected == 0) return rounded_up_size(c / 2);  // the correction's limit; 2c/0 is undefined
  const double root = 1 + std::sqrt(1 + 2 * c / uncorrected);
  return rounded_up_size((uncorrected / 4) * (root * root));
}

// The last N1 whose second group is one subject (r·N1 up to 1, within the
// rounding allowance): up to there N2 stays 1 and only N1 grows.
std::int32_t last_single_second(double ratio) {
  const auto single = [&](std::int32_t n) { return second_group_size(ratio, n) == 1; };
  if (!single(1)) return 0;
  if (single(LARGEST_SAMPLE_SIZE)) return LARGEST_SAMPLE_SIZE;
  std::int32_t with = 1;
  std::int32_t without = LARGEST_SAMPLE_SIZE;
  while (without - with > 1) {
    const std::int32_t middle = with + (without - with) / 2;
    (single(middle) ? with : without) = middle;
  }
  return with;
}

// The peak of the power of a one-sided test against the other side, for
// the ratio as given: c/2 corrected, where −|Δ|·√(r·N1) − k is largest
// (whichever of the two whole sizes around it has the higher power), 1
// otherwise; at most `last`.
std::int32_t formula_peak(const ProportionsDesign& design, std::int32_t last) {
  if (design.method != ProportionsMethod::corrected) return std::min<std::int32_t>(1, last);
  const double peak = design.correction / 2;
  if (!(peak < last)) return last;
  const auto below = static_cast<std::int32_t>(std::max(1.0, std::floor(peak)));
  const std::int32_t above = below + 1;
  return proportions_power(design, above) > proportions_power(design, below) ? above : below;
}

// The size up to which the power rises: the last with a second group, or
// for a one-sided test against the other side its peak: that of the
// formula, or the last N1 of a one-subject second group where N1 alone grows
// (the whole groups' ratio 1/N1 falling with it), whichever has the higher power.
std::int32_t rising_until(const ProportionsDesign& design) {
  const std::int32_t last = largest_first_size(design.ratio);
  if (signed_difference(design, design.first, design.second) > 0) return last;
  const std::int32_t peak = formula_peak(design, last);
  const std::int32_t single = std::min(last_single_second(design.ratio), last);
  if (single >= 1 && proportions_power(design, single) > proportions_power(design, peak)) return single;
  return peak;
}

}  // namespace

ProportionsDesign make_proportions_design(double level, double first, double second, double ratio) {
  ProportionsDesign design{level, first, second, ratio, 0, 0, 0};
  design.difference = std::fabs(second - first);
  design.pooled = (ratio * second + first) / (ratio + 1);
  design.correction = (ratio + 1) / (ratio * design.difference);
  return design;
}

ProportionsDesign make_proportions_design(double level, double first, double second, double ratio,
                                          Alternative alternative, ProportionsMethod method) {
  ProportionsDesign design = make_proportions_design(level, first, second, ratio);
  design.alternative = alternative;
  design.method = method;
  return design;
}

ProportionsDesign make_proportions_design(double level, double first, double second, double ratio,
                                          Alternative alternative, bool corrected) {
  return make_proportions_design(level, first, second, ratio, alternative,
                                 corrected ? ProportionsMethod::corrected : ProportionsMethod::uncorrected);
}

const char* proportions_method_name(ProportionsMethod method) {
  switch (method) {
    case ProportionsMethod::corrected:
      return "normal approximation, continuity corrected";
    case ProportionsMethod::uncorrected:
      return "normal approximation";
    case ProportionsMethod::arcsine:
      return "arcsine (Cohen's h)";
    case ProportionsMethod::dialogue_classic:
      break;
  }
  return "normal approximation, continuity corrected (classic)";
}

double proportions_power(const ProportionsDesign& design, std::int32_t first_size) {
  if (design.method == ProportionsMethod::dialogue_classic) return classic_power(design, first_size);
  const std::optional<double> ratio = whole_group_ratio(design.ratio, first_size);
  if (!ratio) return std::numeric_limits<double>::quiet_NaN();
  const ProportionsDesign whole =
      *ratio == design.ratio
          ? design
          : make_proportions_design(design.level, design.first, design.second, *ratio, design.alternative,
                                    design.method);
  if (design.method == ProportionsMethod::arcsine) return arcsine_power(whole, first_size);
  return normal_approximation_power(whole, first_size);
}

std::optional<std::int32_t> proportions_first_size(const ProportionsDesign& design, double target) {
  if (design.method == ProportionsMethod::dialogue_classic) return classic_first_size(design, target);
  const auto reaches = [&](std::int32_t n) { return proportions_power(design, n) >= target; };
  std::int32_t high = rising_until(design);
  if (high < 1 || !reaches(high)) return std::nullopt;  // also for a power that is not a number
  std::int32_t low = 0;  // below every size; reaches(high) holds throughout
  while (high - low > 1) {
    const std::int32_t middle = low + (high - low) / 2;
    (reaches(middle) ? high : low) = middle;
  }
  return high;
}

std::optional<std::int32_t> second_group_size(double ratio, std::int32_t first_size) {
  const std::optional<std::int32_t> size = rounded_up_size(first_size * ratio);
  if (!size) return std::nullopt;
  return std::max<std::int32_t>(*size, 1);  // a group has somebody in it
}

}  // namespace quorvan

namespace quorvan {
namespace {

PowerRow proportions_row(const ProportionsDesign& design, std::int32_t first_size) {
  return {first_size, proportions_power(design, first_size), second_group_size(design.ratio, first_size)};
}

}  // namespace

TableOutcome proportions_table(const ProportionsDesign& design, const Plan& plan, TableObserver& observer,
                               const WorkLimits& limits) {
  if (const auto* range = std::get_if<SizeRange>(&plan)) {
    observer.table_starts();
    TableEnd end = TableEnd::complete;
    walk_sample_sizes(*range, limits.largest_size, [&](std::int32_t first_size) {
      if (observer.stop_requested()) {
        end = TableEnd::stopped;
        return false;
      }
      observer.computing(first_size);
      observer.row(proportions_row(design, first_size));
      return true;
    });
    return {end};
  }
  const std::optional<std::int32_t> first_size = proportions_first_size(design, std::get<PowerTarget>(plan).power);
  // A first group whose second one passes the largest sample size has no test.
  if (!first_size || *first_size > largest_first_size(design.ratio)) return {TableEnd::out_of_reach};
  observer.table_starts();
  if (observer.stop_requested()) return {TableEnd::stopped};
  observer.computing(*first_size);
  observer.row(proportions_row(design, *first_size));
  return {TableEnd::reached, *first_size};
}

}  // namespace quorvan

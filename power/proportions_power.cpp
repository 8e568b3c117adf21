#include "power/proportions_power.h"

#include <algorithm>
#include <cmath>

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

// z(1 − α/2), the critical deviate of the two-sided test (z(1 − α) of a
// one-sided one); 0 for a level below about 2e-16, where 1 − α/2 rounds to
// 1, outside the quantile's range.
double critical_deviate(const ProportionsDesign& design) {
  if (design.alternative != Alternative::two_sided) return normal_quantile(1 - design.level);
  return normal_quantile(1 - design.level / 2);
}

// d, or for a one-sided test the difference on the side of its alternative
// (negative when p2 lies on the other side).
double tested_difference(const ProportionsDesign& design) {
  switch (design.alternative) {
    case Alternative::greater:
      return design.second - design.first;
    case Alternative::less:
      return design.first - design.second;
    case Alternative::two_sided:
      break;
  }
  return design.difference;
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
                                          Alternative alternative, bool corrected) {
  ProportionsDesign design = make_proportions_design(level, first, second, ratio);
  design.alternative = alternative;
  design.corrected = corrected;
  return design;
}

double proportions_power(const ProportionsDesign& design, std::int32_t first_size) {
  const double r = design.ratio;
  const double p1 = design.first;
  const double p2 = design.second;
  const double pooled = design.pooled;
  const double c = design.correction;
  const double n1 = first_size;
  double effective = design.corrected ? n1 - c + c * c / (4 * n1) : n1;
  if (effective < 0) effective = 0;  // rounding near N1 = c/2, where it is exactly 0
  const double x = (critical_deviate(design) * std::sqrt((r + 1) * pooled * (1 - pooled)) -
                    tested_difference(design) * std::sqrt(r * effective)) /
                   std::sqrt(r * p1 * (1 - p1) + p2 * (1 - p2));
  return normal_tail(x, true);
}

std::optional<std::int32_t> proportions_first_size(const ProportionsDesign& design, double target) {
  const double r = design.ratio;
  const double p1 = design.first;
  const double p2 = design.second;
  const double pooled = design.pooled;
  const double c = design.correction;
  const double z_beta = normal_quantile(1 - target);  // 0 where 1 − target leaves the quantile's range
  const double difference = tested_difference(design);
  // A one-sided test against the other side never reaches more than its level.
  if (!(difference > 0)) return std::nullopt;
  const double x = (critical_deviate(design) * std::sqrt((r + 1) * pooled * (1 - pooled)) -
                    z_beta * std::sqrt(r * p1 * (1 - p1) + p2 * (1 - p2))) /
                   (std::sqrt(r) * difference);
  const double uncorrected = x * x;
  if (!design.corrected) return rounded_up_size(uncorrected);
  if (uncorrected == 0) return rounded_up_size(c / 2);  // the correction's limit; 2c/0 is undefined
  const double root = 1 + std::sqrt(1 + 2 * c / uncorrected);
  return rounded_up_size((uncorrected / 4) * (root * root));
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

#include "power/correlation_power.h"

#include <cmath>
#include <limits>
#include <optional>

#include "distributions/correlation.h"
#include "distributions/correlation_exact.h"
#include "distributions/incomplete_beta.h"
#include "distributions/normal.h"
#include "distributions/routine_failure.h"
#include "power/plan.h"

namespace quorvan {

namespace {

// The classic power is kept while its own error bound stays below this; past
// it the exact power is taken. A fifth of the 1e-7 promised, as a margin for a
// bound that is an estimate.
constexpr double CLASSIC_ERROR_LIMIT = 2e-8;
// Density recurrence steps that one classic distribution function may spend
// (some 0.3 s): past them the exact power, which costs microseconds, is taken.
constexpr double CLASSIC_WORK_BUDGET = 536870912.0;  // 2^29

}  // namespace

CorrelationPowerParts correlation_power_parts(double level, std::int32_t pairs, double rho) {
  CorrelationPowerParts parts;
  const double df = static_cast<double>(pairs) - 2.0;
  const double rc = critical_correlation(level, df);  // fails first, with the classic codes
  const CriticalSquare critical = critical_correlation_square(level, df);
  parts.exact = correlation_square_tail(pairs, critical, rho);
  // The classic critical value's error, carried to the power by the density
  // of R² at the critical square (to first order: a decision, not a result).
  const double classic_square_error = std::fabs(rc * rc - critical.square);
  if (classic_square_error != 0.0) {
    parts.critical_error_bound = parts.exact ? parts.exact->density * classic_square_error
                                             : std::numeric_limits<double>::infinity();
  }
  if (parts.critical_error_bound > CLASSIC_ERROR_LIMIT && parts.exact) return parts;
  // Without an exact power the classic one is computed whatever it costs.
  const double budget = parts.exact ? CLASSIC_WORK_BUDGET : std::numeric_limits<double>::infinity();
  const std::optional<BoundedProbability> lower = correlation_cdf_with_bound(pairs, -rc, rho, budget);
  if (!lower) return parts;
  const std::optional<BoundedProbability> upper = correlation_cdf_with_bound(pairs, rc, rho, budget);
  if (!upper) return parts;
  parts.classic = 1 + lower->value - upper->value;
  parts.classic_error_bound = parts.critical_error_bound + lower->error_bound + upper->error_bound;
  return parts;
}

double correlation_power(double level, std::int32_t pairs, double rho) {
  const CorrelationPowerParts parts = correlation_power_parts(level, pairs, rho);
  if (parts.classic && (parts.classic_error_bound <= CLASSIC_ERROR_LIMIT || !parts.exact)) return *parts.classic;
  return parts.exact->tail;  // there is a classic power whenever there is no exact one
}

namespace {

// P(R > √c | rho): the exact tail, or 1 − correlation_cdf where it has none.
double upper_tail(std::int32_t pairs, const CriticalSquare& critical, double rho) {
  if (const std::optional<double> exact = correlation_upper_tail(pairs, critical, rho)) return *exact;
  std::int32_t fault = 0;
  return 1 - correlation_cdf(pairs, std::sqrt(critical.square), rho, fault);  // valid arguments: no fault
}

}  // namespace

double one_sided_correlation_power(double level, std::int32_t pairs, double rho) {
  const double df = static_cast<double>(pairs) - 2.0;
  // 2·level and 2·(1 − level) are exact; NaN goes to the second, which refuses it.
  const bool positive_critical = level < 0.5;
  const CriticalSquare critical = critical_correlation_square(positive_critical ? 2 * level : 2 * (1 - level), df);
  if (!(std::fabs(rho) < 1)) throw RoutineFailure(3);
  if (positive_critical) return upper_tail(pairs, critical, rho);
  return 1 - upper_tail(pairs, critical, -rho);
}

double correlation_design_power(const CorrelationDesign& design, std::int32_t pairs) {
  switch (design.alternative) {
    case Alternative::greater:
      return one_sided_correlation_power(design.level, pairs, design.rho);
    case Alternative::less:
      return one_sided_correlation_power(design.level, pairs, -design.rho);
    case Alternative::two_sided:
      break;
  }
  return correlation_power(design.level, pairs, design.rho);
}

namespace {

// Whether Fisher's bound on the pairs, ((z_level + z(target_share)) / atanh ρ)² + 3,
// passes four times the largest sample size; false where a quantile is out
// of range (a share at or below 0: met at once) or the deviate is not positive.
bool fisher_bound_beyond_largest(double upper_share, double target_share, double magnitude) {
  constexpr double SAFETY_FACTOR = 4;
  std::int32_t fault = 0;
  const double z_level = normal_quantile(upper_share, fault);
  if (fault != 0) return false;
  const double z_target = normal_quantile(target_share, fault);
  if (fault != 0) return false;
  const double deviate = z_level + z_target;
  if (!(deviate > 0)) return false;
  const double ratio = deviate / std::atanh(magnitude);
  const double least_pairs = ratio * ratio + 3;  // infinite for a vanishing ρ
  return least_pairs > SAFETY_FACTOR * LARGEST_SAMPLE_SIZE;
}

}  // namespace

bool correlation_target_beyond_reach(double level, double target, double rho) {
  return fisher_bound_beyond_largest(1 - level / 2, target - level / 2, std::fabs(rho));
}

bool correlation_target_beyond_reach(const CorrelationDesign& design, double target) {
  if (design.alternative == Alternative::two_sided) {
    return correlation_target_beyond_reach(design.level, target, design.rho);
  }
  const double rho = design.alternative == Alternative::less ? -design.rho : design.rho;
  if (!(rho > 0)) return target >= design.level;  // the power stays below the level
  return fisher_bound_beyond_largest(1 - design.level, target, rho);
}

}  // namespace quorvan

namespace quorvan {
namespace {

double power_at(const CorrelationDesign& design, std::int32_t pairs, TableObserver& observer) {
  observer.computing(pairs);
  return correlation_design_power(design, pairs);
}

TableOutcome range_table(const CorrelationDesign& design, const SizeRange& range, TableObserver& observer,
                         std::int32_t ceiling) {
  observer.table_starts();
  TableEnd end = TableEnd::complete;
  walk_sample_sizes(range, ceiling, [&](std::int32_t pairs) {
    if (observer.stop_requested()) {
      end = TableEnd::stopped;
      return false;
    }
    observer.row({pairs, power_at(design, pairs, observer), std::nullopt});
    return true;
  });
  return {end};
}

// The bisection of (lo, hi], where the power at hi reaches the target and the
// power at lo does not: the smallest size found to reach it, and its power.
PowerRow bisect(const CorrelationDesign& design, double target, std::int32_t lo, std::int32_t hi, double power_hi,
                TableObserver& observer) {
  do {
    const std::int32_t mid = (lo + hi) / 2;  // hi ≤ 2^30: no overflow
    const double power_mid = power_at(design, mid, observer);
    if (power_mid < target) {
      lo = mid;
    } else {
      hi = mid;
      power_hi = power_mid;
    }
  } while (hi - lo > 1);
  return {hi, power_hi, std::nullopt};
}

TableOutcome target_table(const CorrelationDesign& design, double target, TableObserver& observer,
                          std::int32_t ceiling) {
  const double power3 = power_at(design, 3, observer);
  const double power4 = power_at(design, 4, observer);
  if (power3 <= target && power4 <= target && correlation_target_beyond_reach(design, target)) {
    return {TableEnd::out_of_reach};  // instead of a search that could not end
  }
  observer.table_starts();
  if (observer.stop_requested()) return {TableEnd::stopped};
  observer.row({3, power3, std::nullopt});
  if (power3 > target) return {TableEnd::reached, 3};
  if (observer.stop_requested()) return {TableEnd::stopped};
  observer.row({4, power4, std::nullopt});
  if (power4 > target) return {TableEnd::reached, 4};

  std::int32_t pairs = 4;
  double power = power4;
  do {
    if (pairs > ceiling / 2) return {TableEnd::out_of_reach};  // doubling would pass the largest size
    pairs *= 2;
    power = power_at(design, pairs, observer);
    if (observer.stop_requested()) return {TableEnd::stopped};
    observer.row({pairs, power, std::nullopt});
  } while (!(power >= target));

  const PowerRow last = bisect(design, target, pairs / 2, pairs, power, observer);
  if (observer.stop_requested()) return {TableEnd::stopped};
  observer.row(last);
  return {TableEnd::reached, last.size};
}

}  // namespace

TableOutcome correlation_table(const CorrelationDesign& design, const Plan& plan, TableObserver& observer,
                               const WorkLimits& limits) {
  if (const auto* range = std::get_if<SizeRange>(&plan)) {
    return range_table(design, *range, observer, limits.largest_size);
  }
  return target_table(design, std::get<PowerTarget>(plan).power, observer, limits.largest_size);
}

}  // namespace quorvan

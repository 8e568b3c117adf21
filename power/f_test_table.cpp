// The power table of the F tests (modes 1 to 5): the exact power at each
// sample size N per cell from the noncentral F distribution with df1, df2(N)
// and noncentrality N·λ₁, beyond the upper α point of the central F.
//
// A power target starts its search from a large-sample estimate: the
// noncentrality at which a chi-square test with df1 degrees of freedom at the
// same level reaches the power, divided by λ₁.
//
// Accuracy: the printed powers agree with an independent computation to one
// unit in the fifth decimal while df2 stays below about 10⁴. The critical
// value comes from y = I⁻¹(df2/2, df1/2; α), which the inverse finds to an
// absolute 1e-7 or so; F = ((1 − y)/y)·(df2/df1) multiplies that error by
// df2, so beyond that the fourth decimal drifts, and from df2 near 10⁸ on y
// no longer moves from the inverse's starting clamp and the powers are wrong.
#include <cmath>
#include <cstdint>

#include "dialogue/core/console.h"
#include "dialogue/core/fields.h"
#include "dialogue/core/question.h"
#include "distributions/incomplete_beta.h"
#include "distributions/incomplete_gamma.h"
#include "distributions/noncentral_chi_square.h"
#include "distributions/noncentral_f.h"
#include "power/power.h"
#include "power/table_rows.h"

namespace quorvan {
namespace {

void write_heading(const RoundSettings& s) {
  write_both({"", "", " Level of the test:  " + format_fixed(s.level, 6, 4),
              " Non-centrality parameter: " + format_general(s.noncentrality_per_unit) + " *  sample size"});
}

// λ₁ overflows for huge effects or a tiny standard deviation and underflows
// to 0 for tiny effects over a huge one; no power can be computed then.
bool noncentrality_usable(double per_unit) { return std::isfinite(per_unit) && per_unit > 0; }

// The denominator degrees of freedom at `n` per cell, in doubles: the counts
// may be as large as 2147483647, whose products leave every integer type.
double denominator_df(const RoundSettings& s, double n) {
  const double k = s.groups;
  const double a = s.factor_a_levels;
  const double b = s.factor_b_levels;
  switch (s.mode) {
    case 1:
      return (n - 1) * k;
    case 2:
      return s.interactions ? (n - 1) * a * b : a * b * n - a - b + 1;
    case 3:
    case 4:  // the paired t-test leaves k = 2: df2 = N − 1
      return (k - 1) * (n - 1);
    default:
      return s.c1 * n - s.c0;
  }
}

// 10 raised to log10(n_est) − log10(50) truncated toward zero, at least 1:
// the step is 1 below an estimate of 500, 10 below 5000, and so on. A zero
// estimate has log10 = −inf and takes the step 1 like any small one.
std::int32_t search_increment(double n_est) {
  const double e = std::trunc(std::log10(n_est) - std::log10(50.0));
  std::int32_t increment = 1;
  for (int i = 0; i < e; ++i) increment *= 10;
  return increment;
}

// Whether the round asks more work than a fuzz harness allows (never for users).
bool beyond_work_bounds(const RoundSettings& s) {
  const FTestWorkBounds bounds = f_test_work_bounds();
  return s.numerator_df > bounds.numerator_df || s.noncentrality_per_unit > bounds.noncentrality_per_unit;
}

// Chooses start, largest size and increment of a power target from the
// large-sample estimate n_est, stored in `s`. Returns false, storing nothing,
// when n_est is not finite or reaches the largest sample size: no walk of
// 32-bit sizes can get there, and the conversions below would not hold it.
bool choose_search_range(RoundSettings& s) {
  const double df1 = s.numerator_df;
  const double x = chi_square_quantile(1 - s.level, df1);
  const double lambda_required = chi_square_noncentrality(x, df1, 1 - s.required_power);
  const double n_est = lambda_required / s.noncentrality_per_unit;
  if (!(n_est < sample_size_ceiling())) return false;

  const auto i0 = static_cast<std::int32_t>(n_est);
  const auto m = static_cast<std::int32_t>(0.05 * n_est);
  std::int32_t start = i0 - 10;
  if (start < 1) start = 1;
  if (m > 10) start = i0 - m;  // 5 % below the estimate from 220 on
  const std::int32_t increment = search_increment(n_est);
  s.start_size = start / increment * increment;
  s.largest_size = LARGEST_SAMPLE_SIZE;
  s.increment = increment;
  return true;
}

// One row per sample size of the range, until the power passes the target.
void write_rows(const RoundSettings& s) {
  const double df1 = s.numerator_df;
  walk_sample_sizes(s.start_size, s.largest_size, s.increment, [&](std::int32_t n) {
    const double size = n;
    const double lambda = size * s.noncentrality_per_unit;
    const double df2 = denominator_df(s, size);
    if (df2 < 1) return true;  // no row, and not tested against the target
    const double y = inverse_incomplete_beta(df2 / 2, df1 / 2, s.level);
    const double f_critical = ((1 - y) / y) * (df2 / df1);
    const double power = noncentral_f_tail(f_critical, df1, df2, lambda);
    write_power_row(n, power);
    return !(power > s.required_power);  // a size range never stops: its target is >= 1
  });
}

}  // namespace

void f_test_power_table(RoundSettings& s) {
  // The two factor design's noncentrality per cell counts the b cells of each level of A.
  if (s.mode == 2) s.noncentrality_per_unit = s.factor_b_levels * s.noncentrality_per_unit;
  write_heading(s);
  if (!noncentrality_usable(s.noncentrality_per_unit)) {
    write_both({" The noncentrality parameter cannot be computed from these values; no table is shown."});
  } else if (beyond_work_bounds(s) || (s.required_power < 1 && !choose_search_range(s))) {
    write_size_out_of_reach();
  } else {
    write_column_heading();
    write_rows(s);
  }
  ask_continue();
}

}  // namespace quorvan

#include "power/f_test.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "distributions/incomplete_beta.h"
#include "distributions/incomplete_gamma.h"
#include "distributions/noncentral_chi_square.h"
#include "distributions/noncentral_f.h"
#include "distributions/precise_f.h"
#include "distributions/routine_failure.h"
#include "power/rows_ahead.h"

namespace quorvan {

double FTestDesign::denominator_df(double n) const {
  switch (form) {
    case DenominatorForm::one_way:
      return (n - 1) * groups;
    case DenominatorForm::two_way_with_interactions:
      return (n - 1) * groups * levels_b;
    case DenominatorForm::two_way_main_effects:
      return groups * levels_b * n - groups - levels_b + 1;
    case DenominatorForm::blocks:
      return (groups - 1) * (n - 1);
    case DenominatorForm::generic:
      break;
  }
  return c1 * n - c0;
}

FTestDesign one_way_design(double level, std::int32_t groups, double noncentrality_per_unit) {
  FTestDesign design{level, groups - 1.0, noncentrality_per_unit, DenominatorForm::one_way};
  design.groups = groups;
  return design;
}

FTestDesign two_way_design(double level, std::int32_t levels_a, std::int32_t levels_b, bool interactions,
                           double noncentrality_per_level) {
  const DenominatorForm form =
      interactions ? DenominatorForm::two_way_with_interactions : DenominatorForm::two_way_main_effects;
  FTestDesign design{level, levels_a - 1.0, levels_b * noncentrality_per_level, form};
  design.groups = levels_a;
  design.levels_b = levels_b;
  return design;
}

FTestDesign two_way_interaction_design(double level, std::int32_t levels_a, std::int32_t levels_b,
                                       double noncentrality_per_level) {
  FTestDesign design{level, (levels_a - 1.0) * (levels_b - 1.0), levels_b * noncentrality_per_level,
                     DenominatorForm::two_way_with_interactions};
  design.groups = levels_a;
  design.levels_b = levels_b;
  return design;
}

FTestDesign blocks_design(double level, std::int32_t treatments, double noncentrality_per_unit) {
  FTestDesign design{level, treatments - 1.0, noncentrality_per_unit, DenominatorForm::blocks};
  design.groups = treatments;
  return design;
}

FTestDesign paired_design(double level, double noncentrality_per_unit) {
  FTestDesign design{level, 1, noncentrality_per_unit, DenominatorForm::blocks};
  design.groups = 2;
  return design;
}

FTestDesign generic_f_design(double level, double numerator_df, double c1, double c0, double c) {
  FTestDesign design{level, numerator_df, c, DenominatorForm::generic};
  design.c1 = c1;
  design.c0 = c0;
  return design;
}

double effects_sum_of_squares(std::span<const double> effects) {
  double sum = 0;
  for (const double effect : effects) sum = sum + effect;
  const double mean = sum / static_cast<double>(effects.size());
  double ss = 0;
  for (const double effect : effects) ss = ss + (effect - mean) * (effect - mean);
  return ss;
}

double range_sum_of_squares(std::int32_t groups, double range) {
  const double k = groups;
  const double h = range / (k - 1);
  return ((std::pow(k, 3.0) - k) * h) * h / 12;
}

double noncentrality_from_sum_of_squares(double sum_of_squares, double sd) { return sum_of_squares / (sd * sd); }

double noncentrality_from_effect_ratio(double effect_ratio, std::int32_t groups) { return effect_ratio * groups; }

double paired_noncentrality(double difference, double sd) { return (difference / sd) * (difference / sd); }

bool noncentrality_usable(const FTestDesign& design) {
  return std::isfinite(design.noncentrality_per_unit) && design.noncentrality_per_unit > 0;
}

namespace {

// The tail whose probability is the power at `size` per cell with
// df2 = df2(size), from y = I⁻¹(df2/2, df1/2; α).
NoncentralFTail tail_beyond_critical_value(const FTestDesign& design, double size, double df2, double y) {
  const double df1 = design.numerator_df;
  const double f_critical = ((1 - y) / y) * (df2 / df1);
  return {f_critical, df1, df2, size * design.noncentrality_per_unit};
}

// Each power is computed precisely first (distributions/precise_f.h, within
// 1e-12). The classic computation above (the inverse's Newton search to an
// absolute 1e-7, the Poisson passes that end at their first small term)
// is checked: kept wherever its own run-time quantities bound its error below
// ACCEPTED_BOUND, or where it agrees with the precise power within
// KEPT_DIFFERENCE. That checked value is what the tables printed and
// compared before the precise power came first; it is computed only where
// it could print other five decimals than the precise power, and kept only
// where it does, and it decides a power target's comparison where the
// precise power lies close to the target. So the tables print and search as
// the classic computation did wherever it was within 1e-7 of the exact
// power, every power is within 1e-7 of it, and all but some 3 in 10⁴
// (those kept for their digits) within 1e-12.
constexpr double ACCEPTED_BOUND = 8e-8;
constexpr double KEPT_DIFFERENCE = 5e-8;

// A bound on |classic power − exact power| from the classic computation's
// own quantities:
// - the critical value: the root y lies about `last_step` (plus the rounding
//   of 1 − y) from where the search stopped, and the power moves by at most
//   the alternative's density there times that distance. With x = 1 − y the
//   alternative's variable, a = df1/2, b = df2/2, h = λ/2 and P the power,
//   its density is Σ w(k)·pdf(x; a + k, b) with the Poisson weights w, and
//   each pdf(x; p, q) ≤ min(p·I, q·(1 − I))/(x·(1 − x)) for I = I_x(p, q);
//   as I falls with k while a + k rises, the sum is at most
//   min((a + h)·(1 − P), b·P)/(x·(1 − x)). That uses the classic P, so a step
//   that is not small against x and 1 − x sends the row to the precise path;
// - the Poisson mass the tail's passes left out (BoundedTail::unsummed);
// - a mode beyond the 32-bit term index, where the tail is the limit for
//   λ → ∞, exact only while df1·F ≤ λ/100.
// - the beta ratios' series: each stops at a term below 1e-8 of its sum,
//   and where its terms shrink by a factor near its point xx the terms left
//   out add up to some 1e-8·xx/(1 − xx) of the sum, an error of that
//   fraction of the tail the series sums. At the critical value that error in
//   the ratio moves the root by it over the central density there; in the
//   power's terms it weighs at most the power P on the series run on 1 − x
//   (those with x·(df1/2 + k + df2/2) > df1/2 + k, if any) and 1 − P on the others.
double series_error(double xx) { return 1e-8 * xx / (1 - xx); }

// The series error of the ratio at the inverse's root y of I_y(p, q) = α,
// p = df2/2, q = df1/2: the search runs on the lower tail min(α, 1 − α).
double root_ratio_error(double y, double p, double q, double alpha) {
  const bool upper = alpha > 0.5;
  const double xs = upper ? 1 - y : y;
  const double pp = upper ? q : p;
  const double qq = upper ? p : q;
  const double tail = upper ? 1 - alpha : alpha;
  return xs * (pp + qq) <= pp ? series_error(xs) * tail : series_error(1 - xs) * (1 - tail);
}

// A mode beyond the 32-bit term index: the classic tail is the limit for
// λ → ∞, exact within 1e-11 while df1·F ≤ λ/100, where an error in F
// changes nothing.
bool limit_tail(const NoncentralFTail& tail) { return tail.lambda / 2 + 0.499999 >= 2147483648.0; }

// How far the classic critical value may lie from the exact one, on the beta
// variable; infinite when that is not small against x and 1 − x.
double critical_distance(const FTestDesign& design, const NoncentralFTail& tail, const BetaQuantile& critical) {
  const double y = critical.x;
  const double x = 1.0 - y;
  const double root_error = root_ratio_error(y, tail.df2 / 2, tail.df1 / 2, design.level) / critical.density;
  const double distance = critical.last_step + root_error + 2.3e-16;  // and the rounding of 1 − y
  return distance < 1e-3 * std::min(x, y) ? distance : std::numeric_limits<double>::infinity();
}

double classic_error_bound(const FTestDesign& design, const NoncentralFTail& tail, const BetaQuantile& critical,
                           double power, double unsummed) {
  if (limit_tail(tail)) return tail.df1 * tail.f <= tail.lambda / 100 ? 0.0 : std::numeric_limits<double>::infinity();
  const double x = 1.0 - critical.x;
  const double a = tail.df1 / 2;
  const double b = tail.df2 / 2;
  const double h = tail.lambda / 2;
  const double density = std::min((a + h) * (1 - power), b * power) / (x * critical.x);
  const bool some_complemented = x * (a + b) > a;
  const double ratios_error = (some_complemented ? series_error(1 - x) * power : 0.0) + series_error(x) * (1 - power);
  return density * critical_distance(design, tail, critical) + ratios_error + unsummed;
}

// Whether the classic tail need not be summed, since the row goes to the
// precise path whatever it gives: its critical value is not close, or the
// tail is a long sum (a Poisson mean beyond COSTLY_POISSON_MEAN, some 10⁴
// terms and more, each a long series: a tenth of a second at λ = 2·10⁶)
// whose critical value is not close enough for any power not within a
// hair of 0 or 1.
bool classic_tail_wasted(const FTestDesign& design, const NoncentralFTail& tail, const BetaQuantile& critical) {
  constexpr double COSTLY_POISSON_MEAN = 1e4;
  if (limit_tail(tail)) return false;
  const double distance = critical_distance(design, tail, critical);
  const double h = tail.lambda / 2;
  if (std::isinf(distance)) return true;
  const double widest_density = std::min(tail.df1 / 2 + h, tail.df2 / 2) / ((1.0 - critical.x) * critical.x);
  return h > COSTLY_POISSON_MEAN && widest_density * distance > ACCEPTED_BOUND;
}

double precise_power(const FTestDesign& design, const NoncentralFTail& tail, const BetaQuantile& critical) {
  return precise_f_power(design.level, tail.df1, tail.df2, tail.lambda, 1.0 - critical.x);
}

// The power of a row from its classic computation, checked as above.
double checked_power(const FTestDesign& design, const NoncentralFTail& tail, const BetaQuantile& critical,
                     double power, double unsummed) {
  if (classic_error_bound(design, tail, critical, power, unsummed) <= ACCEPTED_BOUND) return power;
  const double precise = precise_power(design, tail, critical);
  return std::abs(precise - power) <= KEPT_DIFFERENCE ? power : precise;
}

}  // namespace

std::optional<double> classic_f_test_power(const FTestDesign& design, std::int32_t n) {
  const double size = n;
  const double df2 = design.denominator_df(size);
  if (df2 < 1) return std::nullopt;
  const BetaQuantile critical = inverse_incomplete_beta_root(df2 / 2, design.numerator_df / 2, design.level);
  const NoncentralFTail tail = tail_beyond_critical_value(design, size, df2, critical.x);
  if (classic_tail_wasted(design, tail, critical)) return precise_power(design, tail, critical);
  const BoundedTail power = noncentral_f_tail_bounded(tail.f, tail.df1, tail.df2, tail.lambda);
  return checked_power(design, tail, critical, power.value, power.unsummed);
}

namespace {

// Every power the classic check keeps lies within DECISION_MARGIN of the
// precise one (ACCEPTED_BOUND from the exact power, which the precise power
// meets to 1e-12, or KEPT_DIFFERENCE from the precise power itself).
constexpr double DECISION_MARGIN = 1e-7;

// How far a power lies from the nearest half of its fifth decimal, where a
// table's five printed decimals (halves rounded up) turn, in fifth decimals.
double fifths_from_turn(double power) {
  const double fifths = power * 1e5;
  return std::abs(fifths - std::floor(fifths) - 0.5);
}

// Whether a power within DECISION_MARGIN of `precise` may print other digits
// than it: the precise power lies that close to a turn. Also true for a
// precise power that is not a number in [0, 1].
bool near_printed_turn(double precise) {
  if (!(precise >= 0.0 && precise <= 1.0)) return true;
  return fifths_from_turn(precise) * 1e-5 <= DECISION_MARGIN;
}

// Whether two powers print the same five decimals: false where either lies
// within 1e-12 of a turn, where the printed rounding (decided on sixteen
// digits) is not told apart from this one.
bool same_five_decimals(double a, double b) {
  return fifths_from_turn(a) >= 1e-7 && fifths_from_turn(b) >= 1e-7 &&
         std::floor(a * 1e5 + 0.5) == std::floor(b * 1e5 + 0.5);
}

// The precise power at the size (df2 ≥ 1); nothing where it fails.
std::optional<double> precise_power_at(const FTestDesign& design, double size, double df2) {
  try {
    return precise_f_power(design.level, design.numerator_df, df2, size * design.noncentrality_per_unit);
  } catch (const RoutineFailure&) {
    return std::nullopt;
  }
}

// The power of a row whose precise power lies near a printed turn (or
// failed): the precise power where the classic one prints the same digits,
// else the classic one.
double kept_near_turn(std::optional<double> precise, double classic) {
  return precise && same_five_decimals(*precise, classic) ? *precise : classic;
}

}  // namespace

std::optional<double> f_test_power(const FTestDesign& design, std::int32_t n) {
  const double size = n;
  const double df2 = design.denominator_df(size);
  if (df2 < 1) return std::nullopt;
  const std::optional<double> precise = precise_power_at(design, size, df2);
  if (precise && !near_printed_turn(*precise)) return precise;
  try {
    return kept_near_turn(precise, classic_f_test_power(design, n).value());
  } catch (const RoutineFailure&) {
    if (precise) return precise;
    throw;
  }
}

namespace {

// The powers at several sizes, each the double classic_f_test_power gives:
// their critical values first, then their tails. A failure stays in its row.
void classic_f_test_powers(const FTestDesign& design, std::span<const std::int32_t> sizes, std::span<RowPower> out) {
  const double df1 = design.numerator_df;
  // Each vector is sized once: growing it row by row would leave a trail of
  // smaller blocks behind, and each new page a thread touches costs a fault.
  std::vector<std::size_t> tested;  // the rows with df2 ≥ 1
  std::vector<double> half_df2;
  std::vector<double> half_df1;
  tested.reserve(sizes.size());
  half_df2.reserve(sizes.size());
  half_df1.reserve(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const double df2 = design.denominator_df(sizes[i]);
    out[i] = RowPower{};
    if (df2 < 1) continue;
    tested.push_back(i);
    half_df2.push_back(df2 / 2);
    half_df1.push_back(df1 / 2);
  }
  std::vector<BetaQuantile> critical(tested.size());
  inverse_incomplete_beta(half_df2, half_df1, design.level, critical);
  std::vector<std::size_t> with_tail;  // the rows with a critical value
  std::vector<std::size_t> critical_of;  // and its place among `critical`
  std::vector<NoncentralFTail> tails;
  with_tail.reserve(tested.size());
  critical_of.reserve(tested.size());
  tails.reserve(tested.size());
  for (std::size_t j = 0; j < tested.size(); ++j) {
    if (critical[j].failure != 0) {
      out[tested[j]].failure = std::make_exception_ptr(RoutineFailure(critical[j].failure));
      continue;
    }
    const double size = sizes[tested[j]];
    const NoncentralFTail tail = tail_beyond_critical_value(design, size, design.denominator_df(size), critical[j].x);
    if (classic_tail_wasted(design, tail, critical[j])) {
      try {
        out[tested[j]].power = precise_power(design, tail, critical[j]);
      } catch (const RoutineFailure&) {
        out[tested[j]].failure = std::current_exception();
      }
      continue;
    }
    with_tail.push_back(tested[j]);
    critical_of.push_back(j);
    tails.push_back(tail);
  }
  std::vector<TailProbability> powers(tails.size());
  noncentral_f_tails(tails, powers);
  for (std::size_t t = 0; t < tails.size(); ++t) {
    RowPower& row = out[with_tail[t]];
    if (powers[t].failure != 0) {
      row.failure = std::make_exception_ptr(RoutineFailure(powers[t].failure));
      continue;
    }
    try {
      row.power = checked_power(design, tails[t], critical[critical_of[t]], powers[t].value, powers[t].unsummed);
    } catch (const RoutineFailure&) {
      row.failure = std::current_exception();
    }
  }
}

// The powers at several sizes, each the double f_test_power gives: the
// precise powers row by row, then the classic ones together for the rows
// near a printed turn (or whose precise power failed).
void f_test_powers(const FTestDesign& design, std::span<const std::int32_t> sizes, std::span<RowPower> out) {
  std::vector<std::int32_t> classic_sizes;
  std::vector<std::size_t> classic_rows;
  std::vector<std::optional<double>> precise_of_classic;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const double size = sizes[i];
    const double df2 = design.denominator_df(size);
    out[i] = RowPower{};
    if (df2 < 1) continue;
    const std::optional<double> precise = precise_power_at(design, size, df2);
    if (precise && !near_printed_turn(*precise)) {
      out[i].power = precise;
      continue;
    }
    classic_sizes.push_back(sizes[i]);
    classic_rows.push_back(i);
    precise_of_classic.push_back(precise);
  }
  if (classic_sizes.empty()) return;
  std::vector<RowPower> classic(classic_sizes.size());
  classic_f_test_powers(design, classic_sizes, classic);
  for (std::size_t j = 0; j < classic_rows.size(); ++j) {
    RowPower& row = out[classic_rows[j]];
    if (classic[j].power) {
      row.power = kept_near_turn(precise_of_classic[j], *classic[j].power);
    } else if (precise_of_classic[j]) {
      row.power = precise_of_classic[j];
    } else {
      row.failure = classic[j].failure;
    }
  }
}

}  // namespace

namespace {

// 10 raised to log10(n_est) − log10(50) truncated toward zero, at least 1:
// the step is 1 below an estimate of 500, 10 below 5000, and so on. A zero
// estimate has log10 = −inf and takes the step 1 like any small one.
std::int32_t search_increment(double n_est) {
  const double e = std::trunc(std::log10(n_est) - std::log10(50.0));
  std::int32_t increment = 1;
  for (int i = 0; i < e; ++i) increment *= 10;
  return increment;
}

// The sizes a power target searches, from the large-sample estimate n_est;
// empty when n_est is not finite or reaches `ceiling`: no walk of 32-bit sizes
// can get there, and the conversions below would not hold it.
// The noncentrality at which the chi-square test with df1 degrees of freedom
// at the design's level reaches `target`. The classic chi-square routines
// take levels and targets from 2e-6 to 1 − 2e-6; beyond them (the small
// levels of genome-wide and multiple-testing studies) it is found precisely.
//
// From 10⁸ numerator degrees of freedom on it is found precisely too: the
// classic bracket of noncentral chi-square sums then takes minutes (108 s at
// 10⁹), and the two agree to the bracket's relative 1e-6, so the rows
// searched are the same but where the estimate lies within that of a step.
double required_noncentrality(const FTestDesign& design, double target) {
  constexpr double LARGEST_CLASSIC_DF = 1e8;
  const double df1 = design.numerator_df;
  if (df1 > LARGEST_CLASSIC_DF) return precise_chi_square_noncentrality(design.level, df1, target);
  try {
    const double x = chi_square_quantile(1 - design.level, df1);
    return chi_square_noncentrality(x, df1, 1 - target);
  } catch (const RoutineFailure& failure) {
    if (failure.code() != 31) throw;
  }
  return precise_chi_square_noncentrality(design.level, df1, target);
}

std::optional<SizeRange> search_range(const FTestDesign& design, double target, std::int32_t ceiling) {
  const double n_est = required_noncentrality(design, target) / design.noncentrality_per_unit;
  if (!(n_est < ceiling)) return std::nullopt;

  const auto i0 = static_cast<std::int32_t>(n_est);
  const auto m = static_cast<std::int32_t>(0.05 * n_est);
  std::int32_t start = i0 - 10;
  if (start < 1) start = 1;
  if (m > 10) start = i0 - m;  // 5 % below the estimate from 220 on
  const std::int32_t increment = search_increment(n_est);
  return SizeRange{start / increment * increment, LARGEST_SAMPLE_SIZE, increment};
}

bool beyond_work_limits(const FTestDesign& design, const WorkLimits& limits) {
  return design.numerator_df > limits.numerator_df || design.noncentrality_per_unit > limits.noncentrality_per_unit ||
         design.denominator_df(limits.largest_size) > limits.denominator_df;
}

// The part of `range` (up to `ceiling`) from its first size with a test
// (df2 ≥ 1) on. df2 never falls as N grows in the designs' domains (C1 > 0,
// counts of at least 2), so the sizes without a test come first; they are
// skipped by a bisection rather than visited one by one (a generic F whose
// df2 is never positive would otherwise walk through 2^31 sizes). A design
// whose df2 falls is walked whole.
SizeRange sizes_with_test(const FTestDesign& design, const SizeRange& range, std::int32_t ceiling) {
  const std::int64_t count = walk_size_count(range, ceiling);
  const auto size_at = [&](std::int64_t index) { return static_cast<double>(range.start + index * range.increment); };
  const auto tested = [&](std::int64_t index) { return design.denominator_df(size_at(index)) >= 1; };
  if (count == 0 || tested(0)) return range;
  if (!(design.denominator_df(size_at(0)) <= design.denominator_df(size_at(count - 1)))) return range;
  std::int64_t untested = 0;  // the last index known to have no test
  std::int64_t first = count;  // the first index known to have one (count: none)
  while (first - untested > 1) {
    const std::int64_t middle = untested + (first - untested) / 2;
    if (tested(middle)) {
      first = middle;
    } else {
      untested = middle;
    }
  }
  if (first == count) return SizeRange{1, 0, 1};  // no size with a test
  return SizeRange{static_cast<std::int32_t>(size_at(first)), range.largest, range.increment};
}

// Whether the power at n passes `target` as the classic check decides: by
// `power` itself unless it lies within DECISION_MARGIN of the target.
bool passes_target(const FTestDesign& design, std::int32_t n, double power, double target) {
  if (!(std::abs(power - target) <= DECISION_MARGIN)) return power > target;
  try {
    return classic_f_test_power(design, n).value_or(power) > target;
  } catch (const RoutineFailure&) {
    return power > target;
  }
}

// The rows of `range` until a power passes `target` (never, for an infinite
// target) or the observer asks the table to stop. The rows ahead are
// computed by the engine's executor.
TableOutcome walk_rows(const FTestDesign& design, const SizeRange& range, double target, TableObserver& observer,
                       std::int32_t ceiling) {
  observer.table_starts();
  TableOutcome outcome{TableEnd::complete};
  walk_rows_ahead(
      sizes_with_test(design, range, ceiling), ceiling,
      [&](std::span<const std::int32_t> sizes, std::span<RowPower> out) { f_test_powers(design, sizes, out); },
      [&](std::int32_t n, std::optional<double> power) {
        if (!power) return true;  // no row, and not tested against the target
        if (observer.stop_requested()) {
          outcome = {TableEnd::stopped};
          return false;
        }
        observer.row({n, *power, std::nullopt});
        if (!passes_target(design, n, *power, target)) return true;
        outcome = {TableEnd::reached, n};
        return false;
      },
      [&](std::int32_t n) { observer.computing(n); });
  return outcome;
}

}  // namespace

TableOutcome f_test_table(const FTestDesign& design, const Plan& plan, TableObserver& observer,
                          const WorkLimits& limits) {
  if (!noncentrality_usable(design)) return {TableEnd::noncentrality_unusable};
  if (beyond_work_limits(design, limits)) return {TableEnd::out_of_reach};
  if (const auto* range = std::get_if<SizeRange>(&plan)) {
    return walk_rows(design, *range, std::numeric_limits<double>::infinity(), observer, limits.largest_size);
  }
  const double target = std::get<PowerTarget>(plan).power;
  const std::optional<SizeRange> searched = search_range(design, target, limits.largest_size);
  if (!searched) return {TableEnd::out_of_reach};
  return walk_rows(design, *searched, target, observer, limits.largest_size);
}

}  // namespace quorvan

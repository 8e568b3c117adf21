#include "power/detectable_effect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "distributions/normal.h"
#include "power/correlation_power.h"
#include "power/proportions_power.h"
#include "power/second_group.h"

namespace quorvan {
namespace {

constexpr double STEP = std::numbers::ln2;  // one bracketing step doubles the effect, or its odds
constexpr double TOLERANCE = 1e-7;          // the final bracket's width on the axis

// Positions t on a search axis and the effects x they stand for: t = ln x for
// an unbounded effect, t = ln(x/(U − x)) for one bounded by U.
struct Scale {
  double bound = std::numeric_limits<double>::infinity();  // U

  bool bounded() const { return std::isfinite(bound); }

  double effect(double t) const { return bounded() ? bound / (1 + std::exp(-t)) : std::exp(t); }

  // U − x, without the cancellation of subtracting x.
  double remainder(double t) const { return bound / (1 + std::exp(t)); }

  double position(double effect, double remainder) const {
    return bounded() ? std::log(effect) - std::log(remainder) : std::log(effect);
  }

  double position(double effect) const { return position(effect, bound - effect); }

  // The highest position searched: NEAREST_APPROACH_TO_END of U below U, and at
  // least 1e-15 below it.
  double top() const {
    const double gap = std::max(NEAREST_APPROACH_TO_END * bound, 1e-15);
    return position(bound - gap, gap);
  }
};

// The part of an axis searched (both ends are evaluated) and where the search begins.
struct Axis {
  double lowest;
  double highest;
  double start;
};

// Two positions such that the power at `lo` falls short of the target and the
// power at `hi` reaches it, with their margins (power − target). lo == hi at
// the lowest position when the target is met there.
struct Bracket {
  double lo;
  double hi;
  double lo_margin;
  double hi_margin;
};

bool reaches(double margin) { return margin >= 0; }  // NaN (no power) does not

// From `start`, steps of one doubling down (when the target is met at start)
// or up, clipped to the axis, until a step crosses the target. Empty when the
// highest position falls short.
template <typename Margin>
std::optional<Bracket> bracket_from(const Margin& margin, const Axis& axis, double start) {
  const double start_margin = margin(start);
  if (reaches(start_margin)) {
    double hi = start;
    double hi_margin = start_margin;
    while (hi > axis.lowest) {
      const double t = std::max(hi - STEP, axis.lowest);
      const double g = margin(t);
      if (!reaches(g)) return Bracket{t, hi, g, hi_margin};
      hi = t;
      hi_margin = g;
    }
    return Bracket{hi, hi, hi_margin, hi_margin};
  }
  double lo = start;
  double lo_margin = start_margin;
  while (lo < axis.highest) {
    const double t = std::min(lo + STEP, axis.highest);
    const double g = margin(t);
    if (reaches(g)) return Bracket{lo, t, lo_margin, g};
    lo = t;
    lo_margin = g;
  }
  return std::nullopt;
}

// The next position inside a bracket wider than TOLERANCE: the regula falsi
// point, kept a quarter tolerance inside each end so every step shrinks the
// bracket; the midpoint when `bisect` or when that point is not a number.
double next_position(const Bracket& b, bool bisect) {
  const double width = b.hi - b.lo;
  const double secant = b.hi - b.hi_margin * (width / (b.hi_margin - b.lo_margin));
  if (bisect || !std::isfinite(secant)) return b.lo + width / 2;
  return std::clamp(secant, b.lo + TOLERANCE / 4, b.hi - TOLERANCE / 4);
}

// Narrows the bracket to at most TOLERANCE, keeping its invariant. The Illinois
// modification halves the margin of an end kept twice in a row, so both ends
// move; a bracket that has not halved over two steps is bisected next, so its
// width at least halves every three steps.
template <typename Margin>
void narrow(const Margin& margin, Bracket& b) {
  double width_one_back = std::numeric_limits<double>::infinity();
  double width_two_back = width_one_back;
  int last_moved = 0;  // +1: hi moved at the last step, −1: lo moved
  while (b.hi - b.lo > TOLERANCE) {
    const double width = b.hi - b.lo;
    const double t = next_position(b, width > width_two_back / 2);
    if (!(t > b.lo && t < b.hi)) return;  // no double lies between the ends
    width_two_back = width_one_back;
    width_one_back = width;
    const double g = margin(t);
    if (reaches(g)) {
      if (last_moved == +1) b.lo_margin /= 2;
      b.hi = t;
      b.hi_margin = g;
      last_moved = +1;
    } else {
      if (last_moved == -1) b.hi_margin /= 2;
      b.lo = t;
      b.lo_margin = g;
      last_moved = -1;
    }
  }
}

// The smallest effect whose power reaches the target, or empty when none on
// the axis does: `effect_at(t)` is the effect at position t, and
// `margin(effect)` its power less the target. Throws SearchStopped when `stop`
// asks for it before an evaluation.
template <typename EffectAt, typename Margin>
std::optional<double> smallest_reaching_effect(const EffectAt& effect_at, const Margin& margin, const Axis& axis,
                                               const StopRequested& stop) {
  // An axis with an end that is not finite (an effect of 0 or infinity at an
  // end: no design) would be stepped along without end.
  if (!(std::isfinite(axis.lowest) && std::isfinite(axis.highest) && std::isfinite(axis.start))) return std::nullopt;
  const auto margin_at = [&](double t) {
    if (stop && stop()) throw SearchStopped();
    return margin(effect_at(t));
  };
  std::optional<Bracket> bracket = bracket_from(margin_at, axis, axis.start);
  if (!bracket) return std::nullopt;
  narrow(margin_at, *bracket);
  return effect_at(bracket->hi);
}

// A starting position on [lowest, highest]: `guess` moved inside, the lowest
// position when it is not a number.
double start_within(double guess, double lowest, double highest) {
  if (!(guess > lowest)) return lowest;
  return std::min(guess, highest);
}

// z(1 − α/2) + z(P): the standardized effect at which a two-sided normal test
// reaches the power; 0 when P is below about α/2 (or a quantile is out of range).
double normal_effect(double level, double power) {
  const double z_level = normal_quantile(1 - level / 2);
  const double z_power = normal_quantile(power);
  return std::max(z_level + z_power, 0.0);
}

}  // namespace

std::optional<double> detectable_noncentrality(const FTestDesign& design, std::int32_t n, double power,
                                               const StopRequested& stop) {
  if (n < 1 || !(design.denominator_df(n) >= 1)) return std::nullopt;
  const double size = n;
  const Scale scale;
  // Start from the noncentrality at which a chi-square test would roughly reach
  // the power: the normal effect squared, plus df1 − 1 for the spread of the
  // central statistic.
  const double effect = normal_effect(design.level, power);
  const double guess = effect * effect + design.numerator_df - 1;
  const double lowest = scale.position(LEAST_SEARCHED_NONCENTRALITY / size);
  // Past a few df1 of noncentrality every level is passed; huge df1 (designs
  // of millions of levels) need that much before the power moves at all.
  const double greatest = GREATEST_SEARCHED_NONCENTRALITY * std::max(1.0, design.numerator_df);
  const double highest = scale.position(greatest / size);
  const Axis axis{lowest, highest, start_within(scale.position(guess / size), lowest, highest)};

  FTestDesign probe = design;
  const auto margin = [&](double noncentrality_per_unit) {
    probe.noncentrality_per_unit = noncentrality_per_unit;
    return *f_test_power(probe, n) - power;  // a power exists: df2(n) ≥ 1
  };
  return smallest_reaching_effect([&](double t) { return scale.effect(t); }, margin, axis, stop);
}

std::optional<double> detectable_correlation(double level, std::int32_t pairs, double power,
                                             const StopRequested& stop, Alternative alternative) {
  if (pairs < 3) return std::nullopt;
  const Scale scale{1};
  // Start from Fisher's z: atanh ρ·√(n − 3) is nearly the normal effect
  // (whose level is split between two tails only when the test is two-sided).
  const bool two_sided = alternative == Alternative::two_sided;
  const double tails_level = two_sided ? level : 2 * level;
  const double guess = std::tanh(normal_effect(tails_level, power) / std::sqrt(std::max(pairs - 3.0, 1.0)));
  const double lowest = scale.position(std::sqrt(LEAST_SEARCHED_NONCENTRALITY / pairs));
  const double highest = scale.top();
  const Axis axis{lowest, highest, start_within(scale.position(guess, 1 - guess), lowest, highest)};

  // |ρ| is searched; the one-sided test against ρ < 0 sees it as −|ρ|.
  const double sign = alternative == Alternative::less ? -1 : 1;
  const auto margin = [&](double rho) {
    if (two_sided) return correlation_power(level, pairs, rho) - power;
    return correlation_design_power(CorrelationDesign{level, sign * rho, alternative}, pairs) - power;
  };
  const std::optional<double> found =
      smallest_reaching_effect([&](double t) { return scale.effect(t); }, margin, axis, stop);
  if (!found) return std::nullopt;
  return sign * *found;
}

std::optional<double> detectable_scale_effect(const std::function<double(double)>& power_at_effect, double power,
                                              double noncentrality_per_effect, double guess,
                                              const StopRequested& stop) {
  const Scale scale;
  // The effect x enters the noncentrality as x²·noncentrality_per_effect.
  const double lowest = scale.position(std::sqrt(LEAST_SEARCHED_NONCENTRALITY / noncentrality_per_effect));
  const double highest = scale.position(std::sqrt(GREATEST_SEARCHED_NONCENTRALITY / noncentrality_per_effect));
  const Axis axis{lowest, highest, start_within(scale.position(guess), lowest, highest)};
  const auto margin = [&](double effect) { return power_at_effect(effect) - power; };
  return smallest_reaching_effect([&](double t) { return scale.effect(t); }, margin, axis, stop);
}

double normal_detectable_effect(double level, double power, double noncentrality_per_effect) {
  return normal_effect(level, power) / std::sqrt(noncentrality_per_effect);
}

namespace {

// The p2 on one side of p1 at which the proportions test first reaches the
// power, searched outward from the distance d0 (see the header).
std::optional<double> detectable_proportion_on_side(double level, double p1, double ratio, std::int32_t first_size,
                                                    double power, bool above, const StopRequested& stop,
                                                    const ProportionsTest& test) {
  const Scale scale{above ? 1 - p1 : p1};
  const double least_distance = (ratio + 1) / (2 * ratio * first_size);
  if (!(least_distance < scale.bound)) return std::nullopt;
  const double lowest = scale.position(least_distance);
  const double highest = scale.top();
  if (!(lowest < highest)) return std::nullopt;

  // Below p1, p2 is the remainder p1 − |p2 − p1| itself, which keeps its
  // relative precision near 0.
  const auto second_at = [&](double t) { return above ? p1 + scale.effect(t) : scale.remainder(t); };
  const auto margin = [&](double second) {
    const ProportionsDesign design =
        make_proportions_design(level, p1, second, ratio, test.alternative, test.method);
    return proportions_power(design, first_size) - power;
  };
  return smallest_reaching_effect(second_at, margin, Axis{lowest, highest, lowest}, stop);
}

}  // namespace

DetectableProportions detectable_second_proportion(double level, double p1, double ratio, std::int32_t first_size,
                                                   double power, const StopRequested& stop,
                                                   const ProportionsTest& test) {
  // The power takes the whole groups' ratio, and so does d0 (the classic
  // formula keeps the ratio as given).
  const std::optional<double> whole = whole_group_ratio(ratio, first_size);
  if (!whole) return {};
  const double searched = test.method == ProportionsMethod::dialogue_classic ? ratio : *whole;
  return {detectable_proportion_on_side(level, p1, searched, first_size, power, true, stop, test),
          detectable_proportion_on_side(level, p1, searched, first_size, power, false, stop, test)};
}

}  // namespace quorvan

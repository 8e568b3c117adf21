#include "power/group_sequential.h"

#include <boost/math/special_functions/erf.hpp>
#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "distributions/boost_policy.h"
#include "distributions/sequential_crossing.h"

namespace quorvan {
namespace {

constexpr double ROOT_TOLERANCE = 1e-13;  // bracket width at which a root is taken
constexpr double GREATEST_GAMMA = 40;     // |γ| of the Hwang–Shih–DeCani family
constexpr double GREATEST_BOUND = 40;     // a bound no path reaches (Φ̄(40) < 1e-300)
constexpr double BRACKET_MARGIN = 0.5;    // how far a bracket's end is moved past a bound known to hold

double upper_tail(double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); }

// z with Φ̄(z) = p, 0 < p < 1.
double upper_point(double p) { return std::numbers::sqrt2 * boost::math::erfc_inv(2 * p, DoublePolicy()); }

// A root of f between lo and hi, where f(lo) and f(hi) differ in sign: regula
// falsi with the Illinois modification (the kept end's value halved when
// the same end is kept twice running), which narrows the bracket from both
// sides superlinearly; a bisection whenever three steps have not halved it.
// Ends when the bracket is ROOT_TOLERANCE wide (relative beyond 1).
double root_between(const std::function<double(double)>& f, double lo, double hi) {
  double f_lo = f(lo);
  double f_hi = f(hi);
  if (f_lo == 0) return lo;
  if (f_hi == 0) return hi;
  int kept = 0;  // +1: the low end kept last step, −1: the high end
  double width_at_mark = hi - lo;
  int steps_since_mark = 0;
  for (int step = 0; step < 300; ++step) {
    const double width = hi - lo;
    if (width <= ROOT_TOLERANCE * std::max(1.0, std::fabs(lo))) break;
    if (width <= 0.5 * width_at_mark) {
      width_at_mark = width;
      steps_since_mark = 0;
    }
    double x = (lo * f_hi - hi * f_lo) / (f_hi - f_lo);
    if (++steps_since_mark > 3 || !(x > lo && x < hi)) x = 0.5 * (lo + hi);
    const double f_x = f(x);
    if (f_x == 0) return x;
    if ((f_x > 0) == (f_lo > 0)) {
      lo = x;
      f_lo = f_x;
      if (kept == -1) f_hi *= 0.5;
      kept = -1;
    } else {
      hi = x;
      f_hi = f_x;
      if (kept == 1) f_lo *= 0.5;
      kept = 1;
    }
  }
  return 0.5 * (lo + hi);
}

int sides(const SequentialDesign& design) { return design.two_sided ? 2 : 1; }

// The error spent by look k on the efficacy side(s), in all.
double alpha_spent_by(const SequentialDesign& design, double t) {
  return sides(design) * spent_error(design.alpha_spending, design.level / sides(design), t);
}

// The continuation interval of look k under the efficacy bound c alone.
ContinuationBounds efficacy_only(const SequentialDesign& design, double c) {
  return {design.two_sided ? -c : -INFINITY, c};
}

// The probability of rejecting at the next look with efficacy bound c.
double rejecting(const SequentialDesign& design, const ContinuingPaths& paths, double c) {
  return paths.stopping_above(c) + (design.two_sided ? paths.stopping_below(-c) : 0.0);
}

std::vector<double> classical_bounds(const SequentialDesign& design, double constant) {
  const double delta = design.boundary == BoundaryFamily::obrien_fleming ? 0.0
                       : design.boundary == BoundaryFamily::pocock       ? 0.5
                                                                         : design.delta;
  std::vector<double> bounds;
  for (const double t : design.timing) bounds.push_back(constant * std::pow(t, delta - 0.5));
  return bounds;
}

// The error under θ = 0 of efficacy bounds `bounds`, futility ignored.
double total_error(const SequentialDesign& design, const std::vector<double>& bounds) {
  std::vector<ContinuationBounds> intervals;
  for (const double c : bounds) intervals.push_back(efficacy_only(design, c));
  double error = 0;
  for (const LookStopping& look : stopping_probabilities(design.timing, intervals, 0.0))
    error += look.above + (design.two_sided ? look.below : 0.0);
  return error;
}

std::vector<double> classical_efficacy(const SequentialDesign& design) {
  const double side_level = design.level / sides(design);
  // Below C = z(1 − α') the last look alone spends more than α'; at the
  // Bonferroni constant z(1 − α'/K) no look spends more than α'/K (every
  // c_k ≥ C). The ends are moved out by BRACKET_MARGIN, since a bound
  // that spends its error exactly leaves the sign of the excess to rounding.
  const double lo = upper_point(side_level) - BRACKET_MARGIN;
  const double hi = upper_point(side_level / static_cast<double>(design.timing.size())) + BRACKET_MARGIN;
  const auto excess = [&](double constant) { return total_error(design, classical_bounds(design, constant)) - design.level; };
  return classical_bounds(design, root_between(excess, lo, hi));
}

std::vector<double> spending_efficacy(const SequentialDesign& design) {
  ContinuingPaths paths(design.timing, 0.0);
  std::vector<double> bounds;
  double spent_before = 0;
  for (const double t : design.timing) {
    const double spent = alpha_spent_by(design, t);
    const double increment = spent - spent_before;
    spent_before = spent;
    double c = INFINITY;
    if (increment > 0) {
      // Φ̄ bounds the probability from above, so the upper point of the
      // increment (per side) spends no more than it; the low end is moved
      // down until it spends more.
      const double hi = std::min(GREATEST_BOUND, upper_point(increment / sides(design)) + BRACKET_MARGIN);
      const double lowest = design.two_sided ? 0.0 : -GREATEST_BOUND;  // at 0 a two-sided look stops every path
      double lo = std::max(lowest, hi - 1);
      const auto excess = [&](double bound) { return rejecting(design, paths, bound) - increment; };
      while (excess(lo) < 0 && lo > lowest) lo = std::max(lowest, lo - 2);
      c = root_between(excess, lo, hi);
    }
    bounds.push_back(c);
    if (paths.looks_passed() + 1 < design.timing.size()) paths.pass(efficacy_only(design, c).lower, c);
  }
  return bounds;
}

// The futility bounds at drift θ by β-spending (total `beta`), and the
// probability of not rejecting: the futility stops and, at the last look,
// the paths below c_K.
struct FutilityAtDrift {
  std::vector<double> bounds;
  double missed;
};

FutilityAtDrift futility_at(const SequentialDesign& design, const std::vector<double>& efficacy, double drift) {
  const double beta = 1 - design.power;
  ContinuingPaths paths(design.timing, drift);
  FutilityAtDrift result{{}, 0};
  double spent_before = 0;
  const std::size_t looks = design.timing.size();
  for (std::size_t k = 0; k + 1 < looks; ++k) {
    const double t = design.timing[k];
    const double spent = spent_error(*design.beta_spending, beta, t);
    const double increment = spent - spent_before;
    spent_before = spent;
    double a = -INFINITY;
    if (increment > 0) {
      const double mean = drift * std::sqrt(t);
      const double hi = std::isfinite(efficacy[k]) ? efficacy[k] : mean + GREATEST_BOUND;
      const auto excess = [&](double bound) { return paths.stopping_below(bound) - increment; };
      if (excess(hi) <= 0) {
        a = hi;  // the futility bound meets the efficacy bound: every path stops here
      } else {
        // Φ(a − θ√t) bounds the probability from above.
        const double lo = std::min(hi, mean - upper_point(increment) - BRACKET_MARGIN);
        a = root_between(excess, lo, hi);
      }
    }
    result.bounds.push_back(a);
    result.missed += paths.stopping_below(a);
    paths.pass(a, efficacy[k]);
  }
  result.bounds.push_back(efficacy.back());
  result.missed += paths.stopping_below(efficacy.back());
  return result;
}

std::vector<ContinuationBounds> obeyed_bounds(const SequentialDesign& design, const std::vector<double>& efficacy,
                                              const std::vector<double>& futility) {
  std::vector<ContinuationBounds> intervals;
  for (std::size_t k = 0; k < efficacy.size(); ++k) {
    ContinuationBounds look = efficacy_only(design, efficacy[k]);
    if (!futility.empty()) look.lower = futility[k];
    intervals.push_back(look);
  }
  return intervals;
}

double power_of(const SequentialDesign& design, const std::vector<double>& efficacy,
                const std::vector<double>& futility, double drift) {
  double power = 0;
  for (const LookStopping& look : stopping_probabilities(design.timing, obeyed_bounds(design, efficacy, futility), drift))
    power += look.above;
  return power;
}

// The drift at which `shortfall` (target minus power) vanishes, bracketed
// from the fixed design's drift upwards by doubling.
double drift_reaching(const std::function<double(double)>& shortfall, double fixed_drift) {
  // No level-α test with the fixed design's information has more power than
  // the fixed design (Neyman–Pearson), so the drift lies above the fixed one;
  // the search starts a little below it, where a one-look design (equal to
  // the fixed one up to rounding) still falls short.
  double lo = 0.9 * fixed_drift;
  double hi = 1.25 * fixed_drift;
  while (shortfall(hi) > 0) {
    lo = hi;
    hi *= 2;
  }
  return root_between(shortfall, lo, hi);
}

}  // namespace

double spent_error(const SpendingFunction& function, double total, double t) {
  if (t <= 0) return 0;
  if (t >= 1) return total;
  switch (function.family) {
    case SpendingFamily::lan_demets_obrien_fleming:
      return 2 * upper_tail(upper_point(total / 2) / std::sqrt(t));
    case SpendingFamily::lan_demets_pocock:
      return total * std::log1p((std::numbers::e - 1) * t);
    case SpendingFamily::hwang_shih_decani:
      if (function.gamma == 0) return total * t;
      return total * std::expm1(-function.gamma * t) / std::expm1(-function.gamma);
  }
  return total;
}

std::vector<double> equal_timing(int looks) {
  std::vector<double> timing;
  for (int k = 1; k <= looks; ++k) timing.push_back(static_cast<double>(k) / looks);
  return timing;
}

std::optional<SequentialProblem> sequential_design_problem(const SequentialDesign& design) {
  const auto looks = design.timing.size();
  if (looks < 1 || looks > static_cast<std::size_t>(GREATEST_LOOK_COUNT))
    return SequentialProblem{"looks", "the number of looks must be between 1 and 20"};
  double previous = 0;
  for (const double t : design.timing) {
    if (!(t > 0 && t <= 1)) return SequentialProblem{"timing", "every information fraction must lie in (0, 1]"};
    if (!(t > previous)) return SequentialProblem{"timing", "the information fractions must increase"};
    previous = t;
  }
  if (design.timing.back() != 1) return SequentialProblem{"timing", "the last look must be at full information, 1"};
  if (!(design.level > 0 && design.level < 1)) return SequentialProblem{"level", "the level must lie in (0, 1)"};
  if (!design.two_sided && !(design.level < 0.5))
    return SequentialProblem{"level", "a one-sided level must lie in (0, 0.5)"};
  if (design.boundary == BoundaryFamily::wang_tsiatis && !(design.delta >= 0 && design.delta <= 0.5))
    return SequentialProblem{"delta", "the Wang-Tsiatis delta must lie in [0, 0.5]"};
  const auto gamma_out = [](const SpendingFunction& f) {
    return f.family == SpendingFamily::hwang_shih_decani && !(std::fabs(f.gamma) <= GREATEST_GAMMA);
  };
  if (design.boundary == BoundaryFamily::spending && gamma_out(design.alpha_spending))
    return SequentialProblem{"gamma", "the Hwang-Shih-DeCani gamma must lie in [-40, 40]"};
  if (!(design.power > design.level / sides(design) && design.power < 1))
    return SequentialProblem{"power", "the power must lie between the level and 1"};
  if (design.beta_spending) {
    if (design.two_sided) return SequentialProblem{"futility", "futility bounds need a one-sided design"};
    if (gamma_out(*design.beta_spending))
      return SequentialProblem{"futility-gamma", "the Hwang-Shih-DeCani gamma must lie in [-40, 40]"};
  }
  return std::nullopt;
}

SequentialResult sequential_design(const SequentialDesign& design) {
  if (const auto problem = sequential_design_problem(design)) throw std::invalid_argument(problem->message);
  const std::vector<double> efficacy =
      design.boundary == BoundaryFamily::spending ? spending_efficacy(design) : classical_efficacy(design);

  SequentialResult result{};
  result.fixed_drift = upper_point(design.level / sides(design)) + upper_point(1 - design.power);
  std::vector<double> futility;
  if (design.beta_spending) {
    const double beta = 1 - design.power;
    const auto shortfall = [&](double drift) { return futility_at(design, efficacy, drift).missed - beta; };
    result.drift = drift_reaching(shortfall, result.fixed_drift);
    futility = futility_at(design, efficacy, result.drift).bounds;
  } else {
    const auto shortfall = [&](double drift) { return design.power - power_of(design, efficacy, {}, drift); };
    result.drift = drift_reaching(shortfall, result.fixed_drift);
  }
  result.inflation = std::pow(result.drift / result.fixed_drift, 2);

  std::vector<ContinuationBounds> efficacy_intervals;
  for (const double c : efficacy) efficacy_intervals.push_back(efficacy_only(design, c));
  const auto null_efficacy = stopping_probabilities(design.timing, efficacy_intervals, 0.0);
  const auto obeyed = obeyed_bounds(design, efficacy, futility);
  const auto null_stops = stopping_probabilities(design.timing, obeyed, 0.0);
  const auto alternative_stops = stopping_probabilities(design.timing, obeyed, result.drift);

  double alpha = 0, power = 0, beta = 0, null_left = 1, alternative_left = 1;
  const std::size_t looks = design.timing.size();
  for (std::size_t k = 0; k < looks; ++k) {
    const bool last = k + 1 == looks;
    SequentialLook look{};
    look.timing = design.timing[k];
    look.efficacy = efficacy[k];
    look.nominal_level = sides(design) * upper_tail(efficacy[k]);
    alpha += null_efficacy[k].above + (design.two_sided ? null_efficacy[k].below : 0.0);
    look.alpha_spent = alpha;
    look.futility = futility.empty() ? -INFINITY : futility[k];
    look.power = alternative_stops[k].above;
    power += look.power;
    look.cumulative_power = power;
    const double stopped_alternative = alternative_stops[k].above + alternative_stops[k].below;
    look.stop_alternative = last ? alternative_left : stopped_alternative;
    look.stop_null = last ? null_left : null_stops[k].above + null_stops[k].below;
    beta += last ? alternative_left - look.power : (design.beta_spending ? alternative_stops[k].below : 0.0);
    look.beta_spent = beta;
    alternative_left -= stopped_alternative;
    null_left -= look.stop_null;
    result.expected_null += look.timing * look.stop_null;
    result.expected_alternative += look.timing * look.stop_alternative;
    result.looks.push_back(look);
  }
  return result;
}

std::vector<double> rejection_by_look(const SequentialDesign& design, const SequentialResult& result, double drift) {
  std::vector<double> efficacy, futility;
  for (const SequentialLook& look : result.looks) {
    efficacy.push_back(look.efficacy);
    if (design.beta_spending) futility.push_back(look.futility);
  }
  std::vector<double> rejection;
  for (const LookStopping& look : stopping_probabilities(design.timing, obeyed_bounds(design, efficacy, futility), drift))
    rejection.push_back(look.above);
  return rejection;
}

double sequential_power(const SequentialDesign& design, const SequentialResult& result, double drift) {
  double power = 0;
  for (const double p : rejection_by_look(design, result, drift)) power += p;
  return power;
}

std::string sequential_method(const SequentialDesign& design) {
  const auto spending_name = [](const SpendingFunction& f) {
    std::ostringstream name;
    switch (f.family) {
      case SpendingFamily::lan_demets_obrien_fleming:
        name << "Lan-DeMets O'Brien-Fleming type";
        break;
      case SpendingFamily::lan_demets_pocock:
        name << "Lan-DeMets Pocock type";
        break;
      case SpendingFamily::hwang_shih_decani:
        name << "Hwang-Shih-DeCani gamma = " << f.gamma;
        break;
    }
    return name.str();
  };
  std::ostringstream method;
  switch (design.boundary) {
    case BoundaryFamily::obrien_fleming:
      method << "O'Brien-Fleming boundaries";
      break;
    case BoundaryFamily::pocock:
      method << "Pocock boundaries";
      break;
    case BoundaryFamily::wang_tsiatis:
      method << "Wang-Tsiatis boundaries, delta = " << design.delta;
      break;
    case BoundaryFamily::spending:
      method << "alpha spending, " << spending_name(design.alpha_spending);
      break;
  }
  if (design.beta_spending)
    method << "; non-binding futility by beta spending, " << spending_name(*design.beta_spending);
  method << "; recursive numerical integration (Armitage-McPherson-Rowe)";
  return method.str();
}

}  // namespace quorvan

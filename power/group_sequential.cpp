#include "power/group_sequential.h"

#include <limits>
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
constexpr double ROUGH_RESOLUTION = 0.5;  // the crossing rule's panels twice as wide: some 1e-7
constexpr double ROUGH_TOLERANCE = 1e-9;  // … so a root with it is taken to this
constexpr double GREATEST_GAMMA = 40;     // |γ| of the Hwang–Shih–DeCani family
constexpr double GREATEST_BOUND = 40;     // a bound no path reaches (Φ̄(40) < 1e-300)
constexpr double BRACKET_MARGIN = 0.5;    // how far a bracket's end is moved past a bound known to hold

double upper_tail(double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); }

// z with Φ̄(z) = p, 0 < p < 1.
double upper_point(double p) { return std::numbers::sqrt2 * boost::math::erfc_inv(2 * p, DoublePolicy()); }

// A root of f between a and b, where f(a) and f(b) differ in sign, by
// Brent's method (zeroin: inverse quadratic interpolation or the secant,
// falling back to bisection whenever a step would not shrink the bracket
// enough), to `accuracy` (relative beyond 1). Where rounding leaves both
// ends with one sign, the end nearer to a root (smaller |f|) is taken.
double root_between(const std::function<double(double)>& f, double a, double b, double accuracy) {
  double fa = f(a);
  double fb = f(b);
  if ((fa > 0) == (fb > 0)) return std::fabs(fa) < std::fabs(fb) ? a : b;
  double c = a, fc = fa, d = b - a, e = d;
  for (int step = 0; step < 200; ++step) {
    if ((fb > 0) == (fc > 0)) {  // keep the root between b and c
      c = a;
      fc = fa;
      d = e = b - a;
    }
    if (std::fabs(fc) < std::fabs(fb)) {  // b is the best estimate
      a = b, b = c, c = a;
      fa = fb, fb = fc, fc = fa;
    }
    const double tolerance = 0.5 * accuracy * std::max(1.0, std::fabs(b));
    const double half = 0.5 * (c - b);
    if (std::fabs(half) <= tolerance || fb == 0) return b;
    if (std::fabs(e) >= tolerance && std::fabs(fa) > std::fabs(fb)) {
      double p, q;
      const double s = fb / fa;
      if (a == c) {  // secant
        p = 2 * half * s;
        q = 1 - s;
      } else {  // inverse quadratic interpolation
        const double r = fb / fc, t = fa / fc;
        p = s * (2 * half * t * (t - r) - (b - a) * (r - 1));
        q = (t - 1) * (r - 1) * (s - 1);
      }
      if (p > 0) q = -q;
      p = std::fabs(p);
      if (2 * p < std::min(3 * half * q - std::fabs(tolerance * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = e = half;
      }
    } else {
      d = e = half;
    }
    a = b;
    fa = fb;
    b += std::fabs(d) > tolerance ? d : (half > 0 ? tolerance : -tolerance);
    fb = f(b);
  }
  return b;
}

// A root of f(x, resolution) between lo and hi, where f changes sign: by
// Brent's method on the rough crossing rule (a quarter of the work) to
// ROUGH_TOLERANCE, then by secant steps on the full rule from there and a
// point h = 1e-6 beyond. The secant's error is about (f''/2f')·e·(e + h)
// for a start e from the root, some 1e-15 after one step from e ≤ 1e-9 (the
// function is smooth, with f''/f' of order 1), so a step that moves less
// than h is taken as the root; a secant that does not settle in six steps
// leaves the search to Brent's method on the full rule.
using ResolvedFunction = std::function<double(double x, double resolution)>;
double polished_root(const ResolvedFunction& f, double lo, double hi) {
  const double rough = root_between([&](double x) { return f(x, ROUGH_RESOLUTION); }, lo, hi, ROUGH_TOLERANCE);
  const double h = 1e-6 * std::max(1.0, std::fabs(rough));
  double x0 = rough, f0 = f(x0, 1);
  double x1 = rough + h, f1 = f(x1, 1);
  for (int step = 0; step < 6 && f1 != f0; ++step) {
    const double x2 = x1 - f1 * (x1 - x0) / (f1 - f0);
    if (!std::isfinite(x2) || x2 < lo || x2 > hi) break;
    if (std::fabs(x2 - x1) <= h) return x2;
    x0 = x1, f0 = f1;
    x1 = x2, f1 = f(x1, 1);
    if (f1 == 0) return x1;
  }
  return root_between([&](double x) { return f(x, 1); }, lo, hi, ROOT_TOLERANCE);
}

int sides(const SequentialDesign& design) { return design.two_sided ? 2 : 1; }

// The error spent by look k on the efficacy side(s), in all.
double alpha_spent_by(const SequentialDesign& design, double t) {
  return sides(design) * spent_error(design.alpha_spending, design.level / sides(design), t);
}

// The continuation interval of look k under the efficacy bound c alone.
ContinuationBounds efficacy_only(const SequentialDesign& design, double c) {
  return {design.two_sided ? -c : -std::numeric_limits<double>::infinity(), c};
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
double total_error(const SequentialDesign& design, const std::vector<double>& bounds, double resolution) {
  std::vector<ContinuationBounds> intervals;
  intervals.reserve(bounds.size());
  for (const double c : bounds) intervals.push_back(efficacy_only(design, c));
  double error = 0;
  for (const LookStopping& look : stopping_probabilities(design.timing, intervals, 0.0, resolution))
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
  const auto excess = [&](double constant, double resolution) {
    return total_error(design, classical_bounds(design, constant), resolution) - design.level;
  };
  return classical_bounds(design, polished_root(excess, lo, hi));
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
      c = root_between(excess, lo, hi, ROOT_TOLERANCE);
    }
    bounds.push_back(c);
    if (paths.looks_passed() + 1 < design.timing.size()) paths.pass(efficacy_only(design, c).lower, c);
  }
  return bounds;
}

// The continuation region of a look with efficacy bound c and futility
// bound a: one-sided a < Z < c, two-sided a < |Z| < c.
ContinuationBounds with_futility(const SequentialDesign& design, double c, double a) {
  ContinuationBounds look = efficacy_only(design, c);
  if (design.two_sided) {
    look.inner = a;
  } else {
    look.lower = a;
  }
  return look;
}

// The probability of continuing to the next look and stopping there for
// futility with bound a (Z ≤ a, two-sided |Z| < a).
double futility_stop(const SequentialDesign& design, const ContinuingPaths& paths, double a) {
  return design.two_sided ? paths.stopping_inside(a) : paths.stopping_below(a);
}

// The futility bounds at drift θ by β-spending (total `beta`), and the
// power with them obeyed.
struct FutilityAtDrift {
  std::vector<double> bounds;
  double power;
};

FutilityAtDrift futility_at(const SequentialDesign& design, const std::vector<double>& efficacy, double drift,
                            double resolution) {
  const double beta = 1 - design.power;
  ContinuingPaths paths(design.timing, drift, resolution);
  FutilityAtDrift result{{}, 0};
  double spent_before = 0;
  const std::size_t looks = design.timing.size();
  for (std::size_t k = 0; k + 1 < looks; ++k) {
    const double t = design.timing[k];
    const double spent = spent_error(*design.beta_spending, beta, t);
    const double increment = spent - spent_before;
    spent_before = spent;
    // No futility stop: below every path one-sided, an empty inner region two-sided.
    double a = design.two_sided ? 0.0 : -std::numeric_limits<double>::infinity();
    if (increment > 0) {
      const double mean = drift * std::sqrt(t);
      const double hi = std::isfinite(efficacy[k]) ? efficacy[k] : std::fabs(mean) + GREATEST_BOUND;
      const auto excess = [&](double bound) { return futility_stop(design, paths, bound) - increment; };
      if (excess(hi) <= 0) {
        a = hi;  // the futility bound meets the efficacy bound: every path stops here
      } else if (design.two_sided) {
        a = root_between(excess, 0.0, hi, ROOT_TOLERANCE);  // nothing stops at a = 0
      } else {
        // Φ(a − θ√t) bounds the probability from above.
        const double lo = std::min(hi, mean - upper_point(increment) - BRACKET_MARGIN);
        a = root_between(excess, lo, hi, ROOT_TOLERANCE);
      }
    }
    result.bounds.push_back(a);
    result.power += paths.stopping_above(efficacy[k]);
    const ContinuationBounds look = with_futility(design, efficacy[k], a);
    paths.pass(look.lower, look.upper, look.inner);
  }
  result.bounds.push_back(efficacy.back());
  result.power += paths.stopping_above(efficacy.back());
  return result;
}

std::vector<ContinuationBounds> obeyed_bounds(const SequentialDesign& design, const std::vector<double>& efficacy,
                                              const std::vector<double>& futility) {
  std::vector<ContinuationBounds> intervals;
  for (std::size_t k = 0; k < efficacy.size(); ++k) {
    intervals.push_back(futility.empty() ? efficacy_only(design, efficacy[k])
                                         : with_futility(design, efficacy[k], futility[k]));
  }
  return intervals;
}

double power_of(const SequentialDesign& design, const std::vector<double>& efficacy,
                const std::vector<double>& futility, double drift, double resolution) {
  double power = 0;
  const auto intervals = obeyed_bounds(design, efficacy, futility);
  for (const LookStopping& look : stopping_probabilities(design.timing, intervals, drift, resolution))
    power += look.above;
  return power;
}

// The drift at which `shortfall` (target minus power) vanishes, bracketed
// from the fixed design's drift upwards by doubling.
double drift_reaching(const ResolvedFunction& shortfall, double fixed_drift) {
  // No level-α test with the fixed design's information has more power than
  // the fixed design (Neyman–Pearson), so the drift lies above the fixed one;
  // the search starts a little below it, where a one-look design (equal to
  // the fixed one up to rounding) still falls short.
  double lo = 0.9 * fixed_drift;
  double hi = 1.25 * fixed_drift;
  while (shortfall(hi, ROUGH_RESOLUTION) > 0) {
    lo = hi;
    hi *= 2;
  }
  return polished_root(shortfall, lo, hi);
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
    return SequentialProblem{"design_power", "the power must lie between the level and 1"};
  if (design.beta_spending && gamma_out(*design.beta_spending))
    return SequentialProblem{"futility_gamma", "the Hwang-Shih-DeCani gamma must lie in [-40, 40]"};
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
    const auto shortfall = [&](double drift, double resolution) {
      return design.power - futility_at(design, efficacy, drift, resolution).power;
    };
    result.drift = drift_reaching(shortfall, result.fixed_drift);
    futility = futility_at(design, efficacy, result.drift, 1).bounds;
  } else {
    const auto shortfall = [&](double drift, double resolution) {
      return design.power - power_of(design, efficacy, {}, drift, resolution);
    };
    result.drift = drift_reaching(shortfall, result.fixed_drift);
  }
  result.inflation = std::pow(result.drift / result.fixed_drift, 2);

  std::vector<ContinuationBounds> efficacy_intervals;
  efficacy_intervals.reserve(efficacy.size());
  for (const double c : efficacy) efficacy_intervals.push_back(efficacy_only(design, c));
  const auto null_efficacy = stopping_probabilities(design.timing, efficacy_intervals, 0.0);
  const auto obeyed = obeyed_bounds(design, efficacy, futility);
  const auto null_stops = futility.empty() ? null_efficacy : stopping_probabilities(design.timing, obeyed, 0.0);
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
    look.futility = futility.empty() ? -std::numeric_limits<double>::infinity() : futility[k];
    const LookStopping& alternative = alternative_stops[k];
    look.power = alternative.above;
    power += look.power;
    look.cumulative_power = power;
    const double stopped_alternative = alternative.above + alternative.below + alternative.inside;
    look.stop_alternative = last ? alternative_left : stopped_alternative;
    look.stop_null = last ? null_left : null_stops[k].above + null_stops[k].below + null_stops[k].inside;
    const double not_rejecting = design.beta_spending ? alternative.below + alternative.inside : 0.0;
    beta += last ? alternative_left - look.power : not_rejecting;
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

std::string spending_name(const SpendingFunction& function) {
  std::ostringstream name;
  switch (function.family) {
    case SpendingFamily::lan_demets_obrien_fleming:
      name << "Lan-DeMets O'Brien-Fleming type";
      break;
    case SpendingFamily::lan_demets_pocock:
      name << "Lan-DeMets Pocock type";
      break;
    case SpendingFamily::hwang_shih_decani:
      name << "Hwang-Shih-DeCani gamma = " << function.gamma;
      break;
  }
  return name.str();
}

std::string efficacy_method(const SequentialDesign& design) {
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
  return method.str();
}

std::string sequential_method(const SequentialDesign& design) {
  std::ostringstream method;
  method << efficacy_method(design);
  if (design.beta_spending)
    method << "; non-binding futility by beta spending, " << spending_name(*design.beta_spending);
  method << "; recursive numerical integration (Armitage-McPherson-Rowe)";
  return method.str();
}

}  // namespace quorvan

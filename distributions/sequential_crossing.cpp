/*
 * Carries the density of the group-sequential statistic from look to look and reads stopping
 * probabilities off it. ContinuingPaths holds the density as node–weight pairs, starting as a
 * single unit mass at Z = 0 for t = 0. At each look, the stopping_* methods integrate a normal
 * tail against the current nodes; pass then builds new Gauss–Legendre panels over the continuation
 * region and convolves the old density onto them. The stopping_* methods must be called before
 * pass, because pass replaces the nodes and moves the time forward. stopping_probabilities runs
 * this loop over a whole design.
 */
#include "distributions/sequential_crossing.h"

#include <limits>
#include <algorithm>
#include <array>
#include <boost/math/quadrature/gauss.hpp>
#include <cmath>
#include <numbers>

#include "distributions/routine_failure.h"

namespace quorvan {
namespace {

constexpr int NODES_PER_PANEL = 20;      // Gauss–Legendre order of each panel
constexpr double PANEL_WIDTH = 7;        // in standard deviations of the narrower kernel
constexpr double REACH = 8;              // the density is cut to its unconditional mean ± REACH
constexpr double KERNEL_REACH = 9;       // kernel terms beyond this many deviations are skipped

// Φ̄(x) is taken from erfc rather than computed as 1 − Φ(x), so far upper tails keep their
// relative digits instead of cancelling to 0.
double upper_tail(double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); }

constexpr double INVERSE_ROOT_TWO_PI = 0.3989422804014327;  // 1/√(2π)

double density(double x) { return INVERSE_ROOT_TWO_PI * std::exp(-0.5 * x * x); }

// The Gauss–Legendre rule on [−1, 1], all its nodes, increasing.
struct Rule {
  std::array<double, NODES_PER_PANEL> nodes;
  std::array<double, NODES_PER_PANEL> weights;
};

// Boost stores only the nonnegative half of the abscissae. Each one is mirrored, so that for order
// 20, slot 9 holds −abscissa[0] and slot 10 holds +abscissa[0], and the nodes increase across the
// whole array.
Rule make_rule() {
  using Gauss = boost::math::quadrature::gauss<double, NODES_PER_PANEL>;
  const auto& abscissa = Gauss::abscissa();  // the nonnegative half, increasing
  const auto& weight = Gauss::weights();
  Rule rule{};
  const std::size_t half = NODES_PER_PANEL / 2;  // an even order: no node at 0
  for (std::size_t i = 0; i < half; ++i) {
    rule.nodes[half - 1 - i] = -abscissa[i];
    rule.weights[half - 1 - i] = weight[i];
    rule.nodes[half + i] = abscissa[i];
    rule.weights[half + i] = weight[i];
  }
  return rule;
}

const Rule& rule() {
  // Built once, on the first call, and shared by every panel of every pass.
  static const Rule gauss = make_rule();
  return gauss;
}

}  // namespace

// The single node 0 with weight 1 is the point mass at t = 0. Because time_ = 0, step_argument
// then reduces to (bound·√t₁ − θ·t₁)/√t₁.
ContinuingPaths::ContinuingPaths(std::vector<double> timing, double drift, double resolution)
    : timing_(std::move(timing)), drift_(drift), resolution_(resolution), nodes_{0.0}, weighted_{1.0} {
  if (timing_.empty() || !(resolution >= 0.25 && resolution <= 16)) throw RoutineFailure(60);
  double previous = 0;
  for (const double t : timing_) {
    if (!(t > previous)) throw RoutineFailure(60);
    previous = t;
  }
}

double ContinuingPaths::next_time() const {
  // Raised once every look has been passed, so neither pass nor the stopping_* methods can step
  // beyond the design.
  if (passed_ >= timing_.size()) throw RoutineFailure(60);
  return timing_[passed_];
}

double ContinuingPaths::step_argument(double bound, double node) const {
  const double next = next_time();
  const double step = next - time_;
  // For example, on the first look with t₁ = 1, θ = 0, node 0 and bound 1.96, this gives (1.96 − 0
  // − 0)/1 = 1.96.
  return (bound * std::sqrt(next) - node * std::sqrt(time_) - drift_ * step) / std::sqrt(step);
}

double ContinuingPaths::stopping_above(double upper) const {
  if (upper == INFINITY) return 0;
  double sum = 0;
  for (std::size_t j = 0; j < nodes_.size(); ++j) sum += weighted_[j] * upper_tail(step_argument(upper, nodes_[j]));
  return sum;
}

double ContinuingPaths::stopping_below(double lower) const {
  if (lower == -std::numeric_limits<double>::infinity()) return 0;
  double sum = 0;
  // Φ̄(−x) = Φ(x) gives the probability that Z at the next look falls below `lower`.
  for (std::size_t j = 0; j < nodes_.size(); ++j) sum += weighted_[j] * upper_tail(-step_argument(lower, nodes_[j]));
  return sum;
}

double ContinuingPaths::stopping_inside(double inner) const {
  if (!(inner > 0)) return 0;
  // P(Z < inner) − P(Z < −inner) is the mass strictly inside ±inner.
  return stopping_below(inner) - stopping_below(-inner);
}

double ContinuingPaths::stopping_above_density(double upper) const {
  if (!std::isfinite(upper)) return 0;
  const double next = next_time();
  // Differentiating Φ̄(step_argument) in the bound brings out the factor √t_next/√Δ.
  const double scale = std::sqrt(next / (next - time_));
  double sum = 0;
  for (std::size_t j = 0; j < nodes_.size(); ++j) sum += weighted_[j] * density(step_argument(upper, nodes_[j]));
  return sum * scale;
}

void ContinuingPaths::pass(double lower, double upper, double inner) {
  if (std::isnan(lower) || std::isnan(upper) || std::isnan(inner)) throw RoutineFailure(61);
  const double next = next_time();
  const double step = next - time_;
  const double mean = drift_ * std::sqrt(next);
  // The integration range is clipped to the continuation bounds and to mean ± REACH, whichever is
  // narrower.
  const double from = std::max(lower, mean - REACH);
  const double to = std::min(upper, mean + REACH);

  // The panels' scale: the kernel into this look and the one out of it.
  double scale = std::min(1.0, std::sqrt(step / next));
  if (passed_ + 1 < timing_.size()) scale = std::min(scale, std::sqrt((timing_[passed_ + 1] - next) / next));

  // Panels over (from, to), or over the two pieces left by the inner region,
  // the nodes increasing throughout.
  std::vector<double> nodes;
  std::vector<double> weights;
  const auto add_panels = [&](double a, double b) {
    if (!(a < b)) return;  // no path continues there
    // For example, b − a = 16 with scale 1 and resolution 1 gives ceil(16/7) = 3 panels, which is
    // 60 nodes.
    const auto panels = static_cast<std::size_t>(std::ceil(resolution_ * (b - a) / (PANEL_WIDTH * scale)));
    const double width = (b - a) / static_cast<double>(panels);
    for (std::size_t p = 0; p < panels; ++p) {
      const double centre = a + (static_cast<double>(p) + 0.5) * width;
      for (int i = 0; i < NODES_PER_PANEL; ++i) {
        nodes.push_back(centre + 0.5 * width * rule().nodes[i]);
        weights.push_back(0.5 * width * rule().weights[i]);
      }
    }
  };
  if (inner > 0) {
    // The negative piece is added first so that the nodes keep increasing; the sliding window
    // below relies on that order.
    add_panels(from, std::min(to, -inner));
    add_panels(std::max(from, inner), to);
  } else {
    add_panels(from, to);
  }

  // The density at the new nodes, summing over the old nodes within the
  // kernel's reach: u·√t in [z·√t_next − θΔ ∓ KERNEL_REACH·√Δ].
  const double root_time = std::sqrt(time_);
  const double root_next = std::sqrt(next);
  const double root_step = std::sqrt(step);
  const double inverse_root_step = 1 / root_step;
  const double scale_factor = root_next / root_step;
  std::size_t first = 0;
  std::size_t last = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const double centre = nodes[i] * root_next - drift_ * step;
    // As the new nodes increase, so do low and high, so `first` and `last` only move forward. This
    // window over the sorted old nodes costs linear time in total rather than a full scan per
    // node.
    if (root_time > 0) {
      const double low = (centre - KERNEL_REACH * root_step) / root_time;
      const double high = (centre + KERNEL_REACH * root_step) / root_time;
      while (first < nodes_.size() && nodes_[first] < low) ++first;
      last = std::max(last, first);
      while (last < nodes_.size() && nodes_[last] <= high) ++last;
    } else {
      // On the first pass root_time is 0, so low and high cannot be formed; all the old nodes,
      // which is just the point mass, are used.
      first = 0;
      last = nodes_.size();
    }
    double sum = 0;
    for (std::size_t j = first; j < last; ++j)
      sum += weighted_[j] * density((centre - nodes_[j] * root_time) * inverse_root_step);
    // √t_next/√Δ is the kernel's Jacobian. Each weight becomes quadrature weight × f_k(z).
    weights[i] *= sum * scale_factor;
  }

  nodes_ = std::move(nodes);
  weighted_ = std::move(weights);
  time_ = next;
  ++passed_;
}

std::vector<LookStopping> stopping_probabilities(const std::vector<double>& timing,
                                                 const std::vector<ContinuationBounds>& bounds, double drift,
                                                 double resolution) {
  // Each look needs its own bounds, so the two vectors must have equal length.
  if (bounds.size() != timing.size()) throw RoutineFailure(60);
  ContinuingPaths paths(timing, drift, resolution);
  std::vector<LookStopping> stopping;
  stopping.reserve(bounds.size());
  for (const ContinuationBounds& look : bounds) {
    stopping.push_back(
        {paths.stopping_above(look.upper), paths.stopping_below(look.lower), paths.stopping_inside(look.inner)});
    // The last look is not passed: no later probability needs its density.
    if (paths.looks_passed() + 1 < timing.size()) paths.pass(look.lower, look.upper, look.inner);
  }
  return stopping;
}

}  // namespace quorvan

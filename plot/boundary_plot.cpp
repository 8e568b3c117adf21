/*
 * Draws a multi-look design's bounds as a PowerPlot of Z against information fraction. The test
 * overload asks the test's descriptor for its LookBoundaries and titles them by their number of
 * looks and sides. It then passes them to the title overload, which adds one curve per kind of
 * bound and side and sets the vertical range from the points it kept.
 */
#include "plot/boundary_plot.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quorvan {
namespace {

// The finite bounds of `bounds` (times `sign`) as points at their looks.
Curve bound_curve(const std::string& label, const std::vector<double>& timing, const std::vector<double>& bounds,
                  double sign) {
  Curve curve{label, {}, std::nullopt, true};
  for (std::size_t k = 0; k < bounds.size(); ++k) {
    // A bound that is not finite adds no point. `timing` is read at the same index, so it must
    // hold at least as many looks as `bounds`. A sign of -1 mirrors the bound for the lower side.
    if (std::isfinite(bounds[k])) curve.points.emplace_back(timing[k], sign * bounds[k]);
  }
  return curve;
}

}  // namespace

PowerPlot boundary_plot(const std::string& title, const LookBoundaries& boundaries) {
  PowerPlot plot;
  plot.title = title;
  plot.x_label = "Information fraction";
  plot.y_label = "Z statistic";
  const std::vector<double>& t = boundaries.timing;
  const bool two = boundaries.two_sided;
  const std::string efficacy = " (" + boundaries.efficacy_method + ")";
  plot.curves.push_back(bound_curve((two ? "Efficacy, upper" : "Efficacy") + efficacy, t, boundaries.efficacy, 1));
  if (two) plot.curves.push_back(bound_curve("Efficacy, lower" + efficacy, t, boundaries.efficacy, -1));
  if (!boundaries.futility.empty()) {
    const std::string futility = " (" + boundaries.futility_method + ")";
    plot.curves.push_back(bound_curve((two ? "Futility, upper" : "Futility") + futility, t, boundaries.futility, 1));
    if (two) plot.curves.push_back(bound_curve("Futility, lower" + futility, t, boundaries.futility, -1));
  }
  // Both ends start at 0, so 0 is always on the axis; with no points at all the range comes out as
  // -0.5 to 0.5.
  double low = 0;
  double high = 0;
  for (const Curve& curve : plot.curves) {
    for (const auto& [x, z] : curve.points) {
      low = std::min(low, z);
      high = std::max(high, z);
    }
  }
  // Rounded outward to a half unit with at least half a unit spare: a low of -2.1 gives
  // floor(-4.7) / 2 = -2.5, and a high of 3.0 gives ceil(6.5) / 2 = 3.5.
  plot.y_min = std::floor(2 * low - 0.5) / 2;
  plot.y_max = std::ceil(2 * high + 0.5) / 2;
  return plot;
}

PowerPlot boundary_plot(Test test, const ParameterValues& values) {
  const TestDescriptor& d = descriptor(test);
  // Checked before the call, as a test without boundaries has a null function here.
  if (d.boundaries == nullptr) throw std::invalid_argument(std::string("the test ") + d.name + " has no boundaries");
  const LookBoundaries boundaries = d.boundaries(values);
  const std::string title = "Boundaries of " + std::to_string(boundaries.timing.size()) + " looks, " +
                            (boundaries.two_sided ? "two-sided" : "one-sided");
  return boundary_plot(title, boundaries);
}

}  // namespace quorvan

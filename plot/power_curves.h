// The power curves of a design as a picture for render_svg (plot/power_plot.h):
// against the sample size, one curve per table, or against an effect
// measure, one curve per size. Every point is an exact power from the
// engine's single-power functions (power_at), computed for the plot. The
// command line's --plot and the Python module draw them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plot/power_plot.h"
#include "power/catalogue.h"
#include "power/plan.h"

namespace quorvan {

// What the curves are of: the test, its design, the way its effect is given
// (the measure swept for a plot against the effect) and the standard
// deviation of the ways that take one.
struct CurvesOf {
  Test test = Test::anova;
  ParameterValues design;
  EffectWay way = EffectWay::delta;
  double sd = 0;
  double reduced = 0;  // r2_full: the reduced model's R²
};

// One table drawn as a curve: its effect value as the outputs write it
// ("0.25", or the effects "1;-1;0"), its design and how its table ended.
struct TableCurve {
  std::string value_text;
  Design design;
  TableOutcome outcome;
};

// Told what is being computed ("Plotting: the power at a sample size of
// 20"), for a progress display; may be empty.
using PlotProgress = std::function<void(const std::string& what)>;

// Power against sample size, one curve per table, named in the legend by
// its effect value.
// - A size range: the curves span its start to its largest size.
// - A power target: the curves span the test's smallest size to 1.25 times
//   the largest size reached (at least 5 more; up to 1000 when no table
//   reaches the target). The target is drawn as a line and each size
//   reached is marked "N = 34"; a table out of reach or whose noncentrality
//   is unusable says so in the legend and has no mark.
// A curve has the power at every size of its span when the span holds at
// most 400 sizes, else at 400 sizes spread evenly over it (curve_sizes).
// Requires at least one table.
PowerPlot size_curves(const CurvesOf& of, const Plan& plan, const std::vector<TableCurve>& tables,
                      const PlotProgress& progress = {});

// Power against the effect measure `of.way` (one that takes a single number)
// at 201 values spread evenly from `low` to `high`, one curve per size. A
// second proportion equal to the first, which has no test, is left out.
PowerPlot effect_curves(const CurvesOf& of, double low, double high, const std::vector<std::int32_t>& sizes,
                        const PlotProgress& progress = {});

}  // namespace quorvan

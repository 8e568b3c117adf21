// The power curves of a command line's --plot, as a picture for render_svg
// (plot/power_plot.h). Every point is an exact power from the engine's
// single-power functions, computed for the plot.
#pragma once

#include <vector>

#include "cli/request.h"
#include "cli/tables.h"
#include "plot/power_plot.h"

namespace quorvan::cli {

// Power against sample size, one curve per table of the request, named in
// the legend by its effect value, with `outcomes` the tables' endings.
// - A size range: the curves span its start to its largest size.
// - A power target: the curves span the test's smallest size to 1.25 times
//   the largest size reached (at least 5 more; up to 1000 when no table
//   reaches the target). The target is drawn as a line and each size
//   reached is marked "N = 34"; a table out of reach or whose noncentrality
//   is unusable says so in the legend and has no mark.
// A curve has the power at every size of its span when the span holds at
// most 400 sizes, else at 400 sizes spread evenly over it (curve_sizes).
PowerPlot size_plot(const Request& request, const std::vector<EffectTable>& tables,
                    const std::vector<TableOutcome>& outcomes);

// Power against the effect measure of the request's sweep at 201 values
// spread evenly from its low to its high end, one curve per size. A second
// proportion equal to the first, which has no test, is left out.
PowerPlot effect_plot(const Request& request);

}  // namespace quorvan::cli

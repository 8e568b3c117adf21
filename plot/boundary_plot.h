// The boundaries of a design with several looks as a picture for render_svg
// (plot/power_plot.h): the efficacy bounds (and the futility bounds, where
// the design has them) on the scale of the standardized statistic Z against
// the information fraction, each look a marked point, the looks joined by
// straight lines. The command line's --plot-against information and the
// Python module draw it.
#pragma once

#include "plot/power_plot.h"
#include "power/catalogue.h"

namespace quorvan {

// The picture of `boundaries` under `title`. Curves, each named with its
// method: "Efficacy" (c_k), with a two-sided design "Efficacy, lower"
// (−c_k); "Futility" (a_k) where there are futility bounds, two-sided
// "Futility, lower" (−a_k). A look at
// which a bound is infinite (no error spent there) has no point on it. The
// horizontal axis spans 0 to 1; the vertical one every bound and 0, widened
// to the half unit beyond them.
PowerPlot boundary_plot(const std::string& title, const LookBoundaries& boundaries);

// The boundaries of `test` with `values` (a design without refusals, of a
// test that declares them: TestDescriptor::boundaries), titled by their
// number of looks and sides ("Boundaries of 4 looks, one-sided"). Fails: std::invalid_argument for a test without boundaries.
PowerPlot boundary_plot(Test test, const ParameterValues& values);

}  // namespace quorvan

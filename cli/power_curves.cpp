/*
 * Turns a request into power plots: its test, design, way, sd and reduced value go to the plot
 * layer, which reports each step on one progress line.
 */
#include "cli/power_curves.h"

#include "cli/writers.h"
#include "plot/power_curves.h"
#include "render/progress.h"

namespace quorvan::cli {
namespace {

CurvesOf curves_of(const Request& r) { return CurvesOf{r.test, r.design, r.way, r.sd, r.reduced}; }

}  // namespace

PowerPlot size_plot(const Request& request, const std::vector<EffectTable>& tables,
                    const std::vector<TableOutcome>& outcomes) {
  std::vector<TableCurve> curves;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    // outcomes is read by the tables' index, so it must hold one ending per table.
    curves.push_back({effect_value_text(request, tables[i].value), tables[i].design, outcomes[i]});
  }
  ProgressLine progress;
  return size_curves(curves_of(request), request.plan, curves, [&](const std::string& what) { progress.show(what); });
}

PowerPlot effect_plot(const Request& request) {
  // Only for a request whose plot has a sweep (--plot-against).
  const EffectSweep& sweep = *request.plot->sweep;
  ProgressLine progress;
  return effect_curves(curves_of(request), sweep.low, sweep.high, sweep.sizes,
                       [&](const std::string& what) { progress.show(what); });
}

}  // namespace quorvan::cli

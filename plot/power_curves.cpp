/*
 * Builds PowerPlot pictures whose every point is a power_at result: size_curves draws one curve
 * per table against sample size, and effect_curves draws one curve per size against an effect
 * measure. Both take their title from plot_title and their unit words from size_unit. For a power
 * target, target_span derives the sizes from the sizes the tables reached. A point for which
 * power_at returns nothing is left out, and the optional progress callback is told of each point
 * before it is computed.
 */
#include "plot/power_curves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "power/shortest_text.h"

namespace quorvan {
namespace {

// The callback may be an empty std::function, and calling one throws, so it is tested first.
void show(const PlotProgress& progress, const std::string& what) {
  if (progress) progress(what);
}

// The largest size of a power target's curves when no table reaches it.
constexpr std::int64_t UNREACHED_LAST = 1000;

struct SizeSpan {
  std::int64_t first;
  std::int64_t last;
};

// The sizes of a power target's curves, from `first` to past the largest
// size reached: 1.25 times it, rounded up, and at least 5 more.
SizeSpan target_span(std::int64_t first, const std::vector<TableCurve>& tables) {
  std::int64_t largest = 0;
  for (const TableCurve& table : tables) {
    const TableOutcome& outcome = table.outcome;
    // Only tables that reached the target count; if none did, `largest` stays 0 and the span ends
    // at UNREACHED_LAST.
    if (outcome.end == TableEnd::reached) largest = std::max<std::int64_t>(largest, outcome.reached_size);
  }
  // (largest + 3) / 4 is a quarter rounded up: a largest of 34 gives 34 + 9 = 43, more than 34 +
  // 5, while a largest of 8 gives 8 + 2 = 10, so 13 is taken.
  const std::int64_t last = largest == 0 ? UNREACHED_LAST : std::max(largest + (largest + 3) / 4, largest + 5);
  // The end is raised to at least five past `first` and then capped at LARGEST_SAMPLE_SIZE, and
  // the cap wins when the two conflict.
  return {first, std::min<std::int64_t>(std::max(last, first + 5), LARGEST_SAMPLE_SIZE)};
}

// The unit of the sizes: an axis label, and what follows "N = 20" in a legend.
SizeWords size_unit(const CurvesOf& of) { return size_words(size_counts(of.test, of.design)); }

// The effect measure of `way`: a short name for the title, and the axis
// label of a plot against it (only the measures --plot-against takes).
struct MeasureNames {
  const char* title;
  const char* axis;
};

MeasureNames measure_names(EffectWay way) {
  // Every case returns except p2, which breaks out to the shared return below. An empty axis label
  // marks a measure that is only named in titles.
  switch (way) {
    case EffectWay::effects:
      return {"effects", ""};
    case EffectWay::range:
      return {"range of the means", ""};
    case EffectWay::delta:
      return {"delta", "delta (average squared effect / error variance)"};
    case EffectWay::f:
      return {"Cohen's f", "Cohen's f"};
    case EffectWay::difference:
      return {"mean difference", ""};
    case EffectWay::d:
      return {"Cohen's d", "Cohen's d (mean difference / its standard deviation)"};
    case EffectWay::c:
      return {"C", "C (noncentrality per unit sample size)"};
    case EffectWay::rho:
      return {"rho", "Correlation rho"};
    case EffectWay::f2:
      return {"Cohen's f2", "Cohen's f2 (R2 over 1 - R2)"};
    case EffectWay::r2:
      return {"R2", ""};
    case EffectWay::r2_full:
      return {"R2 of the full model", ""};
    case EffectWay::w:
      return {"Cohen's w", "Cohen's w"};
    case EffectWay::cell_means:
    case EffectWay::measure_means:
      return {"cell means", ""};
    case EffectWay::hazard_ratio:
      return {"hazard ratio", "Hazard ratio"};
    case EffectWay::eta2:
      return {"eta squared", ""};
    case EffectWay::partial_eta2:
      return {"partial eta squared", ""};
    case EffectWay::true_difference:
      return {"true difference", "True difference of the means"};
    case EffectWay::ratio_true:
      return {"true ratio", "True ratio of the means"};
    case EffectWay::p1_true:
      return {"p1", "True proportion, p1"};
    case EffectWay::p2_true:
      return {"p2", "Proportion of the new treatment, p2"};
    case EffectWay::p12:
      return {"p12", "Share of (1, 2) pairs, p12"};
    case EffectWay::odds_ratio:
      return {"odds ratio", "Odds ratio of the discordant pairs, p12/p21"};
    case EffectWay::rmsea1:
      return {"RMSEA", "RMSEA at the alternative"};
    case EffectWay::rate_ratio:
      return {"rate ratio", "Rate ratio"};
    case EffectWay::rho2:
      return {"rho2", "Second correlation, rho2"};
    case EffectWay::event_rate:
      return {"p1", "Event rate at X = 1, p1"};
    case EffectWay::p_greater:
      return {"P(X > Y)", "P(X > Y)"};
    case EffectWay::scale:
      return {"scale of the cell means", "Scale of the cell means"};
    case EffectWay::p2:
      break;
  }
  return {"p2", "Proportion in group 2, p2"};
}


// "Paired t-test, level 0.05, effect: Cohen's d"
std::string plot_title(const CurvesOf& r) {
  std::string title = std::string(descriptor(r.test).caption(r.design)) + ", level " + shortest(r.design.number("level")) +
                      ", effect: " + measure_names(r.way).title;
  // The sd is appended only for ways that effect_way says take one, and the reduced model's R2
  // only for r2_full.
  if (effect_way(r.way).takes_sd) title += ", sd " + shortest(r.sd);
  if (r.way == EffectWay::r2_full) title += ", R2 reduced " + shortest(r.reduced);
  return title;
}

// What the legend adds after a table's effect value about its ending.
std::string ending_note(TableEnd end) {
  switch (end) {
    case TableEnd::out_of_reach:
      return " (not reached)";
    case TableEnd::noncentrality_unusable:
      return " (noncentrality unusable)";
    default:
      return "";
  }
}

Curve size_curve(const CurvesOf& r, const TableCurve& table, const SizeSpan& span, const PlotProgress& progress) {
  const TableOutcome& outcome = table.outcome;
  Curve curve;
  curve.label = std::string(effect_way(r.way).name) + " = " + table.value_text + ending_note(outcome.end);
  // A size at which power_at gives nothing has no point, and the polyline then joins its
  // neighbours directly.
  for (const std::int64_t size : curve_sizes(span.first, span.last)) {
    show(progress, "Plotting: the power at a sample size of " + std::to_string(size));
    const std::optional<double> power = power_at(table.design, static_cast<std::int32_t>(size));
    if (power) curve.points.emplace_back(static_cast<double>(size), *power);
  }
  // The mark is computed apart from the sampled sizes, as the reached size need not be among them
  // when curve_sizes spreads its sizes over a wide span.
  if (outcome.end == TableEnd::reached) {
    const std::optional<double> power = power_at(table.design, outcome.reached_size);
    if (power) {
      curve.mark = MarkedPoint{static_cast<double>(outcome.reached_size), *power,
                               "N = " + std::to_string(outcome.reached_size)};
    }
  }
  return curve;
}

}  // namespace

PowerPlot size_curves(const CurvesOf& of, const Plan& plan, const std::vector<TableCurve>& tables,
                      const PlotProgress& progress) {
  PowerPlot plot;
  plot.title = plot_title(of);
  plot.x_label = size_unit(of).axis;
  plot.integer_x = true;
  SizeSpan span{};
  // A size range fixes the span and draws no target line. Otherwise the plan is read as a power
  // target: its power becomes the target line, and its span starts at the smallest size of the
  // first table's design, so `tables` must not be empty.
  if (const auto* range = std::get_if<SizeRange>(&plan)) {
    span = {range->start, range->largest};
  } else {
    plot.target_power = std::get<PowerTarget>(plan).power;
    span = target_span(smallest_size(tables.front().design), tables);
  }
  plot.x_min = static_cast<double>(span.first);
  // A span of one size (no F test below the largest size) still needs an axis.
  plot.x_max = static_cast<double>(std::max(span.last, span.first + 1));
  // Curves keep the tables' order, and render_svg picks each curve's colour and dashes by that
  // index.
  for (const TableCurve& table : tables) plot.curves.push_back(size_curve(of, table, span, progress));
  return plot;
}

PowerPlot effect_curves(const CurvesOf& of, double low, double high, const std::vector<std::int32_t>& sizes,
                        const PlotProgress& progress) {
  PowerPlot plot;
  plot.title = plot_title(of);
  plot.x_label = measure_names(of.way).axis;
  plot.x_min = low;
  plot.x_max = high;
  const std::vector<double> values = curve_values(low, high);
  for (const std::int32_t size : sizes) {
    Curve curve;
    curve.label = "N = " + std::to_string(size) + size_unit(of).legend;
    for (const double value : values) {
      // Tested before the progress call, so a value the test refuses, such as p2 equal to p1, is
      // neither reported nor computed and leaves no point.
      if (!effect_refusals(of.test, of.design, Effect{of.way, value}).empty()) continue;  // p2 = p1
      show(progress, "Plotting: the power at " + std::string(effect_way(of.way).name) + " = " + shortest(value) +
                         ", N = " + std::to_string(size));
      const std::optional<double> power =
          power_at(make_design(of.test, of.design, Effect{of.way, value}), size);
      if (power) curve.points.emplace_back(value, *power);
    }
    plot.curves.push_back(std::move(curve));
  }
  return plot;
}

}  // namespace quorvan

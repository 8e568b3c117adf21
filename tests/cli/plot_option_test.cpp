// --plot and --plot-against as a user meets them. Standard output is the
// one without --plot; the SVG is well-formed and draws without a warning;
// in the picture each curve runs through the exact powers of the engine,
// each mark sits at the size reached, on the target line, and the legend,
// the title and the axis name what was asked. Bad plot options are refused
// before anything is computed or written, and a file that cannot be written
// fails with one message and leaves its folder as it was.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plot/power_plot.h"
#include "power/engine.h"
#include "support/picture.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

using Arguments = std::vector<std::string>;

constexpr Rgb COLOURS[] = {BLUE, VERMILLION, GREEN};

// A scratch folder to run the program in, removed afterwards.
class PlotFolder : public ::testing::Test {
 protected:
  std::string dir = make_temp_dir();
  std::string svg = dir + "/plot.svg";

  void TearDown() override { std::filesystem::remove_all(dir); }

  RunResult run(const Arguments& arguments) const { return run_quorvan("", dir, arguments); }

  // Checks the SVG and draws it, at the size of `frame`.
  Image drawn(const PlotFrame& frame) const {
    Image image = lint_and_draw(svg, dir);
    EXPECT_EQ(image.width, static_cast<int>(frame.width));
    EXPECT_EQ(image.height, static_cast<int>(frame.height));
    return image;
  }

  std::string text(const std::string& id) const { return svg_text(svg, id, dir); }
};

// The frame a plot with these axis ends and legend labels is drawn in.
PlotFrame frame_of(double x_min, double x_max, const std::vector<std::string>& legend) {
  PowerPlot shape;
  shape.x_min = x_min;
  shape.x_max = x_max;
  for (const std::string& label : legend) shape.curves.push_back({label, {}, std::nullopt});
  return plot_frame(shape);
}

nlohmann::json json_of(const RunResult& run) {
  EXPECT_EQ(run.status, 0) << run.err;
  return nlohmann::json::parse(run.out, nullptr, false);
}

// ---- Power against sample size.

struct SizePlotCase {
  const char* name;
  Arguments table;  // the test, its design and its effect
  Arguments plan;   // --power or --sizes
  std::int64_t smallest;  // the smallest size with a power
  std::vector<std::string> legend;
  std::vector<std::string> title_words;
  std::string x_label;
};

void PrintTo(const SizePlotCase& c, std::ostream* out) { *out << c.name; }

class SizePlot : public PlotFolder, public ::testing::WithParamInterface<SizePlotCase> {};

// The span documented for a power target: the smallest size to 1.25 times
// the largest size reached (at least 5 more), or to 1000 when none is.
std::int64_t target_last(const nlohmann::json& tables) {
  std::int64_t largest = 0;
  for (const auto& table : tables) {
    if (table["ending"] == "reached") largest = std::max(largest, table["reached_size"].get<std::int64_t>());
  }
  if (largest == 0) return 1000;
  return std::max((5 * largest + 3) / 4, largest + 5);
}

TEST_P(SizePlot, CurvesRunThroughTheExactPowersAndMarksSitOnTheTarget) {
  const SizePlotCase& c = GetParam();
  const Arguments table = with(c.table, c.plan);
  const RunResult plain = run(with(table, {"--format", "json"}));
  const RunResult plotted = run(with(table, {"--format", "json", "--plot", svg}));
  ASSERT_EQ(plotted.status, 0) << plotted.err;
  EXPECT_EQ(plotted.err, "");
  EXPECT_EQ(plotted.out, plain.out) << "the table does not change with --plot";
  const nlohmann::json tables = json_of(plain)["tables"];
  ASSERT_EQ(tables.size(), c.legend.size());

  const nlohmann::json plan = json_of(plain)["plan"];
  const bool target = plan.contains("power");
  const std::int64_t first = target ? c.smallest : plan["sizes"]["start"].get<std::int64_t>();
  const std::int64_t last = target ? target_last(tables) : plan["sizes"]["largest"].get<std::int64_t>();
  const PlotFrame frame = frame_of(static_cast<double>(first), static_cast<double>(last), c.legend);
  const Image image = drawn(frame);
  ASSERT_GT(image.width, 0);

  // The exact powers at every size of the span, from the program's own table.
  const nlohmann::json exact =
      json_of(run(with(c.table, {"--sizes", std::to_string(first) + ":" + std::to_string(last), "--format", "json"})))
          ["tables"];
  std::vector<Curve> curves;
  for (std::size_t i = 0; i < exact.size(); ++i) {
    Curve curve{c.legend[i], {}, std::nullopt};
    for (const auto& row : exact[i]["rows"]) {
      const double size = (row.contains("n") ? row["n"] : row["n1"]).get<double>();  // n1: two proportions
      curve.points.emplace_back(size, row["power"].get<double>());
    }
    curves.push_back(curve);
  }
  const auto power_at = [&](std::size_t i, std::int64_t n) {
    for (const auto& [size, power] : curves[i].points) {
      if (size == static_cast<double>(n)) return power;
    }
    ADD_FAILURE() << "no power at " << n;
    return -1.0;
  };

  for (std::size_t i = 0; i < curves.size(); ++i) {
    SCOPED_TRACE(c.legend[i]);
    EXPECT_EQ(text("legend-" + std::to_string(i)), c.legend[i]);
    expect_curve_where_its_data_are(image, frame, curves, i, COLOURS[i]);
    if (!target || tables[i]["ending"] != "reached") {
      EXPECT_EQ(text("mark-" + std::to_string(i)), "") << "no mark";
      continue;
    }
    // The target lies within the last step of the curve up to the size
    // reached, and the mark is drawn at that size on the curve.
    const double goal = plan["power"].get<double>();
    const auto reached = tables[i]["reached_size"].get<std::int64_t>();
    const double power = power_at(i, reached);
    EXPECT_GE(power, goal - 1e-6);
    if (reached > first) {
      EXPECT_LT(power_at(i, reached - 1), goal);
    }
    expect_mark(image, frame, {static_cast<double>(reached), power, ""}, COLOURS[i]);
    const double off_target = frame.y_pixel(goal) - frame.y_pixel(power);
    EXPECT_TRUE(colour_within(image, {frame.x_pixel(static_cast<double>(reached)), frame.y_pixel(goal)},
                              off_target + 3, COLOURS[i]))
        << "the curve's colour at the target line, in the column of the size reached";
    EXPECT_EQ(text("mark-" + std::to_string(i)), "N = " + std::to_string(reached));
  }

  if (target) {
    const TargetRow row = target_line_row(image, frame);
    EXPECT_NEAR(row.row + 0.5, frame.y_pixel(plan["power"].get<double>()), 1.0);
    EXPECT_GT(row.count, 0.3 * (frame.right - frame.left)) << "a dashed line across the plot";
  } else {
    EXPECT_EQ(text("target-label"), "");
  }
  const std::string title = text("title");
  for (const std::string& word : c.title_words) EXPECT_NE(title.find(word), std::string::npos) << title;
  EXPECT_EQ(text("x-label"), c.x_label);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SizePlot,
    ::testing::Values(
        SizePlotCase{"anova_three_effects",
                     {"--test", "anova", "--groups", "4", "--f", "0.2,0.25,0.4"},
                     {"--power", "0.8"},
                     2,
                     {"f = 0.2", "f = 0.25", "f = 0.4"},
                     {"One-way ANOVA", "4 groups", "level 0.05", "Cohen's f"},
                     "Sample size per cell"},
        SizePlotCase{"correlation_beyond_400_sizes",
                     {"--test", "correlation", "--rho", "0.15,0.3", "--level", "0.01"},
                     {"--power", "0.9"},
                     3,
                     {"rho = 0.15", "rho = 0.3"},
                     {"zero correlation", "level 0.01", "rho"},
                     "Pairs"},
        SizePlotCase{"proportions_from_one",
                     {"--test", "proportions", "--p1", "0.5", "--p2", "0.7,0.8"},
                     {"--power", "0.8"},
                     1,
                     {"p2 = 0.7", "p2 = 0.8"},
                     {"Two proportions", "p1 = 0.5", "level 0.05", "p2"},
                     "Group 1 size"},
        SizePlotCase{"one_out_of_reach",
                     {"--test", "blocks", "--treatments", "3", "--delta", "0.05,1e-11"},
                     {"--power", "0.8"},
                     2,
                     {"delta = 0.05", "delta = 1e-11 (not reached)"},
                     {"Randomized blocks", "3 treatments", "delta"},
                     "Sample size per cell"},
        SizePlotCase{"none_reached",
                     {"--test", "paired", "--d", "1e-6"},
                     {"--power", "0.8"},
                     2,
                     {"d = 1e-06 (not reached)"},
                     {"Paired t-test", "Cohen's d"},
                     "Pairs"},
        SizePlotCase{"size_range_with_increment",
                     {"--test", "paired", "--difference", "1,2", "--sd", "2"},
                     {"--sizes", "5:60:5"},
                     2,
                     {"difference = 1", "difference = 2"},
                     {"Paired t-test", "mean difference", "sd 2"},
                     "Pairs"},
        SizePlotCase{"effects_of_a_twoway_design",
                     {"--test", "twoway", "--levels-a", "3", "--levels-b", "2", "--effects", "1,0,-1", "--sd", "2"},
                     {"--sizes", "2:30"},
                     2,
                     {"effects = 1;0;-1"},
                     {"Factor A", "3 \u00D7 2", "effects"},
                     "Sample size per cell"},
        SizePlotCase{"generic_f_without_a_test_at_first",
                     {"--test", "ftest", "--df1", "2", "--c1", "3", "--c0", "4", "--c", "0.1,0.37"},
                     {"--sizes", "1:60"},
                     2,
                     {"c = 0.1", "c = 0.37"},
                     {"F test", "df2 = 3N - 4"},
                     "Sample size per cell"},
        SizePlotCase{"two_sample_t_one_sided",
                     {"--test", "ttest", "--alternative", "greater", "--ratio", "2", "--d", "0.3,0.6"},
                     {"--power", "0.9"},
                     2,
                     {"d = 0.3", "d = 0.6"},
                     {"Two-sample t-test", "ratio 2", "one-sided (greater)", "Cohen's d"},
                     "Group 1 size"},
        SizePlotCase{"regression_without_a_test_at_first",
                     {"--test", "regression", "--predictors", "4", "--r2", "0.1,0.2"},
                     {"--sizes", "1:80"},
                     6,
                     {"r2 = 0.1", "r2 = 0.2"},
                     {"Multiple regression", "4 predictors", "R2"},
                     "Sample size"}),
    [](const ::testing::TestParamInfo<SizePlotCase>& info) { return std::string(info.param.name); });

// ---- Power against the effect measure.

struct EffectPlotCase {
  const char* name;
  Arguments arguments;  // with --plot-against, --effect-range and --size
  double low, high;
  std::vector<std::int32_t> sizes;
  std::function<double(double effect, std::int32_t size)> power;  // the engine's
  std::vector<std::string> legend;
  std::string x_label;
};

void PrintTo(const EffectPlotCase& c, std::ostream* out) { *out << c.name; }

// The engine's power of `test` with the defaults and `design`, the effect
// given by `way`: for the tests whose power has no routine of its own here.
using DesignFields = std::vector<std::pair<std::string, ParameterValue>>;
std::function<double(double, std::int32_t)> catalogue_power(Test test, const DesignFields& design, EffectWay way) {
  ParameterValues values = defaults_of(descriptor(test));
  for (const auto& [name, value] : design) values.set(name, value);
  return [=](double effect, std::int32_t n) { return *power_at(make_design(test, values, Effect{way, effect}), n); };
}

class EffectPlot : public PlotFolder, public ::testing::WithParamInterface<EffectPlotCase> {};

TEST_P(EffectPlot, CurvesRunThroughTheEnginesPowers) {
  const EffectPlotCase& c = GetParam();
  const RunResult run_result = run(with(c.arguments, {"--plot", svg}));
  ASSERT_EQ(run_result.status, 0) << run_result.err;
  EXPECT_EQ(run_result.out, "") << "no table";
  EXPECT_EQ(run_result.err, "");
  const PlotFrame frame = frame_of(c.low, c.high, c.legend);
  const Image image = drawn(frame);
  ASSERT_GT(image.width, 0);

  std::vector<Curve> curves;
  for (std::size_t i = 0; i < c.sizes.size(); ++i) {
    Curve curve{c.legend[i], {}, std::nullopt};
    for (int k = 0; k <= 300; ++k) {
      const double effect = c.low + (c.high - c.low) * k / 300;
      curve.points.emplace_back(effect, c.power(effect, c.sizes[i]));
    }
    curves.push_back(curve);
  }
  for (std::size_t i = 0; i < curves.size(); ++i) {
    EXPECT_EQ(text("legend-" + std::to_string(i)), c.legend[i]);
    expect_curve_where_its_data_are(image, frame, curves, i, COLOURS[i]);
  }
  EXPECT_EQ(text("x-label"), c.x_label);
  EXPECT_EQ(text("target-label"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EffectPlot,
    ::testing::Values(
        EffectPlotCase{"paired_d",
                       {"--test", "paired", "--plot-against", "effect", "--effect-range", "0.05:0.7", "--size",
                        "20,40,80"},
                       0.05,
                       0.7,
                       {20, 40, 80},
                       [](double d, std::int32_t n) { return *f_test_power(paired_design(0.05, d * d), n); },
                       {"N = 20 pairs", "N = 40 pairs", "N = 80 pairs"},
                       "Cohen's d (mean difference / its standard deviation)"},
        EffectPlotCase{"anova_delta",
                       {"--test", "anova", "--groups", "3", "--level", "0.01", "--plot-against", "delta",
                        "--effect-range", "0.01:0.5", "--size", "10,30"},
                       0.01,
                       0.5,
                       {10, 30},
                       [](double delta, std::int32_t n) {
                         return *f_test_power(one_way_design(0.01, 3, noncentrality_from_effect_ratio(delta, 3)), n);
                       },
                       {"N = 10 per cell", "N = 30 per cell"},
                       "delta (average squared effect / error variance)"},
        EffectPlotCase{"twoway_f",
                       {"--test", "twoway", "--levels-a", "3", "--levels-b", "2", "--plot-against", "effect",
                        "--effect-range", "0.05:0.8", "--size", "5,15"},
                       0.05,
                       0.8,
                       {5, 15},
                       [](double f, std::int32_t n) {
                         const double lambda = noncentrality_from_effect_ratio(f * f, 3);
                         return *f_test_power(two_way_design(0.05, 3, 2, false, lambda), n);
                       },
                       {"N = 5 per cell", "N = 15 per cell"},
                       "Cohen's f"},
        EffectPlotCase{"correlation_rho",
                       {"--test", "correlation", "--plot-against", "effect", "--effect-range", "0.05:0.6", "--size",
                        "30,100"},
                       0.05,
                       0.6,
                       {30, 100},
                       [](double rho, std::int32_t n) { return correlation_power(0.05, n, rho); },
                       {"N = 30 pairs", "N = 100 pairs"},
                       "Correlation rho"},
        EffectPlotCase{"proportions_p2",
                       {"--test", "proportions", "--p1", "0.3", "--ratio", "2", "--plot-against", "effect",
                        "--effect-range", "0.35:0.9", "--size", "40,120"},
                       0.35,
                       0.9,
                       {40, 120},
                       [](double p2, std::int32_t n) {
                         return proportions_power(make_proportions_design(0.05, 0.3, p2, 2), n);
                       },
                       {"N = 40 in group 1", "N = 120 in group 1"},
                       "Proportion in group 2, p2"},
        EffectPlotCase{"chisq_w",
                       {"--test", "chisq", "--df", "4", "--plot-against", "effect", "--effect-range", "0.05:0.5",
                        "--size", "50,200"},
                       0.05,
                       0.5,
                       {50, 200},
                       [](double w, std::int32_t n) { return chi_square_test_power(ChiSquareDesign{0.05, 4, w}, n); },
                       {"N = 50 in all", "N = 200 in all"},
                       "Cohen's w"},
        EffectPlotCase{"twoway_interaction_f",
                       {"--test", "twoway", "--levels-a", "2", "--levels-b", "3", "--interactions", "--effect",
                        "interaction", "--plot-against", "effect", "--effect-range", "0.05:0.6", "--size", "8"},
                       0.05,
                       0.6,
                       {8},
                       [](double f, std::int32_t n) {
                         const double lambda = noncentrality_from_effect_ratio(f * f, 2);
                         return *f_test_power(two_way_interaction_design(0.05, 2, 3, lambda), n);
                       },
                       {"N = 8 per cell"},
                       "Cohen's f"},
        // The measure of the design's own effect, swept over its own domain.
        EffectPlotCase{"sequential_survival_hazard_ratio",
                       {"--test", "sequential", "--endpoint", "survival", "--plot-against", "effect",
                        "--effect-range", "0.4:0.95", "--size", "60,200"},
                       0.4,
                       0.95,
                       {60, 200},
                       catalogue_power(Test::sequential, {{"endpoint", std::string("survival")}},
                                       EffectWay::hazard_ratio),
                       {"N = 60 events", "N = 200 events"},
                       "Hazard ratio"},
        EffectPlotCase{"sequential_proportions_p2",
                       {"--test", "sequential", "--endpoint", "proportions", "--p1", "0.3", "--plot-against",
                        "effect", "--effect-range", "0.35:0.7", "--size", "50,150"},
                       0.35,
                       0.7,
                       {50, 150},
                       catalogue_power(Test::sequential, {{"endpoint", std::string("proportions")}, {"p1", 0.3}},
                                       EffectWay::p2),
                       {"N = 50 in group 1", "N = 150 in group 1"},
                       "Proportion in group 2, p2"},
        EffectPlotCase{"equivalence_log_ratio",
                       {"--test", "equivalence", "--log", "--lower", "0.8", "--upper", "1.25", "--cv", "0.2",
                        "--plot-against", "effect", "--effect-range", "0.75:1.3", "--size", "20,60"},
                       0.75,
                       1.3,
                       {20, 60},
                       catalogue_power(Test::equivalence,
                                       {{"log", true}, {"lower", 0.8}, {"upper", 1.25}, {"cv", 0.2}},
                                       EffectWay::ratio_true),
                       {"N = 20 subjects", "N = 60 subjects"},
                       "True ratio of the means"},
        EffectPlotCase{"equivalence_negative_difference",
                       {"--test", "equivalence", "--lower", "-0.5", "--upper", "0.5", "--sigma", "1",
                        "--plot-against", "effect", "--effect-range", "-0.6:0.6", "--size", "40,120"},
                       -0.6,
                       0.6,
                       {40, 120},
                       catalogue_power(Test::equivalence, {{"lower", -0.5}, {"upper", 0.5}, {"sigma", 1.0}},
                                       EffectWay::true_difference),
                       {"N = 40 subjects", "N = 120 subjects"},
                       "True difference of the means"},
        EffectPlotCase{"correlation_negative_rho",
                       {"--test", "correlation", "--plot-against", "effect", "--effect-range", "-0.6:-0.05",
                        "--size", "30,100"},
                       -0.6,
                       -0.05,
                       {30, 100},
                       [](double rho, std::int32_t n) { return correlation_power(0.05, n, rho); },
                       {"N = 30 pairs", "N = 100 pairs"},
                       "Correlation rho"},
        // Across d = 0, which no test has: the point is left out of the curves.
        EffectPlotCase{"paired_d_both_signs",
                       {"--test", "paired", "--plot-against", "effect", "--effect-range", "-1:1", "--size", "20"},
                       -1,
                       1,
                       {20},
                       [](double d, std::int32_t n) { return *f_test_power(paired_design(0.05, d * d), n); },
                       {"N = 20 pairs"},
                       "Cohen's d (mean difference / its standard deviation)"}),
    [](const ::testing::TestParamInfo<EffectPlotCase>& info) { return std::string(info.param.name); });

// ---- How many points a curve has.

// The number of points of each polyline (curve) of the SVG document `svg`.
std::vector<std::size_t> polyline_points(const std::string& svg) {
  std::vector<std::size_t> counts;
  const std::string start = "points=\"";
  for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
    const std::size_t begin = at + start.size();
    const std::string points = svg.substr(begin, svg.find('"', begin) - begin);
    counts.push_back(static_cast<std::size_t>(std::count(points.begin(), points.end(), ' ')) + 1);
  }
  return counts;
}

class CurvePoints : public PlotFolder {};

// Every size up to 400 sizes, 400 sizes beyond; 201 effect values.
TEST_F(CurvePoints, EverySizeUpTo400ThenSpreadAndEffectsAt201Values) {
  const Arguments proportions = {"--test", "proportions", "--p1", "0.5", "--p2", "0.6,0.7"};
  const struct {
    Arguments arguments;
    std::size_t points;
  } cases[] = {
      {with(proportions, {"--sizes", "10:50:10"}), 41},
      {with(proportions, {"--sizes", "1:400"}), 400},
      {with(proportions, {"--sizes", "1:1000"}), 400},
      {{"--test", "proportions", "--p1", "0.5", "--plot-against", "effect", "--effect-range", "0.6:0.9", "--size",
        "30,60"},
       201},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[c.arguments.size() - 1]);
    const RunResult result = run(with(c.arguments, {"--plot", svg, "--force"}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(polyline_points(read_file(svg)), std::vector<std::size_t>(2, c.points));
  }
}

// ---- Refused plot options: status 2, nothing computed, nothing written.

struct RefusedPlot {
  const char* name;
  Arguments arguments;
  const char* named;  // what the message must name
};

void PrintTo(const RefusedPlot& c, std::ostream* out) { *out << c.name; }

class RefusedPlotOptions : public PlotFolder, public ::testing::WithParamInterface<RefusedPlot> {};

TEST_P(RefusedPlotOptions, OneLineStatusTwoNothingWritten) {
  const RefusedPlot& c = GetParam();
  const RunResult result = run(c.arguments);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  ASSERT_FALSE(result.err.empty());
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  EXPECT_EQ(result.err.rfind("quorvan: ", 0), 0U) << result.err;
  EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
  EXPECT_TRUE(names_in(dir).empty());
}

Arguments anova(const Arguments& more) { return with({"--test", "anova", "--groups", "3"}, more); }

Arguments against(const Arguments& test, const std::string& range, const Arguments& more = {}) {
  return with(with(test, {"--plot-against", "effect", "--effect-range", range, "--size", "20", "--plot", "p.svg"}),
              more);
}

const Arguments ANOVA = {"--test", "anova", "--groups", "3"};
const Arguments CORRELATION = {"--test", "correlation"};
const Arguments PROPORTIONS = {"--test", "proportions", "--p1", "0.5"};
const Arguments PAIRED = {"--test", "paired"};

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPlotOptions,
    ::testing::Values(
        RefusedPlot{"plot_with_solve",
                    anova({"--solve", "effect", "--size", "10", "--power", "0.8", "--plot", "p.svg"}),
                    "--plot: not with --solve"},
        RefusedPlot{"plot_path_empty", anova({"--f", "0.25", "--power", "0.8", "--plot="}), "--plot: missing value"},
        RefusedPlot{"force_without_plot", anova({"--f", "0.25", "--power", "0.8", "--force"}), "--force: only with"},
        RefusedPlot{"single_size_range", anova({"--f", "0.25", "--sizes", "9:9", "--plot", "p.svg"}), "--sizes '9:9'"},
        RefusedPlot{"effect_range_without_against",
                    anova({"--f", "0.25", "--power", "0.8", "--effect-range", "0.1:1", "--plot", "p.svg"}),
                    "--effect-range: only with --plot-against"},
        RefusedPlot{"against_without_plot",
                    anova({"--plot-against", "effect", "--effect-range", "0.1:1", "--size", "20"}),
                    "--plot: missing; --plot-against needs it"},
        RefusedPlot{"against_without_size",
                    anova({"--plot-against", "effect", "--effect-range", "0.1:1", "--plot", "p.svg"}),
                    "--size: missing; --plot-against needs it"},
        RefusedPlot{"against_without_range", anova({"--plot-against", "effect", "--size", "20", "--plot", "p.svg"}),
                    "--effect-range: missing"},
        RefusedPlot{"against_what", anova({"--plot-against", "size", "--effect-range", "0.1:1", "--size", "20",
                                           "--plot", "p.svg"}),
                    "--plot-against 'size'"},
        RefusedPlot{"delta_of_paired", with(PAIRED, {"--plot-against", "delta", "--effect-range", "0.1:1", "--size",
                                                     "20", "--plot", "p.svg"}),
                    "--plot-against 'delta'"},
        RefusedPlot{"range_malformed", against(ANOVA, "0.1-1"), "--effect-range '0.1-1'"},
        RefusedPlot{"range_one_number", against(ANOVA, "0.5"), "--effect-range '0.5'"},
        RefusedPlot{"range_reversed", against(ANOVA, "0.5:0.2"), "--effect-range '0.5:0.2'"},
        RefusedPlot{"range_empty", against(ANOVA, "0.3:0.3"), "--effect-range '0.3:0.3'"},
        RefusedPlot{"range_from_zero", against(ANOVA, "0:1"),
                    "--effect-range '0:1': expects LO:HI with LO below HI, each a value of --f: a number above 0"},
        RefusedPlot{"range_of_rho_to_one", against(CORRELATION, "0.5:1"),
                    "--effect-range '0.5:1': expects LO:HI with LO below HI, each a value of --rho"},
        RefusedPlot{"range_of_p2_past_one", against(PROPORTIONS, "0.2:1.2"), "--effect-range '0.2:1.2'"},
        RefusedPlot{"range_of_hazard_ratio_from_zero",
                    against({"--test", "sequential", "--endpoint", "survival"}, "0:0.9"),
                    "--effect-range '0:0.9': expects LO:HI with LO below HI, each a value of --hazard-ratio"},
        RefusedPlot{"range_of_ratio_below_zero",
                    against({"--test", "equivalence", "--log", "--lower", "0.8", "--upper", "1.25", "--cv", "0.2"},
                            "-0.5:1.2"),
                    "--effect-range '-0.5:1.2': expects LO:HI with LO below HI, each a value of --ratio-true"},
        RefusedPlot{"against_with_effect", against(ANOVA, "0.1:1", {"--f", "0.25"}), "--f: not with --plot-against"},
        RefusedPlot{"against_with_sd", against(PAIRED, "0.1:1", {"--sd", "2"}), "--sd: not with --plot-against"},
        RefusedPlot{"against_with_power", against(ANOVA, "0.1:1", {"--power", "0.8"}),
                    "--power: not with --plot-against"},
        RefusedPlot{"against_with_format", against(ANOVA, "0.1:1", {"--format", "csv"}),
                    "--format: not with --plot-against"},
        RefusedPlot{"size_without_error_df", anova({"--plot-against", "effect", "--effect-range", "0.1:1", "--size",
                                                    "20,1", "--plot", "p.svg"}),
                    "--size '1'"},
        RefusedPlot{"correlation_size_two", with(CORRELATION, {"--plot-against", "effect", "--effect-range", "0.1:0.5",
                                                               "--size", "2", "--plot", "p.svg"}),
                    "--size '2'"},
        RefusedPlot{"size_with_a_table", anova({"--f", "0.25", "--power", "0.8", "--size", "20", "--plot", "p.svg"}),
                    "--size: only with --solve effect, --solve level or --plot-against"}),
    [](const ::testing::TestParamInfo<RefusedPlot>& info) { return std::string(info.param.name); });

// ---- The file: written whole or not at all, never over a file unasked.

class PlotFile : public PlotFolder {
 protected:
  const Arguments table = {"--test", "paired", "--d", "0.5", "--power", "0.8"};
  const Arguments sweep = {"--test", "paired", "--plot-against", "effect", "--effect-range", "0.1:1", "--size", "20"};
};

// Paths that cannot take the file fail up front, before the table: one
// message on standard error, status 1, and the folder as it was.
TEST_F(PlotFile, UnwritablePathsFailBeforeAnythingIsComputed) {
  write_file(dir + "/regular", "a file");
  write_file(svg, "old picture");
  const std::set<std::string> before = names_in(dir);
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {dir + "/missing/p.svg", "cannot write " + dir + "/missing/p.svg: folder " + dir + "/missing does not exist"},
      {dir + "/regular/p.svg", "cannot write " + dir + "/regular/p.svg: " + dir + "/regular is not a folder"},
      {svg, svg + " already exists (use --force to replace it)"},
  };
  for (const auto& c : cases) {
    for (const Arguments& arguments : {table, sweep}) {
      SCOPED_TRACE(c.path + " " + arguments[2]);
      const RunResult result = run(with(arguments, {"--plot", c.path}));
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "quorvan: " + c.message + "\n");
      EXPECT_EQ(names_in(dir), before);
      EXPECT_EQ(read_file(svg), "old picture");
      EXPECT_EQ(read_file(dir + "/regular"), "a file");
    }
  }
}

TEST_F(PlotFile, ForceReplacesTheFileWhole) {
  const RunResult plain = run(table);
  for (const Arguments& arguments : {table, sweep}) {
    SCOPED_TRACE(arguments[2]);
    write_file(svg, "old picture");
    const RunResult result = run(with(arguments, {"--plot", "plot.svg", "--force"}));  // relative to the folder
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, arguments == table ? plain.out : "");
    const std::string picture = read_file(svg);
    EXPECT_EQ(picture.rfind("<?xml", 0), 0U);
    EXPECT_EQ(picture.substr(picture.size() - 7), "</svg>\n");
    EXPECT_EQ(names_in(dir), std::set<std::string>{"plot.svg"}) << "no temporary file left";
  }
}

// The text, csv and json outputs are the same with a plot as without.
TEST_F(PlotFile, TableOutputsDoNotChange) {
  for (const char* format : {"text", "csv", "json"}) {
    SCOPED_TRACE(format);
    const Arguments arguments = with(table, {"--format", format});
    const RunResult plain = run(arguments);
    const RunResult plotted = run(with(arguments, {"--plot", svg, "--force"}));
    EXPECT_EQ(plotted.status, 0) << plotted.err;
    EXPECT_EQ(plotted.out, plain.out);
    EXPECT_EQ(plotted.err, plain.err);
  }
}

}  // namespace
}  // namespace quorvan::testing

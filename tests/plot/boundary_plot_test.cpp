// The boundaries plot: its curves are the design's bounds at its looks
// (O'Brien-Fleming's classical bounds for three looks, one-sided 0.025:
// 3.4710914, 2.4544323, 2.0040356), mirrored for a two-sided design, with
// the futility bounds where there are some; the vertical axis holds them
// all, and the picture marks every look.
#include "plot/boundary_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "power/catalogue.h"

namespace quorvan {
namespace {

ParameterValues sequential_values(const char* alternative) {
  ParameterValues values = defaults_of(descriptor(quorvan::Test::sequential));
  values.set("level", 0.025);
  values.set("alternative", std::string(alternative));
  return values;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(BoundaryPlot, CurvesAreTheBoundsAtTheLooks) {
  const PowerPlot plot = boundary_plot(quorvan::Test::sequential, sequential_values("greater"));
  ASSERT_EQ(plot.curves.size(), 1U);
  const double published[] = {3.4710914, 2.4544323, 2.0040356};
  const auto& points = plot.curves[0].points;
  ASSERT_EQ(points.size(), 3U);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(points[k].first, (k + 1) / 3.0);
    EXPECT_NEAR(points[k].second, published[k], 5e-8);
  }
  EXPECT_EQ(plot.y_min, -0.5);
  EXPECT_EQ(plot.y_max, 4);
  EXPECT_EQ(plot.title, "Boundaries of 3 looks, one-sided");
  const std::string svg = render_svg(plot);
  EXPECT_EQ(occurrences(svg, "<circle"), 3U);
  EXPECT_NE(svg.find("Efficacy (O&apos;Brien-Fleming boundaries)"), std::string::npos);
}

TEST(BoundaryPlot, TwoSidedMirrorsAndFutilityJoinsAtTheLastLook) {
  ParameterValues values = sequential_values("greater");
  values.set("futility", std::string("ld-obf"));
  values.set("looks", 4.0);
  const PowerPlot one_sided = boundary_plot(quorvan::Test::sequential, values);
  ASSERT_EQ(one_sided.curves.size(), 2U);
  const auto& efficacy = one_sided.curves[0].points;
  const auto& futility = one_sided.curves[1].points;
  ASSERT_EQ(futility.size(), 4U);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_LT(futility[k].second, efficacy[k].second);
  EXPECT_NEAR(futility[3].second, efficacy[3].second, 1e-9);  // β spent whole at the last look
  EXPECT_LE(one_sided.y_min, futility[0].second - 0.25);

  values.set("alternative", std::string("two-sided"));
  const PowerPlot two_sided = boundary_plot(quorvan::Test::sequential, values);
  ASSERT_EQ(two_sided.curves.size(), 4U);  // efficacy and futility, upper and lower
  for (const std::size_t lower : {1U, 3U}) {
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(two_sided.curves[lower].points[k].second, -two_sided.curves[lower - 1].points[k].second);
    }
  }
  EXPECT_GE(two_sided.curves[2].points[0].second, 0);  // the inner region |Z| < a_1
  EXPECT_EQ(two_sided.y_min, -two_sided.y_max);
}

TEST(BoundaryPlot, LooksWithoutABoundHaveNoPoint) {
  LookBoundaries boundaries{{0.5, 1}, {INFINITY, 1.96}, {}, false, "alpha spending", ""};
  const PowerPlot plot = boundary_plot("t", boundaries);
  ASSERT_EQ(plot.curves[0].points.size(), 1U);
  EXPECT_EQ(plot.curves[0].points[0].first, 1);
  EXPECT_THROW(boundary_plot(quorvan::Test::ttest, defaults_of(descriptor(quorvan::Test::ttest))), std::invalid_argument);
}

}  // namespace
}  // namespace quorvan

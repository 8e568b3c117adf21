// The plot as a reader sees it: the SVG is well-formed XML (xmllint), draws
// without a warning (rsvg-convert), and in the PNG each curve's colour lies
// where its data put it, the target line is at its row, each marked point is
// there, and text from the user reads back as typed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "plot/power_plot.h"
#include "support/picture.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

// A plot written, checked by xmllint and drawn by rsvg-convert.
struct Drawn {
  std::string dir = make_temp_dir();
  std::string svg_path = dir + "/plot.svg";
  std::string svg;
  PlotFrame frame;
  Image image;

  explicit Drawn(const PowerPlot& plot) : svg(render_svg(plot)), frame(plot_frame(plot)) {
    write_file(svg_path, svg);
    image = lint_and_draw(svg_path, dir);
    EXPECT_EQ(image.width, static_cast<int>(frame.width));
    EXPECT_EQ(image.height, static_cast<int>(frame.height));
  }

  ~Drawn() { std::filesystem::remove_all(dir); }
  Drawn(const Drawn&) = delete;
  Drawn& operator=(const Drawn&) = delete;

  std::string text_of(const std::string& id) const { return svg_text(svg_path, id, dir); }
};

// The plot area's dark border is drawn where the frame puts power 0 and 1 and
// the ends of the horizontal axis, with power rising upwards. This ties the
// frame, which the other checks take on trust, to the picture.
void expect_border_where_the_frame_is(const Drawn& drawn, const PowerPlot& plot) {
  const PlotFrame& frame = drawn.frame;
  EXPECT_EQ(frame.y_pixel(0), frame.bottom);
  EXPECT_EQ(frame.y_pixel(1), frame.top);
  EXPECT_LT(frame.top, frame.bottom);
  EXPECT_EQ(frame.x_pixel(plot.x_min), frame.left);
  EXPECT_EQ(frame.x_pixel(plot.x_max), frame.right);
  // Darker than the grid: the border's grey, also half blended with white.
  const auto dark = [&](int x, int y) { return drawn.image.at(x, y).r < 0xC0 ? 1 : 0; };
  const auto dark_in_row = [&](int y) {
    int count = 0;
    for (int x = static_cast<int>(frame.left); x < static_cast<int>(frame.right); ++x) count += dark(x, y);
    return count;
  };
  const auto dark_in_column = [&](int x) {
    int count = 0;
    for (int y = static_cast<int>(frame.top); y < static_cast<int>(frame.bottom); ++y) count += dark(x, y);
    return count;
  };
  const double width = frame.right - frame.left;
  const double height = frame.bottom - frame.top;
  // A 1-pixel line on a whole coordinate covers half of each row beside it.
  for (int row : {static_cast<int>(frame.top) - 1, static_cast<int>(frame.top), static_cast<int>(frame.bottom) - 1,
                  static_cast<int>(frame.bottom)}) {
    EXPECT_GT(dark_in_row(row), 0.9 * width) << "row " << row;
  }
  for (int column : {static_cast<int>(frame.left) - 1, static_cast<int>(frame.left), static_cast<int>(frame.right) - 1,
                     static_cast<int>(frame.right)}) {
    EXPECT_GT(dark_in_column(column), 0.9 * height) << "column " << column;
  }
}

// A power curve shaped like the exact ones: rising from near 0 to near 1 around `middle`.
double logistic_power(double n, double middle) { return 1 / (1 + std::exp(-(n - middle) / 18)); }

PowerPlot three_curves_against_size() {
  PowerPlot plot;
  plot.title = "Power of the paired t-test, level 0.05";
  plot.x_label = "Number of pairs";
  plot.x_min = 10;
  plot.x_max = 200;
  plot.integer_x = true;
  plot.target_power = 0.8;
  for (double middle : {60.0, 100.0, 140.0}) {
    Curve curve;
    curve.label = "middle at " + std::to_string(static_cast<int>(middle));
    for (std::int64_t n : curve_sizes(10, 200, 120)) {
      const double power = logistic_power(static_cast<double>(n), middle);
      curve.points.emplace_back(static_cast<double>(n), power);
      if (!curve.mark && power >= 0.8)
        curve.mark = MarkedPoint{static_cast<double>(n), power, "N = " + std::to_string(n)};
    }
    plot.curves.push_back(curve);
  }
  return plot;
}

TEST(PowerPlotPicture, ThreeCurvesAgainstSampleSize) {
  const PowerPlot plot = three_curves_against_size();
  const Drawn drawn(plot);
  ASSERT_EQ(drawn.image.width, static_cast<int>(drawn.frame.width));

  expect_border_where_the_frame_is(drawn, plot);

  const Rgb colours[] = {BLUE, VERMILLION, GREEN};
  for (std::size_t i = 0; i < plot.curves.size(); ++i) {
    expect_curve_where_its_data_are(drawn.image, drawn.frame, plot.curves, i, colours[i]);
    expect_mark(drawn.image, drawn.frame, *plot.curves[i].mark, colours[i]);
    EXPECT_EQ(drawn.text_of("mark-" + std::to_string(i)), plot.curves[i].mark->label);
    EXPECT_EQ(drawn.text_of("legend-" + std::to_string(i)), plot.curves[i].label);
  }

  // The row with most of the target line's grey is the target's.
  const TargetRow target = target_line_row(drawn.image, drawn.frame);
  EXPECT_NEAR(target.row + 0.5, drawn.frame.y_pixel(0.8), 1.0);
  EXPECT_GT(target.count, 0.4 * (drawn.frame.right - drawn.frame.left)) << "a dashed line across the plot";
  EXPECT_EQ(drawn.text_of("target-label"), "target power 0.8");
}

TEST(PowerPlotPicture, CurvesAgainstAnEffectMeasure) {
  PowerPlot plot;
  plot.title = "Power of the test of zero correlation";
  plot.x_label = "Correlation \xCF\x81";  // ρ
  plot.x_min = -0.6;
  plot.x_max = 0.6;
  for (double pairs : {20.0, 60.0}) {
    Curve curve;
    curve.label = "N = " + std::to_string(static_cast<int>(pairs));
    for (double rho : curve_values(-0.6, 0.6, 121)) {
      curve.points.emplace_back(rho, 1 - 0.95 * std::exp(-pairs * rho * rho / 2));
    }
    plot.curves.push_back(curve);
  }
  const Drawn drawn(plot);
  ASSERT_EQ(drawn.image.width, static_cast<int>(drawn.frame.width));
  expect_curve_where_its_data_are(drawn.image, drawn.frame, plot.curves, 0, BLUE);
  expect_curve_where_its_data_are(drawn.image, drawn.frame, plot.curves, 1, VERMILLION);
  EXPECT_EQ(drawn.text_of("x-label"), plot.x_label);
  EXPECT_EQ(drawn.svg.find("target power"), std::string::npos);
}

// Markup and control characters in every text the user gives: the document
// stays well-formed (checked by Drawn) and each text reads back as typed,
// less the control characters; the title is drawn as dark pixels.
TEST(PowerPlotPicture, UserTextIsEscaped) {
  PowerPlot plot;
  plot.title = "Power <&\"'> of \"A & B\"";
  plot.x_label = "n</text><script>x</script>";
  plot.y_label = "P(reject)\x01\x1b[31m";
  plot.x_min = 2;
  plot.x_max = 50;
  plot.integer_x = true;
  plot.curves.push_back({"d < 0.5 & \"two-sided\"", {{2, 0.05}, {50, 0.9}}, MarkedPoint{30, 0.5, "<N> = 30 & more"}});
  const Drawn drawn(plot);
  ASSERT_EQ(drawn.image.width, static_cast<int>(drawn.frame.width));

  EXPECT_EQ(drawn.text_of("title"), plot.title);
  EXPECT_EQ(drawn.text_of("x-label"), plot.x_label);
  EXPECT_EQ(drawn.text_of("y-label"), "P(reject)[31m");
  EXPECT_EQ(drawn.text_of("legend-0"), plot.curves[0].label);
  EXPECT_EQ(drawn.text_of("mark-0"), plot.curves[0].mark->label);

  int dark = 0;
  for (int y = 10; y < 40; ++y) {
    for (int x = static_cast<int>(drawn.frame.left); x < static_cast<int>(drawn.frame.right); ++x) {
      const Rgb c = drawn.image.at(x, y);
      dark += c.r + c.g + c.b < 200 ? 1 : 0;
    }
  }
  EXPECT_GT(dark, 100) << "the title is drawn";
}

}  // namespace
}  // namespace quorvan::testing

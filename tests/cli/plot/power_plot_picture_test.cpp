// The plot as a reader sees it: the SVG is well-formed XML (xmllint), draws
// without a warning (rsvg-convert), and in the PNG each curve's colour lies
// where its data put it, the target line is at its row, each marked point is
// there, and text from the user reads back as typed.
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/plot/power_plot.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

struct Rgb {
  int r, g, b;
};

constexpr Rgb BLUE{0x00, 0x72, 0xB2};
constexpr Rgb VERMILLION{0xD5, 0x5E, 0x00};
constexpr Rgb GREEN{0x00, 0x9E, 0x73};

bool near_colour(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 45; }

// Whether `c` is `colour` blended with the white background at an opacity of
// at least 0.6, as the edges of a dotted line's short dashes are drawn.
bool shade_of(Rgb c, Rgb colour) {
  const double dc[] = {255.0 - c.r, 255.0 - c.g, 255.0 - c.b};
  const double dk[] = {255.0 - colour.r, 255.0 - colour.g, 255.0 - colour.b};
  const double opacity =
      (dc[0] * dk[0] + dc[1] * dk[1] + dc[2] * dk[2]) / (dk[0] * dk[0] + dk[1] * dk[1] + dk[2] * dk[2]);
  double residual = 0;
  for (int i = 0; i < 3; ++i) residual = std::max(residual, std::abs(dc[i] - opacity * dk[i]));
  return opacity >= 0.6 && residual <= 24;
}

// The target line's grey (#555555), also where its 1.5 pixels blend with the
// white between rows: neutral, and darker than the light grey grid.
bool target_grey(Rgb c) {
  return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= 12 && c.r >= 0x40 && c.r <= 0xC0;
}

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  Rgb at(int x, int y) const {
    const std::size_t i =
        4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

Image read_png(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return {};
  png.format = PNG_FORMAT_RGBA;
  Image image;
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) == 0) return {};
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  return image;
}

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `command` through the shell with its output kept in files of `dir`.
CommandResult run_command(const std::string& command, const std::string& dir) {
  const std::string out = dir + "/command.out";
  const std::string err = dir + "/command.err";
  const int status = std::system((command + " >" + out + " 2>" + err).c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

// A plot written, checked by xmllint and drawn by rsvg-convert.
struct Drawn {
  std::string dir = make_temp_dir();
  std::string svg_path = dir + "/plot.svg";
  std::string svg;
  PlotFrame frame;
  Image image;

  explicit Drawn(const PowerPlot& plot) : svg(render_svg(plot)), frame(plot_frame(plot)) {
    write_file(svg_path, svg);
    const CommandResult lint = run_command(std::string(XMLLINT) + " --noout " + svg_path, dir);
    EXPECT_EQ(lint.status, 0);
    EXPECT_EQ(lint.err, "") << "xmllint";
    const CommandResult draw = run_command(std::string(RSVG_CONVERT) + " -o " + dir + "/plot.png " + svg_path, dir);
    EXPECT_EQ(draw.status, 0);
    EXPECT_EQ(draw.err, "") << "rsvg-convert";
    image = read_png(dir + "/plot.png");
    EXPECT_EQ(image.width, static_cast<int>(frame.width));
    EXPECT_EQ(image.height, static_cast<int>(frame.height));
  }

  ~Drawn() { std::filesystem::remove_all(dir); }
  Drawn(const Drawn&) = delete;
  Drawn& operator=(const Drawn&) = delete;

  // The text of the element with this id, as an XML reader gets it back
  // (xmllint ends it with a line end).
  std::string text_of(const std::string& id) const {
    std::string text =
        run_command(std::string(XMLLINT) + " --xpath \"string(//*[@id='" + id + "'])\" " + svg_path, dir).out;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
};

struct Pixel {
  double x, y;
};

double distance_to_segment(Pixel p, Pixel a, Pixel b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  const double t = length2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

std::vector<Pixel> curve_pixels(const Curve& curve, const PlotFrame& frame) {
  std::vector<Pixel> pixels;
  for (const auto& [x, power] : curve.points) pixels.push_back({frame.x_pixel(x), frame.y_pixel(power)});
  return pixels;
}

double distance_to_curve(Pixel p, const std::vector<Pixel>& curve) {
  double nearest = INFINITY;
  for (std::size_t i = 1; i < curve.size(); ++i)
    nearest = std::min(nearest, distance_to_segment(p, curve[i - 1], curve[i]));
  return nearest;
}

bool colour_within(const Image& image, Pixel centre, double radius, Rgb colour) {
  for (int y = static_cast<int>(centre.y - radius); y <= static_cast<int>(centre.y + radius); ++y) {
    for (int x = static_cast<int>(centre.x - radius); x <= static_cast<int>(centre.x + radius); ++x) {
      if (std::hypot(x + 0.5 - centre.x, y + 0.5 - centre.y) <= radius && shade_of(image.at(x, y), colour)) return true;
    }
  }
  return false;
}

// Curve `index` of `plot`, drawn in `colour`: within the plot area no pixel of
// its colour lies more than 6 pixels from its line (the width of the line
// and of a mark), and at each point where no other curve passes within 12
// pixels a shade of the colour is there, within 4 pixels (a dash gap is
// shorter).
void expect_curve_where_its_data_are(const Drawn& drawn, const PowerPlot& plot, std::size_t index, Rgb colour) {
  SCOPED_TRACE(::testing::Message() << "curve " << plot.curves[index].label);
  const PlotFrame& frame = drawn.frame;
  const std::vector<Pixel> line = curve_pixels(plot.curves[index], frame);
  int coloured = 0;
  for (int y = static_cast<int>(frame.top); y < static_cast<int>(frame.bottom); ++y) {
    for (int x = static_cast<int>(frame.left); x < static_cast<int>(frame.right); ++x) {
      if (!near_colour(drawn.image.at(x, y), colour)) continue;
      ++coloured;
      const double distance = distance_to_curve({x + 0.5, y + 0.5}, line);
      if (distance > 6) ADD_FAILURE() << "colour at (" << x << ", " << y << "), " << distance << " px from the curve";
    }
  }
  EXPECT_GT(coloured, 200);

  int checked = 0;
  for (const Pixel& point : line) {
    bool apart = true;
    for (std::size_t other = 0; other < plot.curves.size(); ++other) {
      if (other != index && distance_to_curve(point, curve_pixels(plot.curves[other], frame)) < 12) apart = false;
    }
    if (!apart) continue;
    ++checked;
    EXPECT_TRUE(colour_within(drawn.image, point, 4, colour)) << "no curve near (" << point.x << ", " << point.y << ")";
  }
  EXPECT_GE(checked, 20) << "too few points apart from the other curves to check";
}

// The mark is a filled disc: every pixel within 2 pixels of its centre has the
// curve's colour, which a 2-pixel line alone cannot give.
void expect_mark(const Drawn& drawn, const MarkedPoint& mark, Rgb colour) {
  const double cx = drawn.frame.x_pixel(mark.x);
  const double cy = drawn.frame.y_pixel(mark.power);
  for (int y = static_cast<int>(cy - 2); y <= static_cast<int>(cy + 2); ++y) {
    for (int x = static_cast<int>(cx - 2); x <= static_cast<int>(cx + 2); ++x) {
      if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= 2) {
        EXPECT_TRUE(near_colour(drawn.image.at(x, y), colour))
            << "mark " << mark.label << " at (" << x << ", " << y << ")";
      }
    }
  }
}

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
    expect_curve_where_its_data_are(drawn, plot, i, colours[i]);
    expect_mark(drawn, *plot.curves[i].mark, colours[i]);
    EXPECT_EQ(drawn.text_of("mark-" + std::to_string(i)), plot.curves[i].mark->label);
    EXPECT_EQ(drawn.text_of("legend-" + std::to_string(i)), plot.curves[i].label);
  }

  // The row with most of the target line's grey is the target's.
  int best_row = -1;
  int best_count = 0;
  for (int y = static_cast<int>(drawn.frame.top) + 2; y < static_cast<int>(drawn.frame.bottom) - 2; ++y) {
    int count = 0;
    for (int x = static_cast<int>(drawn.frame.left); x < static_cast<int>(drawn.frame.right); ++x) {
      count += target_grey(drawn.image.at(x, y)) ? 1 : 0;
    }
    if (count > best_count) {
      best_count = count;
      best_row = y;
    }
  }
  EXPECT_NEAR(best_row + 0.5, drawn.frame.y_pixel(0.8), 1.0);
  EXPECT_GT(best_count, 0.4 * (drawn.frame.right - drawn.frame.left)) << "a dashed line across the plot";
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
  expect_curve_where_its_data_are(drawn, plot, 0, BLUE);
  expect_curve_where_its_data_are(drawn, plot, 1, VERMILLION);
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

/*
 * Renders a plot and checks its pixels. run_command shells out with output caught in files,
 * lint_and_draw uses it to check the SVG with xmllint and render it with rsvg-convert, and
 * read_png loads the result as packed RGBA that Image::at reads. Data are mapped to pixels through
 * PlotFrame, and a curve is a polyline through its points, so its distance is the least distance
 * to any segment. near_colour judges solid pixels and shade_of judges pixels blended with white.
 */
#include "support/picture.h"

#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "support/test_support.h"

namespace quorvan::testing {
namespace {

// The target line's grey (#555555), also where its 1.5 pixels blend with the
// white between rows: neutral, and darker than the light grey grid.
bool target_grey(Rgb c) {
  // Neutral means the channels spread by at most 12; #555555 has spread 0 and red 0x55, inside
  // 0x40 to 0xC0, while white (0xFF) and black (0) fall outside.
  return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= 12 && c.r >= 0x40 && c.r <= 0xC0;
}

double distance_to_segment(Pixel p, Pixel a, Pixel b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  // Projects p onto the line and clamps t to [0, 1] to stay on the segment; a zero-length segment
  // gives the distance to a. For a=(0,0), b=(10,0), p=(15,3), t=1.5 clamps to 1, giving
  // hypot(5,3)≈5.83.
  const double t = length2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

std::vector<Pixel> curve_pixels(const Curve& curve, const PlotFrame& frame) {
  std::vector<Pixel> pixels;
  for (const auto& [x, power] : curve.points) pixels.push_back({frame.x_pixel(x), frame.y_pixel(power)});
  return pixels;
}

double distance_to_curve(Pixel p, const std::vector<Pixel>& curve) {
  // With fewer than two points no segment exists and the distance stays infinite.
  double nearest = INFINITY;
  for (std::size_t i = 1; i < curve.size(); ++i)
    nearest = std::min(nearest, distance_to_segment(p, curve[i - 1], curve[i]));
  return nearest;
}

}  // namespace

// Sum of absolute channel differences: 10 off in each channel gives 30 and passes, 16 off gives 48
// and fails.
bool near_colour(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 45; }

bool shade_of(Rgb c, Rgb colour) {
  // Darkness below white: blending with white at opacity a scales the colour's darkness by a.
  const double dc[] = {255.0 - c.r, 255.0 - c.g, 255.0 - c.b};
  const double dk[] = {255.0 - colour.r, 255.0 - colour.g, 255.0 - colour.b};
  // Least-squares fit of that scale, so the pure colour gives 1 and white gives 0.
  const double opacity =
      (dc[0] * dk[0] + dc[1] * dk[1] + dc[2] * dk[2]) / (dk[0] * dk[0] + dk[1] * dk[1] + dk[2] * dk[2]);
  double residual = 0;
  // Largest channel gap from the scaled colour, so a different hue fails even when dark enough.
  for (int i = 0; i < 3; ++i) residual = std::max(residual, std::abs(dc[i] - opacity * dk[i]));
  return opacity >= 0.6 && residual <= 24;
}

Rgb Image::at(int x, int y) const {
  // Four bytes per pixel, rows one after another; x and y must lie inside the image.
  const std::size_t i =
      4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
  return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

Image read_png(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return {};
  // Set after the header is read so libpng converts any PNG to 8-bit RGBA; stride 0 below means
  // rows packed without padding.
  png.format = PNG_FORMAT_RGBA;
  Image image;
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) == 0) return {};
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  return image;
}

CommandResult run_command(const std::string& command, const std::string& dir) {
  const std::string out = dir + "/command.out";
  const std::string err = dir + "/command.err";
  const int status = std::system((command + " >" + out + " 2>" + err).c_str());
  // A command ended by a signal has no exit code and gets -1.
  CommandResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
  std::remove(out.c_str());
  std::remove(err.c_str());
  return result;
}

Image lint_and_draw(const std::string& svg_path, const std::string& dir) {
  const CommandResult lint = run_command(std::string(XMLLINT) + " --noout " + svg_path, dir);
  // EXPECT, not ASSERT: a failed lint or draw is reported and the PNG is still read, empty if none
  // was written.
  EXPECT_EQ(lint.status, 0);
  EXPECT_EQ(lint.err, "") << "xmllint";
  const std::string png_path = dir + "/drawn.png";
  const CommandResult draw = run_command(std::string(RSVG_CONVERT) + " -o " + png_path + " " + svg_path, dir);
  EXPECT_EQ(draw.status, 0);
  EXPECT_EQ(draw.err, "") << "rsvg-convert";
  Image image = read_png(png_path);
  std::remove(png_path.c_str());
  return image;
}

std::string svg_text(const std::string& svg_path, const std::string& id, const std::string& dir) {
  std::string text =
      run_command(std::string(XMLLINT) + " --xpath \"string(//*[@id='" + id + "'])\" " + svg_path, dir).out;
  // xmllint ends the text with a line end.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

bool colour_within(const Image& image, Pixel centre, double radius, Rgb colour) {
  for (int y = static_cast<int>(centre.y - radius); y <= static_cast<int>(centre.y + radius); ++y) {
    for (int x = static_cast<int>(centre.x - radius); x <= static_cast<int>(centre.x + radius); ++x) {
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      // Distances run from pixel centres; the square scan is trimmed to a disc and to the image.
      if (std::hypot(x + 0.5 - centre.x, y + 0.5 - centre.y) <= radius && shade_of(image.at(x, y), colour)) return true;
    }
  }
  return false;
}

void expect_curve_where_its_data_are(const Image& image, const PlotFrame& frame, const std::vector<Curve>& curves,
                                     std::size_t index, Rgb colour, int least_checked) {
  SCOPED_TRACE(::testing::Message() << "curve " << curves[index].label);
  const std::vector<Pixel> line = curve_pixels(curves[index], frame);
  int coloured = 0;
  for (int y = static_cast<int>(frame.top); y < static_cast<int>(frame.bottom); ++y) {
    for (int x = static_cast<int>(frame.left); x < static_cast<int>(frame.right); ++x) {
      // Every pixel of this colour must lie within 6 pixels of the polyline, and more than 200 of
      // them show the curve was drawn.
      if (!near_colour(image.at(x, y), colour)) continue;
      ++coloured;
      const double distance = distance_to_curve({x + 0.5, y + 0.5}, line);
      if (distance > 6) ADD_FAILURE() << "colour at (" << x << ", " << y << "), " << distance << " px from the curve";
    }
  }
  EXPECT_GT(coloured, 200);

  int checked = 0;
  for (const Pixel& point : line) {
    bool apart = true;
    for (std::size_t other = 0; other < curves.size(); ++other) {
      // Only points at least 12 pixels from every other curve are checked, so another curve's
      // stroke cannot stand in for this one.
      if (other != index && distance_to_curve(point, curve_pixels(curves[other], frame)) < 12) apart = false;
    }
    if (!apart) continue;
    ++checked;
    EXPECT_TRUE(colour_within(image, point, 4, colour)) << "no curve near (" << point.x << ", " << point.y << ")";
  }
  EXPECT_GE(checked, least_checked) << "too few points apart from the other curves to check";
}

void expect_mark(const Image& image, const PlotFrame& frame, const MarkedPoint& mark, Rgb colour) {
  const double cx = frame.x_pixel(mark.x);
  const double cy = frame.y_pixel(mark.power);
  // The disc must lie at least 2 pixels inside the image.
  for (int y = static_cast<int>(cy - 2); y <= static_cast<int>(cy + 2); ++y) {
    for (int x = static_cast<int>(cx - 2); x <= static_cast<int>(cx + 2); ++x) {
      if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= 2) {
        EXPECT_TRUE(near_colour(image.at(x, y), colour)) << "mark " << mark.label << " at (" << x << ", " << y << ")";
      }
    }
  }
}

TargetRow target_line_row(const Image& image, const PlotFrame& frame) {
  TargetRow best;
  // Two rows at each edge are skipped; only a strictly higher count replaces the best, so ties
  // keep the upper row and no grey leaves -1.
  for (int y = static_cast<int>(frame.top) + 2; y < static_cast<int>(frame.bottom) - 2; ++y) {
    int count = 0;
    for (int x = static_cast<int>(frame.left); x < static_cast<int>(frame.right); ++x) {
      count += target_grey(image.at(x, y)) ? 1 : 0;
    }
    if (count > best.count) best = {y, count};
  }
  return best;
}

}  // namespace quorvan::testing

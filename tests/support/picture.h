// Reading a plot as a reader sees it: the SVG checked by xmllint and drawn
// by rsvg-convert, the PNG read back with libpng, and checks that a curve's
// colour lies where its data put it. Tests that use it link PNG::PNG and
// define XMLLINT and RSVG_CONVERT (tests/CMakeLists.txt).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plot/power_plot.h"

namespace quorvan::testing {

struct Rgb {
  int r, g, b;
};

// The first colours of the plot's palette, in the order of the curves.
constexpr Rgb BLUE{0x00, 0x72, 0xB2};
constexpr Rgb VERMILLION{0xD5, 0x5E, 0x00};
constexpr Rgb GREEN{0x00, 0x9E, 0x73};

bool near_colour(Rgb a, Rgb b);

// Whether `c` is `colour` blended with the white background at an opacity of
// at least 0.6, as the edges of a dotted line's short dashes are drawn.
bool shade_of(Rgb c, Rgb colour);

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  Rgb at(int x, int y) const;
};

// The PNG at `path`; empty (width 0) when it cannot be read.
Image read_png(const std::string& path);

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `command` through the shell with its output kept in files of `dir`.
CommandResult run_command(const std::string& command, const std::string& dir);

// Checks the SVG file at `svg_path` with xmllint and draws it with
// rsvg-convert into `dir`, expecting neither to fail or say anything.
// Returns the picture drawn.
Image lint_and_draw(const std::string& svg_path, const std::string& dir);

// The text of the element with this id, as an XML reader gets it back;
// empty when there is none.
std::string svg_text(const std::string& svg_path, const std::string& id, const std::string& dir);

struct Pixel {
  double x, y;
};

// Whether a shade of `colour` lies within `radius` pixels of `centre`.
bool colour_within(const Image& image, Pixel centre, double radius, Rgb colour);

// Curve `index` of `curves`, drawn in `colour` in `frame`: within the plot
// area no pixel of its colour lies more than 6 pixels from its line (the
// width of the line and of a mark), and at each point where no other curve
// passes within 12 pixels a shade of the colour is there, within 4 pixels
// (a dash gap is shorter). At least `least_checked` points must be apart.
void expect_curve_where_its_data_are(const Image& image, const PlotFrame& frame, const std::vector<Curve>& curves,
                                     std::size_t index, Rgb colour, int least_checked = 20);

// A mark is a filled disc: every pixel within 2 pixels of its centre has the
// curve's colour, which a 2-pixel line alone cannot give.
void expect_mark(const Image& image, const PlotFrame& frame, const MarkedPoint& mark, Rgb colour);

// The row of the plot area holding most of the target line's grey, and how
// many pixels of it the row holds.
struct TargetRow {
  int row = -1;
  int count = 0;
};
TargetRow target_line_row(const Image& image, const PlotFrame& frame);

}  // namespace quorvan::testing

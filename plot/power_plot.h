// Power curves as a standalone SVG 1.1 picture: power (0 to 1) up the
// vertical axis, a sample size or an effect measure along the horizontal one,
// one line per curve with a legend, an optional target power line and an
// optional marked point on each curve. The SVG text is written here, with no
// drawing library; every number in it is written in the C locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvan {

// A point singled out on a curve, such as the first size that reaches the
// target power: drawn as a filled circle with `label` (e.g. "N = 34") beside it.
struct MarkedPoint {
  double x = 0;
  double power = 0;
  std::string label;
};

// One power curve: (x, power) points in the order they are joined.
struct Curve {
  std::string label;  // its name in the legend
  std::vector<std::pair<double, double>> points;
  std::optional<MarkedPoint> mark;
  bool points_marked = false;  // a small circle at every point (the looks of a boundary)
};

struct PowerPlot {
  std::string title;
  std::string x_label;
  std::string y_label = "Power";
  double x_min = 0;  // the horizontal axis spans [x_min, x_max]
  double x_max = 1;
  double y_min = 0;  // the vertical axis spans [y_min, y_max]: power 0 to 1
  double y_max = 1;  // unless another quantity is drawn (a boundary's z)
  bool integer_x = false;              // ticks only at whole numbers (sample sizes)
  std::optional<double> target_power;  // drawn as a dashed horizontal line
  std::vector<Curve> curves;
};

// Where a plot's data land in the picture, in pixels from its top left corner
// (one SVG user unit is one pixel). The plot area spans [left, right] ×
// [top, bottom]; y_min (power 0) is at `bottom` and y_max (power 1) at `top`.
struct PlotFrame {
  double width = 0;  // the whole picture
  double height = 0;
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
  double x_min = 0;
  double x_max = 1;
  double y_min = 0;
  double y_max = 1;

  double x_pixel(double x) const { return left + (x - x_min) / (x_max - x_min) * (right - left); }
  double y_pixel(double y) const { return bottom - (y - y_min) / (y_max - y_min) * (bottom - top); }
};

// The frame that render_svg draws `plot` in. The picture widens with the
// longest legend label. Fails: std::invalid_argument unless x_min < x_max
// and y_min < y_max, each with a finite distance between them.
PlotFrame plot_frame(const PowerPlot& plot);

// The ticks of an axis over [lo, hi]: every multiple of a step of 1, 2 or 5
// times a power of ten that lies in the range, with the smallest such step
// that gives at most 10 ticks (so about 4 to 10 of them). With `integer_only`
// the step is at least 1. `decimals` is the number of decimals that writes
// every tick exactly. Fails: std::invalid_argument unless lo < hi, both finite.
struct Ticks {
  std::vector<double> values;
  int decimals = 0;
};
Ticks axis_ticks(double lo, double hi, bool integer_only);

// `text` made safe as XML character data or attribute value: & < > " ' become
// entity references, control characters (below U+0020, and U+007F) are
// dropped, and each byte that does not belong to a valid UTF-8 sequence
// becomes U+FFFD.
std::string xml_escape(std::string_view text);

// The SVG document of `plot`: size and viewBox from plot_frame, a white
// background, light grey grid lines at the ticks of both axes, tick labels,
// the title and axis labels, one polyline per curve (coloured from the
// Okabe–Ito palette, dash patterns cycling from solid, drawn clipped to the
// plot area), the dashed target line, a filled circle at each mark (a small
// one at every point of a curve whose points are marked), and a legend at the right. The target's label ("target power 0.8") and each
// mark's label go at whichever of a few spots beside them hides least of the
// curves and of the labels placed before. The texts carry ids: title,
// x-label, y-label, target-label, legend-I and mark-I for curve I (from 0).
// A curve with fewer than two points appears only in the legend.
// Fails: std::invalid_argument for a bad x or y range (see plot_frame), a
// target power outside [0, 1], or a point or mark that is not finite.
std::string render_svg(const PowerPlot& plot);

// The sample sizes at which to compute a curve over [first, last]: every size
// when there are at most `most` of them, otherwise `most` sizes spread evenly
// (first + round(i·(last − first)/(most − 1)) for i = 0 … most − 1), which
// start at `first`, end at `last` and strictly increase. Fails:
// std::invalid_argument when first > last, or when the range holds more than
// `most` sizes and `most` is below 2 or above 2^32.
std::vector<std::int64_t> curve_sizes(std::int64_t first, std::int64_t last, std::size_t most = 400);

// `count` values spread evenly over [first, last], both included, for a curve
// against an effect measure. Fails: std::invalid_argument when count < 2 or
// either end is not finite.
std::vector<double> curve_values(double first, double last, std::size_t count = 201);

}  // namespace quorvan

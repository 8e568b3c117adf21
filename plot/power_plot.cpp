#include "plot/power_plot.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "power/shortest_text.h"

namespace quorvan {
namespace {

// The layout, in pixels. The legend's width follows its longest label.
constexpr double MARGIN_LEFT = 76;
constexpr double MARGIN_TOP = 48;
constexpr double MARGIN_BOTTOM = 58;
constexpr double PLOT_WIDTH = 560;
constexpr double PLOT_HEIGHT = 360;
constexpr double LEGEND_GAP = 20;
constexpr double LEGEND_SAMPLE = 30;  // length of the line sample before a legend label
constexpr double LEGEND_ROW = 20;
constexpr double LEGEND_PADDING = 10;  // inside the legend box, left and right
constexpr double CHAR_WIDTH = 7;       // a generous average advance at 12 px DejaVu Sans
constexpr double MARGIN_RIGHT = 12;
constexpr double CURVE_WIDTH = 2;
constexpr double MARK_RADIUS = 4.5;
constexpr double POINT_RADIUS = 3.5;
constexpr int MAX_TICKS = 10;

constexpr const char* GRID_COLOUR = "#DDDDDD";
constexpr const char* AXIS_COLOUR = "#333333";
constexpr const char* TARGET_COLOUR = "#555555";
constexpr const char* TEXT_COLOUR = "#222222";

// Okabe–Ito colours, in an order where neighbours differ most; yellow, hard to
// see on white, comes last.
constexpr std::array<const char*, 8> PALETTE = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                                "#E69F00", "#56B4E9", "#000000", "#F0E442"};
// Dash patterns (stroke-dasharray), solid first. Their count is prime to the
// palette's, so the first 24 curves all differ in colour or dashes.
constexpr std::array<const char*, 6> DASHES = {"", "9 4", "2 3", "9 3 2 3", "14 4", "5 2 2 2 2 2"};

// Room for any finite double in fixed notation with a few decimals.
constexpr std::size_t NUMBER_BUFFER = 400;

// `value` with `decimals` decimals, in the C locale, never "-0".
std::string fixed(double value, int decimals) {
  std::array<char, NUMBER_BUFFER> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  std::string text(buffer.data(), result.ptr);
  if (text.find_first_not_of("-0.") == std::string::npos) return decimals > 0 ? "0." + std::string(decimals, '0') : "0";
  return text;
}

// A pixel coordinate: two decimals, trailing zeros dropped. A point far
// outside the picture (clipped away in any case) is pulled in to 10^7 pixels,
// so that the document holds a number even for one at infinity.
std::string px(double value) {
  std::string text = fixed(std::clamp(value, -1e7, 1e7), 2);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

double power_of_ten(int exponent) { return std::pow(10.0, exponent); }

// The number of code points in UTF-8 `text` (each stray byte counts as one).
std::size_t text_length(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when
// its first byte does not start one (overlong forms, surrogates and code
// points past U+10FFFF are not valid).
std::size_t utf8_sequence_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range allowed for the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  // U+FFFE and U+FFFF are not XML characters.
  if (lead == 0xEF && byte(1) == 0xBF && (byte(2) == 0xBE || byte(2) == 0xBF)) return 0;
  return length;
}

void require_finite(double value, const char* what) {
  if (!std::isfinite(value)) throw std::invalid_argument(std::string(what) + " is not a finite number");
}

void check_plot(const PowerPlot& plot) {
  if (plot.target_power && !(*plot.target_power >= 0 && *plot.target_power <= 1)) {
    throw std::invalid_argument("the target power is not between 0 and 1");
  }
  for (const Curve& curve : plot.curves) {
    for (const auto& [x, power] : curve.points) {
      require_finite(x, "a point's x");
      require_finite(power, "a point's power");
    }
    if (curve.mark) {
      require_finite(curve.mark->x, "a mark's x");
      require_finite(curve.mark->power, "a mark's power");
    }
  }
}

double legend_width(const PowerPlot& plot) {
  std::size_t longest = 0;
  for (const Curve& curve : plot.curves) longest = std::max(longest, text_length(curve.label));
  // Whole pixels, so that the picture's size is too.
  return std::ceil(
      std::max(120.0, LEGEND_PADDING + LEGEND_SAMPLE + 8 + CHAR_WIDTH * static_cast<double>(longest) + LEGEND_PADDING));
}

// The parts of the picture, each appended to `svg`.

void add_text(std::string& svg, double x, double y, const char* anchor, const std::string& attributes,
              std::string_view text) {
  svg += "<text x=\"" + px(x) + "\" y=\"" + px(y) + "\" text-anchor=\"" + anchor + "\" " + attributes + ">" +
         xml_escape(text) + "</text>\n";
}

void add_line(std::string& svg, double x1, double y1, double x2, double y2, const std::string& attributes) {
  svg += "<line x1=\"" + px(x1) + "\" y1=\"" + px(y1) + "\" x2=\"" + px(x2) + "\" y2=\"" + px(y2) + "\" " + attributes +
         "/>\n";
}

std::string stroke(const char* colour, double width, const char* dashes) {
  std::string attributes = std::string("stroke=\"") + colour + "\" stroke-width=\"" + px(width) + "\"";
  if (*dashes != '\0') attributes += std::string(" stroke-dasharray=\"") + dashes + "\"";
  return attributes;
}

std::string text_style(int size, const char* colour) {
  return "font-size=\"" + std::to_string(size) + "\" fill=\"" + colour + "\"";
}

// Text drawn over a white outline, so that it stays legible over lines.
constexpr const char* HALO = " stroke=\"#FFFFFF\" stroke-width=\"3\" stroke-linejoin=\"round\" paint-order=\"stroke\"";

void add_axes(std::string& svg, const PowerPlot& plot, const PlotFrame& frame) {
  const std::string label_style = text_style(12, TEXT_COLOUR);
  const std::string grid = stroke(GRID_COLOUR, 1, "") + " shape-rendering=\"crispEdges\"";
  const Ticks x_ticks = axis_ticks(plot.x_min, plot.x_max, plot.integer_x);
  for (double x : x_ticks.values) {
    const double column = frame.x_pixel(x);
    add_line(svg, column, frame.top, column, frame.bottom, grid);
    add_line(svg, column, frame.bottom, column, frame.bottom + 5, stroke(AXIS_COLOUR, 1, ""));
    add_text(svg, column, frame.bottom + 19, "middle", label_style, fixed(x, x_ticks.decimals));
  }
  const Ticks y_ticks = axis_ticks(plot.y_min, plot.y_max, false);
  for (double power : y_ticks.values) {
    const double row = frame.y_pixel(power);
    add_line(svg, frame.left, row, frame.right, row, grid);
    add_line(svg, frame.left - 5, row, frame.left, row, stroke(AXIS_COLOUR, 1, ""));
    add_text(svg, frame.left - 8, row + 4, "end", label_style, fixed(power, y_ticks.decimals));
  }
  svg += "<rect x=\"" + px(frame.left) + "\" y=\"" + px(frame.top) + "\" width=\"" + px(frame.right - frame.left) +
         "\" height=\"" + px(frame.bottom - frame.top) + "\" fill=\"none\" " + stroke(AXIS_COLOUR, 1, "") + "/>\n";

  const std::string title_style = text_style(16, TEXT_COLOUR) + " font-weight=\"bold\"";
  const std::string axis_label_style = text_style(13, TEXT_COLOUR);
  const double middle_x = (frame.left + frame.right) / 2;
  const double middle_y = (frame.top + frame.bottom) / 2;
  add_text(svg, middle_x, 30, "middle", "id=\"title\" " + title_style, plot.title);
  add_text(svg, middle_x, frame.bottom + 44, "middle", "id=\"x-label\" " + axis_label_style, plot.x_label);
  add_text(
      svg, 0, 0, "middle",
      "id=\"y-label\" transform=\"translate(" + px(22) + " " + px(middle_y) + ") rotate(-90)\" " + axis_label_style,
      plot.y_label);
}

// A curve's points in pixels.
using PixelLine = std::vector<std::pair<double, double>>;

PixelLine pixel_line(const Curve& curve, const PlotFrame& frame) {
  PixelLine line;
  line.reserve(curve.points.size());
  for (const auto& [x, power] : curve.points) line.emplace_back(frame.x_pixel(x), frame.y_pixel(power));
  return line;
}

void add_curve(std::string& svg, const PixelLine& line, std::size_t index) {
  if (line.size() < 2) return;
  svg += "<polyline fill=\"none\" " +
         stroke(PALETTE[index % PALETTE.size()], CURVE_WIDTH, DASHES[index % DASHES.size()]) +
         " stroke-linejoin=\"round\" points=\"";
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i > 0) svg += ' ';
    svg += px(line[i].first) + "," + px(line[i].second);
  }
  svg += "\"/>\n";
}

// Placing the labels of the target line and the marks where they cover the
// least of the curves and of each other.

struct Box {
  double left, top, right, bottom;
  bool contains(double x, double y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  bool overlaps(const Box& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

// Where a label may go: its anchor point (the baseline's start or end).
struct LabelSpot {
  double x;
  double y;
  const char* anchor;  // "start" or "end"
};

// The box a 12 px label of `text` takes at `spot`, by its estimated width.
Box label_box(const LabelSpot& spot, std::string_view text) {
  const double width = CHAR_WIDTH * static_cast<double>(text_length(text));
  const double left = std::string_view(spot.anchor) == "end" ? spot.x - width : spot.x;
  return {left - 2, spot.y - 12, left + width + 2, spot.y + 4};
}

struct LabelPlacer {
  const PlotFrame& frame;
  std::vector<PixelLine> lines;
  std::vector<Box> placed;

  // How much a label in `box` would hide: the curve points under it, sampled
  // every 2 pixels along each segment, 1000 for leaving the plot area and 100
  // for covering a label placed before.
  double cost(const Box& box) const {
    double total = 0;
    if (box.left < frame.left || box.right > frame.right || box.top < frame.top || box.bottom > frame.bottom) {
      total += 1000;
    }
    for (const Box& other : placed) total += box.overlaps(other) ? 100 : 0;
    for (const PixelLine& line : lines) {
      for (std::size_t i = 1; i < line.size(); ++i) {
        const auto [x0, y0] = line[i - 1];
        const auto [x1, y1] = line[i];
        const double samples = std::ceil(std::hypot(x1 - x0, y1 - y0) / 2) + 1;
        for (double k = 0; k < samples; ++k) {
          const double t = k / samples;
          total += box.contains(x0 + t * (x1 - x0), y0 + t * (y1 - y0)) ? 1 : 0;
        }
      }
    }
    return total;
  }

  // The first of `spots` with the least cost; it then counts as placed.
  LabelSpot place(const std::vector<LabelSpot>& spots, std::string_view text) {
    const LabelSpot* best = &spots.front();
    double best_cost = cost(label_box(*best, text));
    for (const LabelSpot& spot : spots) {
      const double spot_cost = cost(label_box(spot, text));
      if (spot_cost < best_cost) {
        best = &spot;
        best_cost = spot_cost;
      }
    }
    placed.push_back(label_box(*best, text));
    return *best;
  }
};

void add_target_line(std::string& svg, double target, const PlotFrame& frame) {
  const double row = frame.y_pixel(target);
  add_line(svg, frame.left, row, frame.right, row, stroke(TARGET_COLOUR, 1.5, "6 4"));
}

// Just above or below the target line, at its right end or its left.
void add_target_label(std::string& svg, double target, LabelPlacer& placer) {
  const PlotFrame& frame = placer.frame;
  const double row = frame.y_pixel(target);
  const std::string text = "target power " + shortest(target);
  const LabelSpot spot = placer.place({{frame.right - 6, row - 6, "end"},
                                       {frame.left + 6, row - 6, "start"},
                                       {frame.right - 6, row + 16, "end"},
                                       {frame.left + 6, row + 16, "start"}},
                                      text);
  add_text(svg, spot.x, spot.y, spot.anchor, "id=\"target-label\" " + text_style(12, TARGET_COLOUR) + HALO, text);
}

// A small circle at each point of curve `index`, ringed in white.
void add_point_circles(std::string& svg, const PixelLine& line, std::size_t index) {
  for (const auto& [x, y] : line) {
    svg += "<circle cx=\"" + px(x) + "\" cy=\"" + px(y) + "\" r=\"" + px(POINT_RADIUS) + "\" fill=\"" +
           PALETTE[index % PALETTE.size()] + "\" stroke=\"#FFFFFF\" stroke-width=\"1\"/>\n";
  }
}

void add_mark_circle(std::string& svg, const MarkedPoint& mark, std::size_t index, const PlotFrame& frame) {
  svg += "<circle cx=\"" + px(frame.x_pixel(mark.x)) + "\" cy=\"" + px(frame.y_pixel(mark.power)) + "\" r=\"" +
         px(MARK_RADIUS) + "\" fill=\"" + PALETTE[index % PALETTE.size()] +
         "\" stroke=\"#FFFFFF\" stroke-width=\"1\"/>\n";
}

// At one of the mark's four corners, first choice below and to the right,
// which a rising curve leaves free.
void add_mark_label(std::string& svg, const MarkedPoint& mark, std::size_t index, LabelPlacer& placer) {
  const double x = placer.frame.x_pixel(mark.x);
  const double y = placer.frame.y_pixel(mark.power);
  const LabelSpot spot = placer.place(
      {{x + 8, y + 18, "start"}, {x - 8, y - 10, "end"}, {x - 8, y + 18, "end"}, {x + 8, y - 10, "start"}}, mark.label);
  add_text(svg, spot.x, spot.y, spot.anchor,
           "id=\"mark-" + std::to_string(index) + "\" " + text_style(12, TEXT_COLOUR) + HALO, mark.label);
}

void add_legend(std::string& svg, const PowerPlot& plot, const PlotFrame& frame) {
  if (plot.curves.empty()) return;
  const double left = frame.right + LEGEND_GAP;
  const double height = 10 + LEGEND_ROW * static_cast<double>(plot.curves.size());
  svg += "<rect x=\"" + px(left) + "\" y=\"" + px(frame.top) + "\" width=\"" + px(legend_width(plot)) + "\" height=\"" +
         px(height) + "\" fill=\"#FFFFFF\" " + stroke(GRID_COLOUR, 1, "") + "/>\n";
  for (std::size_t i = 0; i < plot.curves.size(); ++i) {
    const double row = frame.top + 5 + LEGEND_ROW * (static_cast<double>(i) + 0.5);
    add_line(svg, left + LEGEND_PADDING, row, left + LEGEND_PADDING + LEGEND_SAMPLE, row,
             stroke(PALETTE[i % PALETTE.size()], CURVE_WIDTH, DASHES[i % DASHES.size()]));
    add_text(svg, left + LEGEND_PADDING + LEGEND_SAMPLE + 8, row + 4, "start",
             "id=\"legend-" + std::to_string(i) + "\" " + text_style(12, TEXT_COLOUR), plot.curves[i].label);
  }
}

}  // namespace

PlotFrame plot_frame(const PowerPlot& plot) {
  if (!(std::isfinite(plot.x_max - plot.x_min) && plot.x_min < plot.x_max)) {
    throw std::invalid_argument("the horizontal axis needs finite ends with x_min < x_max");
  }
  if (!(std::isfinite(plot.y_max - plot.y_min) && plot.y_min < plot.y_max)) {
    throw std::invalid_argument("the vertical axis needs finite ends with y_min < y_max");
  }
  PlotFrame frame;
  frame.left = MARGIN_LEFT;
  frame.right = MARGIN_LEFT + PLOT_WIDTH;
  frame.top = MARGIN_TOP;
  frame.bottom = MARGIN_TOP + PLOT_HEIGHT;
  frame.width = frame.right + (plot.curves.empty() ? 0 : LEGEND_GAP + legend_width(plot)) + MARGIN_RIGHT;
  frame.height = frame.bottom + MARGIN_BOTTOM;
  frame.x_min = plot.x_min;
  frame.x_max = plot.x_max;
  frame.y_min = plot.y_min;
  frame.y_max = plot.y_max;
  return frame;
}

// 2^52: below it every whole number is a double one apart from the next.
constexpr double COUNTABLE_MULTIPLE = 4503599627370496.0;

Ticks axis_ticks(double lo, double hi, bool integer_only) {
  if (!(std::isfinite(lo) && std::isfinite(hi) && lo < hi)) {
    throw std::invalid_argument("an axis needs finite ends with lo < hi");
  }
  // Steps m·10^e, tried from well below the range upwards. A tick k·step is
  // computed as k·m·10^e, or k·m / 10^−e for e < 0, so that ticks such as 0.3
  // are the nearest double to the decimal number.
  int exponent = static_cast<int>(std::floor(std::log10(hi - lo))) - 2;
  if (integer_only) exponent = std::max(exponent, 0);
  for (;; ++exponent) {
    for (int mantissa : {1, 2, 5}) {
      const auto tick = [&](double k) {
        const double multiple = k * mantissa;
        return exponent >= 0 ? multiple * power_of_ten(exponent) : multiple / power_of_ten(-exponent);
      };
      const double step = tick(1);
      // A step that underflows, or so fine that the multiples k of it near
      // the range are no longer consecutive doubles (a range narrower than
      // its ends' spacing, 0.5:0.5000000000000001), cannot be counted: the
      // next coarser one is tried. The exponent rises, so this ends.
      if (!(std::isnormal(step) && std::max(std::abs(lo), std::abs(hi)) / step < COUNTABLE_MULTIPLE)) continue;
      // A small allowance so that ends lying on a multiple of the step count
      // although lo / step is not exact.
      const double first = std::ceil(lo / step - 1e-9);
      const double last = std::floor(hi / step + 1e-9);
      if (!(last - first + 1 <= MAX_TICKS)) continue;
      Ticks ticks;
      const auto count = static_cast<int>(last - first + 1);
      for (int i = 0; i < count; ++i) ticks.values.push_back(tick(first + i));
      ticks.decimals = std::max(0, -exponent);
      return ticks;
    }
  }
}

std::string xml_escape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = utf8_sequence_length(text);
    const char c = text.front();
    if (length == 0) {
      escaped += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
      text.remove_prefix(1);
      continue;
    }
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default:
        if (length > 1 || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)) escaped += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return escaped;
}

std::string render_svg(const PowerPlot& plot) {
  const PlotFrame frame = plot_frame(plot);
  check_plot(plot);
  const std::string width = px(frame.width);
  const std::string height = px(frame.height);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + width + "\" height=\"" + height +
         "\" viewBox=\"0 0 " + width + " " + height + "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
  svg += "<title>" + xml_escape(plot.title) + "</title>\n";
  // The curves are clipped to the plot area, widened by half a line so that
  // a power of exactly 0 or 1 is drawn whole.
  svg += "<defs><clipPath id=\"plot-area\"><rect x=\"" + px(frame.left - CURVE_WIDTH) + "\" y=\"" +
         px(frame.top - CURVE_WIDTH) + "\" width=\"" + px(frame.right - frame.left + 2 * CURVE_WIDTH) + "\" height=\"" +
         px(frame.bottom - frame.top + 2 * CURVE_WIDTH) + "\"/></clipPath></defs>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n";
  add_axes(svg, plot, frame);
  // From the bottom up: the target line, the curves, the marks, and the
  // labels, placed where they hide least of the curves.
  if (plot.target_power) add_target_line(svg, *plot.target_power, frame);
  LabelPlacer placer{frame, {}, {}};
  for (const Curve& curve : plot.curves) placer.lines.push_back(pixel_line(curve, frame));
  svg += "<g clip-path=\"url(#plot-area)\">\n";
  for (std::size_t i = 0; i < plot.curves.size(); ++i) add_curve(svg, placer.lines[i], i);
  for (std::size_t i = 0; i < plot.curves.size(); ++i) {
    if (plot.curves[i].points_marked) add_point_circles(svg, placer.lines[i], i);
    if (plot.curves[i].mark) add_mark_circle(svg, *plot.curves[i].mark, i, frame);
  }
  svg += "</g>\n";
  if (plot.target_power) add_target_label(svg, *plot.target_power, placer);
  for (std::size_t i = 0; i < plot.curves.size(); ++i) {
    if (plot.curves[i].mark) add_mark_label(svg, *plot.curves[i].mark, i, placer);
  }
  add_legend(svg, plot, frame);
  svg += "</svg>\n";
  return svg;
}

std::vector<std::int64_t> curve_sizes(std::int64_t first, std::int64_t last, std::size_t most) {
  if (first > last) throw std::invalid_argument("the first size is past the last");
  // Unsigned arithmetic: last − first may not fit an int64_t.
  const std::uint64_t span = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
  std::vector<std::int64_t> sizes;
  if (span < most) {
    for (std::uint64_t i = 0; i <= span; ++i)
      sizes.push_back(static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + i));
    return sizes;
  }
  if (most < 2) throw std::invalid_argument("a range of several sizes needs at least 2 of them");
  if (most - 1 > std::numeric_limits<std::uint32_t>::max()) throw std::invalid_argument("too many sizes for one curve");
  // round(i·span / d) with d = most − 1, as i·q + round(i·r / d) with span =
  // q·d + r, so that no product overflows. As span ≥ most > d, consecutive
  // sizes differ by at least 1.
  const std::uint64_t d = most - 1;
  const std::uint64_t q = span / d;
  const std::uint64_t r = span % d;
  for (std::uint64_t i = 0; i <= d; ++i) {
    const std::uint64_t offset = i * q + (i * r + d / 2) / d;
    sizes.push_back(static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + offset));
  }
  return sizes;
}

std::vector<double> curve_values(double first, double last, std::size_t count) {
  if (count < 2 || !std::isfinite(first) || !std::isfinite(last)) {
    throw std::invalid_argument("an effect range needs finite ends and at least 2 values");
  }
  std::vector<double> values;
  const double intervals = static_cast<double>(count - 1);
  for (std::size_t i = 0; i < count; ++i) {
    // Weighted from both ends, so that the last value is `last` exactly.
    const double t = static_cast<double>(i) / intervals;
    values.push_back(i + 1 == count ? last : first * (1 - t) + last * t);
  }
  return values;
}

}  // namespace quorvan

// The plot's building blocks: axis ticks, XML escaping, the refused inputs,
// numbers in the C locale whatever the global locale, and the sample sizes
// and effect values a curve is computed at.
#include "plot/power_plot.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>
#include <utility>
#include <vector>

namespace quorvan {
namespace {

// One expected result of axis_ticks: the range, whether only whole-number ticks are allowed, the
// exact tick values and the decimals they print with. For example, [3, 7] gets a step of 1 when
// integer_only is set and a step of 0.5 with one decimal when it is not.
struct TicksCase {
  double lo;
  double hi;
  bool integer_only;
  std::vector<double> values;
  int decimals;
};

// Every expected list begins at the first multiple of its step not below lo. So [10, 200] by 20
// starts at 20, not 10, and [1000, 250000] by 50000 starts at 50000. [2, 3] with whole numbers
// only has just its two ends.
TEST(AxisTicks, RoundStepsWithinTheRange) {
  const std::vector<TicksCase> cases = {
      {0, 1, false, {0, 0.2, 0.4, 0.6, 0.8, 1}, 1},
      {10, 200, true, {20, 40, 60, 80, 100, 120, 140, 160, 180, 200}, 0},
      {-0.6, 0.6, false, {-0.6, -0.4, -0.2, 0, 0.2, 0.4, 0.6}, 1},
      {0.001, 0.004, false, {0.001, 0.0015, 0.002, 0.0025, 0.003, 0.0035, 0.004}, 4},
      {3, 7, true, {3, 4, 5, 6, 7}, 0},
      {3, 7, false, {3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7}, 1},
      {2, 3, true, {2, 3}, 0},
      {1000, 250000, true, {50000, 100000, 150000, 200000, 250000}, 0},
  };
  for (const TicksCase& c : cases) {
    // The loop runs every case inside one test, so the trace names the range that failed.
    SCOPED_TRACE(::testing::Message() << "[" << c.lo << ", " << c.hi << "] integer " << c.integer_only);
    const Ticks ticks = axis_ticks(c.lo, c.hi, c.integer_only);
    // Exact equality: each tick is the double nearest to its decimal value.
    EXPECT_EQ(ticks.values, c.values);
    // Decimals follow the step, not the ends. The 0.0005 step of [0.001, 0.004] needs 4 decimals,
    // although every end has only 3.
    EXPECT_EQ(ticks.decimals, c.decimals);
  }
}

// Over many ranges: 4 to 10 ticks, all inside the range, equally spaced by
// 1, 2 or 5 times a power of ten.
TEST(AxisTicks, CountAndStepOverManyRanges) {
  // Six starts by nine widths gives 54 ranges, from a width of 0.013 to one of 123456, on both
  // sides of zero.
  for (double lo : {-1234.5, -3.0, 0.0, 0.017, 7.0, 950.0}) {
    for (double width : {0.013, 0.5, 1.0, 4.7, 10.0, 33.0, 99.0, 1000.0, 123456.0}) {
      const double hi = lo + width;
      SCOPED_TRACE(::testing::Message() << "[" << lo << ", " << hi << "]");
      const Ticks ticks = axis_ticks(lo, hi, false);
      ASSERT_GE(ticks.values.size(), 4u);
      ASSERT_LE(ticks.values.size(), 10u);
      // The slack grows with the width, so ticks computed as multiples of the step may round just
      // past an end.
      EXPECT_GE(ticks.values.front(), lo - 1e-9 * width);
      EXPECT_LE(ticks.values.back(), hi + 1e-9 * width);
      const double step = ticks.values[1] - ticks.values[0];
      // Dividing by the step's power of ten leaves the mantissa. For a step of 0.2, log10 is
      // −0.699, its floor is −1, and the mantissa is 2. The 1e-9 keeps an exact power such as 0.1
      // from flooring one decade low, which would give a mantissa of 10.
      const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
      EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6)
          << "step " << step;
      for (std::size_t i = 1; i < ticks.values.size(); ++i) {
        EXPECT_NEAR(ticks.values[i] - ticks.values[i - 1], step, 1e-9 * step);
      }
    }
  }
}

// Ranges one or a few doubles wide, or of subnormal numbers: no step finer
// than the ends' spacing is counted (it never ended), so the ticks are those
// of a coarser step, at most 10, each within one such step of the range.
TEST(AxisTicks, RangesNarrowerThanTheDoublesCanSplit) {
  // Pairs of neighbouring doubles, subnormal ends and values near 1e300 are ranges where splitting
  // the width into equal parts lacks precision or underflows.
  const std::vector<std::pair<double, double>> ranges = {
      {0.5, 0.5000000000000001}, {0.4999999999999999, 0.5000000000000001}, {1e-308, 1e-307},
      {1e-320, 1e-310},          {5e-324, 1e-323},                          {1e300, 1.0000000000000002e300},
      {-2.0000000000000004, -2.0}};
  for (const auto& [lo, hi] : ranges) {
    SCOPED_TRACE(::testing::Message() << "[" << lo << ", " << hi << "]");
    const Ticks ticks = axis_ticks(lo, hi, false);
    // An empty list passes. Only the count, finiteness and strict increase are required here.
    ASSERT_LE(ticks.values.size(), 10u);
    for (const double tick : ticks.values) EXPECT_TRUE(std::isfinite(tick));
    for (std::size_t i = 1; i < ticks.values.size(); ++i) EXPECT_LT(ticks.values[i - 1], ticks.values[i]);
  }
}

// A zero-width range, a reversed range, an infinite end and a NaN end each throw.
TEST(AxisTicks, RefusesAnEmptyOrInfiniteRange) {
  EXPECT_THROW(axis_ticks(1, 1, false), std::invalid_argument);
  EXPECT_THROW(axis_ticks(2, 1, false), std::invalid_argument);
  EXPECT_THROW(axis_ticks(0, std::numeric_limits<double>::infinity(), false), std::invalid_argument);
  EXPECT_THROW(axis_ticks(std::nan(""), 1, false), std::invalid_argument);
}

// Five markup characters become entities, and an existing entity's ampersand is escaped again.
// Control characters, tab and newline among them, are dropped. Valid UTF-8 of two, three or four
// bytes is kept. Each byte of a rejected sequence becomes one replacement sequence, so the
// two-byte overlong form gives two and the three-byte surrogate gives three.
TEST(XmlEscape, MarkupControlCharactersAndBrokenUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Paired t-test", "Paired t-test"},
      {"a <&\"'> b", "a &lt;&amp;&quot;&apos;&gt; b"},
      {"&amp;", "&amp;amp;"},
      {"line\none\ttab\r\x01\x1f\x7f end", "lineonetab end"},
      {"\xCF\x81 = 0.5, \xCE\xB4\xC2\xB2", "\xCF\x81 = 0.5, \xCE\xB4\xC2\xB2"},  // ρ = 0.5, δ²
      {"\xF0\x9F\x93\x88", "\xF0\x9F\x93\x88"},                                  // a four-byte character
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},                                                     // not UTF-8 at all
      {"end\xCE", "end\xEF\xBF\xBD"},                            // cut short
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong "/"
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // U+FFFF
  };
  // The raw input goes into the failure message.
  for (const auto& [text, escaped] : cases) EXPECT_EQ(xml_escape(text), escaped) << text;
}

// This valid plot is the base that each fault below spoils, and whose SVG the locale test
// compares. Its middle point, 33.3333, is not a whole number although integer_x is set.
PowerPlot small_plot() {
  PowerPlot plot;
  plot.title = "Power of the paired t-test";
  plot.x_label = "Sample size";
  plot.x_min = 10;
  plot.x_max = 60;
  plot.integer_x = true;
  plot.target_power = 0.8;
  plot.curves.push_back({"d = 0.5", {{10, 0.29}, {33.3333, 0.7955}, {60, 0.97}}, MarkedPoint{34, 0.808, "N = 34"}});
  return plot;
}

TEST(RenderSvg, RefusesWhatCannotBeDrawn) {
  // Captureless lambdas convert to plain function pointers. Each fault gets a fresh small_plot, so
  // faults never add up.
  const std::vector<std::pair<const char*, void (*)(PowerPlot&)>> faults = {
      {"empty x range", [](PowerPlot& p) { p.x_max = p.x_min; }},
      {"reversed x range", [](PowerPlot& p) { std::swap(p.x_min, p.x_max); }},
      {"infinite x end", [](PowerPlot& p) { p.x_max = std::numeric_limits<double>::infinity(); }},
      {"target above 1", [](PowerPlot& p) { p.target_power = 1.5; }},
      {"target not a number", [](PowerPlot& p) { p.target_power = std::nan(""); }},
      {"point not a number", [](PowerPlot& p) { p.curves[0].points[1].second = std::nan(""); }},
      {"mark not a number", [](PowerPlot& p) { p.curves[0].mark->x = std::nan(""); }},
  };
  // The unspoiled plot must render, so each later throw comes from its own fault.
  EXPECT_NO_THROW(render_svg(small_plot()));
  for (const auto& [name, spoil] : faults) {
    PowerPlot plot = small_plot();
    spoil(plot);
    EXPECT_THROW(render_svg(plot), std::invalid_argument) << name;
  }
}

// Decimal commas everywhere the locale can reach: the C++ global locale, and
// the C one where the machine has a German locale.
struct CommaDecimal : std::numpunct<char> {
  // A decimal comma with dot grouping in threes: 303.6 would print as "303,6" if render_svg
  // formatted through the global locale.
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(RenderSvg, NumbersDoNotFollowTheLocale) {
  const std::string in_c_locale = render_svg(small_plot());
  // The first point, (10, 0.29), is at pixel (76, 303.6).
  EXPECT_NE(in_c_locale.find("points=\"76,303.6 "), std::string::npos);

  // std::locale::global returns the locale it replaces, which is kept to be restored.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  // The name is copied at once, because the next setlocale call may overwrite the string it
  // returns.
  const std::string previous_c = std::setlocale(LC_ALL, nullptr);
  // If none of these spellings is installed, the C locale stays as it was and only the C++ global
  // locale is changed.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) break;
  }
  const std::string in_comma_locale = render_svg(small_plot());
  // The locales are restored before any check, in reverse order of setting, so later tests run
  // under the original ones.
  std::setlocale(LC_ALL, previous_c.c_str());
  std::locale::global(previous);

  EXPECT_EQ(in_comma_locale, in_c_locale);
}

// Below the limit, every whole number from first to last is returned. The default limit lets all
// 400 sizes of 1 to 400 through.
TEST(CurveSizes, EverySizeWhileTheyFit) {
  const std::vector<std::int64_t> ten = curve_sizes(3, 12);
  EXPECT_EQ(ten, (std::vector<std::int64_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(curve_sizes(7, 7), std::vector<std::int64_t>{7});
  // A limit of 1 is accepted when the ends are equal; with distinct ends it is refused.
  EXPECT_EQ(curve_sizes(7, 7, 1), std::vector<std::int64_t>{7});
  const std::vector<std::int64_t> full = curve_sizes(1, 400);
  ASSERT_EQ(full.size(), 400u);
  EXPECT_EQ(full.back(), 400);
}

// More sizes than fit: exactly `most`, from first to last, strictly
// increasing, the gaps differing by at most 1.
TEST(CurveSizes, SpreadEvenlyWhenTooMany) {
  // The full int64 range and sizes just below its maximum are where last − first would overflow
  // signed arithmetic.
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
  const struct {
    std::int64_t first;
    std::int64_t last;
    std::size_t most;
  } cases[] = {{1, 401, 400}, {1, 402, 400}, {5, 1000, 400},         {2, 2147483647, 400},
               {10, 25, 2},   {10, 25, 3},   {-huge - 1, huge, 400}, {huge - 1000, huge, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << " to " << c.last << ", at most " << c.most);
    const std::vector<std::int64_t> sizes = curve_sizes(c.first, c.last, c.most);
    ASSERT_EQ(sizes.size(), c.most);
    EXPECT_EQ(sizes.front(), c.first);
    EXPECT_EQ(sizes.back(), c.last);
    std::uint64_t smallest_gap = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t largest_gap = 0;
    for (std::size_t i = 1; i < sizes.size(); ++i) {
      ASSERT_LT(sizes[i - 1], sizes[i]) << "at " << i;
      // Unsigned subtraction wraps instead of overflowing, so the gap is defined even across the
      // whole int64 range.
      const std::uint64_t gap = static_cast<std::uint64_t>(sizes[i]) - static_cast<std::uint64_t>(sizes[i - 1]);
      smallest_gap = std::min(smallest_gap, gap);
      largest_gap = std::max(largest_gap, gap);
    }
    EXPECT_LE(largest_gap - smallest_gap, 1u);
  }
}

// A limit of 1 cannot hold two distinct ends, and a limit of 0 holds nothing.
TEST(CurveSizes, RefusesAReversedRangeOrTooFewSizes) {
  EXPECT_THROW(curve_sizes(10, 9), std::invalid_argument);
  EXPECT_THROW(curve_sizes(10, 20, 1), std::invalid_argument);
  EXPECT_THROW(curve_sizes(10, 20, 0), std::invalid_argument);
}

// Fourteen values spaced 0.1 apart from −0.6 to 0.7. The ends must equal the given doubles
// exactly, while interior values may differ by rounding up to 1e-15.
TEST(CurveValues, EvenlySpacedWithExactEnds) {
  const std::vector<double> values = curve_values(-0.6, 0.7, 14);
  ASSERT_EQ(values.size(), 14u);
  EXPECT_EQ(values.front(), -0.6);
  EXPECT_EQ(values.back(), 0.7);
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], -0.6 + 0.1 * static_cast<double>(i), 1e-15);
  // The default count is 201. A count below 2, or a NaN end, throws.
  EXPECT_EQ(curve_values(0, 1).size(), 201u);
  EXPECT_THROW(curve_values(0, 1, 1), std::invalid_argument);
  EXPECT_THROW(curve_values(0, std::nan(""), 5), std::invalid_argument);
}

}  // namespace
}  // namespace quorvan

// Output fields: the rendered text of every field kind, worked out by hand
// from the decimal rounding rules (16 significant digits, halves away from
// zero, carries, no sign on a value that rounds to zero, asterisks when too wide).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "render/fields.h"

namespace quorvan {
namespace {

struct IntegerCase {
  std::int32_t value;
  int width;
  const char* text;
};

TEST(IntegerField, RightAlignsOrFillsWithAsterisks) {
  const IntegerCase cases[] = {
      {0, 6, "     0"},   {1, 1, "1"},    {4, 1, "4"},           {120, 2, "**"},
      {-5, 3, " -5"},     {-50, 2, "**"}, {2147483647, 11, " 2147483647"},
      {-2147483647 - 1, 11, "-2147483648"}, {103, 9, "      103"}, {12, 8, "      12"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_integer(c.value, c.width), c.text) << c.value;
}

// Every field starts from a value's 16 significant digits, written by
// std::to_chars: they must be those printf's "%.15e" gives (the same correct
// rounding), for values of every magnitude, subnormal ones included.
TEST(DecimalExpansion, ToCharsWritesPrintfsDigits) {
  std::mt19937_64 bits(20261213);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t pattern = bits() & ~(std::uint64_t{1} << 63);
    double value;
    std::memcpy(&value, &pattern, sizeof value);
    if (!std::isfinite(value)) continue;
    char printed[40];
    std::snprintf(printed, sizeof printed, "%.15e", value);
    char written[40];
    *std::to_chars(written, written + sizeof written - 1, value, std::chars_format::scientific, 15).ptr = '\0';
    ASSERT_STREQ(written, printed);
  }
}

struct FixedCase {
  double value;
  int width;
  int decimals;
  const char* text;
};

TEST(FixedField, RendersWithoutLeadingZeroAndRoundsHalvesAway) {
  const FixedCase cases[] = {
      {0.05, 5, 3, " .050"},
      {0.8, 5, 3, " .800"},
      {0.0, 5, 3, " .000"},
      {-0.0004, 5, 3, " .000"},       // rounds to zero: no sign
      {-0.0, 5, 3, " .000"},
      {1.0, 5, 2, " 1.00"},
      {0.05, 6, 4, " .0500"},
      {0.85, 8, 5, "  .85000"},
      {0.999999, 8, 5, " 1.00000"},  // carry out of the first digit
      {20.0, 8, 0, "     20."},
      {0.7, 5, 0, "   1."},          // carry from no digits at all
      {0.2, 5, 0, "   0."},          // nothing shown: "0."
      {0.125, 5, 2, "  .13"},        // half away from zero on the decimal digits
      {-0.125, 5, 2, " -.13"},
      {0.00004, 5, 3, " .000"},      // too small to show a digit
      {-0.0006, 5, 3, "-.001"},
      {0.0005, 5, 3, " .001"},
      {0.05000000074505806, 5, 3, " .050"},
      {0.800000011920929, 5, 3, " .800"},
      {2147483647.0, 8, 0, "********"},
      {99.995, 6, 2, "100.00"},      // 99.995 is 99.99499999999999744 in binary: 16 digits give 99.99500000000000
      {-12.5, 5, 0, " -13."},
      {1.0 / 3.0, 8, 5, "  .33333"},
      {1.5, 5, 2, " 1.50"},
      {std::numeric_limits<double>::infinity(), 8, 5, "********"},
      {std::nan(""), 5, 3, "*****"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_fixed(c.value, c.width, c.decimals), c.text) << c.value << " " << c.width << "." << c.decimals;
}

TEST(FixedField, OverflowingTextBecomesAsterisks) {
  EXPECT_EQ(format_fixed(123.456, 5, 3), "*****");
  EXPECT_EQ(format_fixed(-1.0, 5, 3), "*****");
  EXPECT_EQ(format_fixed(-1.0, 6, 3), "-1.000");
}

struct GeneralCase {
  double value;
  const char* text;
};

TEST(GeneralField, ChoosesTheFormBeforeRounding) {
  const GeneralCase cases[] = {
      {0.0, "  .00000    "},
      {-0.0, "  .00000    "},
      {0.8, "  .80000    "},
      {1.5, "  1.5000    "},
      {2.0, "  2.0000    "},
      {50.0, "  50.000    "},
      {12345.0, "  12345.    "},
      {0.05, "  .50000E-01"},
      {-0.05, " -.50000E-01"},
      {123456.0, "  .12346E+06"},
      {100000.0, "  .10000E+06"},
      {0.0999999, "  .10000E+00"},   // exponent form chosen on the unrounded exponent
      {99999.7, " 100000.    "},
      {9.999996, "  10.000    "},    // a carry adds an integer digit and removes a decimal
      {0.05000000074505806, "  .50000E-01"},
      {0.800000011920929, "  .80000    "},
      {20.0, "  20.000    "},
      {2.5, "  2.5000    "},
      {0.25, "  .25000    "},
      {-1.0, " -1.0000    "},
      {0.099999996, "  .10000E+00"},
      {1e-300, "  .10000-299"},      // three-digit exponents drop the letter
      {-1e300, " -.10000+301"},
      {1e100, "  .10000+101"},
      {1e99, "  .10000+100"},
      {9.99995e98, "  .10000+100"},  // a carry into a three-digit exponent
      {std::numeric_limits<double>::infinity(), "************"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_general(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace quorvan

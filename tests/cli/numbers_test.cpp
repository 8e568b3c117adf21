// The command line's number readers: a value is the whole text or nothing,
// and a number reads as the very double the dialogue reads from the same text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cli/numbers.h"
#include "dialogue/core/answers.h"

namespace quorvan::cli {
namespace {

TEST(ReadReal, SameDoubleAsTheDialogueReads) {
  for (const char* text : {"0.05", ".05", "5e-2", "5E-2", "-0.5", "+0.25", "3", "1e300", "0.1", "0.7",
                           "2.5e-300", "4.9e-324", "0.500000005", "123456789012345678"}) {
    const std::optional<double> value = read_real(text);
    ASSERT_TRUE(value.has_value()) << text;
    // The dialogue keeps only 18 columns of an answer; these fit.
    EXPECT_EQ(*value, parse_number(text).value()) << text;
  }
}

TEST(ReadReal, RefusesAnythingButAWholeFiniteNumber) {
  for (const char* text : {"", " 1", "1 ", "inf", "-inf", "infinity", "nan", "NaN", "0x10", "0x1p-3", "1e",
                           "e5", ".", "-", "+", "+-1", "1,5", "1.2.3", "5d-2", "1e400", "-1e400", "1e-400", "one"}) {
    EXPECT_FALSE(read_real(text).has_value()) << "'" << text << "'";
  }
}

TEST(ReadWhole, DigitsWithAnOptionalSignIn64Bits) {
  EXPECT_EQ(read_whole("2147483647"), 2147483647);
  EXPECT_EQ(read_whole("2147483648"), 2147483648);
  EXPECT_EQ(read_whole("-3"), -3);
  EXPECT_EQ(read_whole("+7"), 7);
  for (const char* text : {"", "2.0", "1e3", " 2", "2 ", "0x10", "99999999999999999999", "+-1", "two"}) {
    EXPECT_FALSE(read_whole(text).has_value()) << "'" << text << "'";
  }
}

TEST(Split, KeepsEmptyParts) {
  EXPECT_EQ(split("1,,2", ','), (std::vector<std::string_view>{"1", "", "2"}));
  EXPECT_EQ(split("10:20", ':'), (std::vector<std::string_view>{"10", "20"}));
  EXPECT_EQ(split("", ','), (std::vector<std::string_view>{""}));
}

TEST(Shortest, ReadsBackAsTheSameDouble) {
  for (const double value : {0.1, 0.6058532717807963, 1.0 / 3, 5e-324, 1e300, -2.5, 0.0}) {
    EXPECT_EQ(read_real(shortest(value)), value) << shortest(value);
  }
  EXPECT_EQ(shortest(0.1), "0.1");
  EXPECT_EQ(shortest(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
}  // namespace quorvan::cli

// Answer reading: the number grammar, the four readers, line ends and the end of input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "dialogue/core/answers.h"
#include "render/console.h"

namespace quorvan {
namespace {

struct NumberCase {
  const char* line;
  std::optional<double> value;
};

TEST(ParseNumber, AcceptsTheAnswerGrammar) {
  const NumberCase cases[] = {
      {"", 0.0},
      {"      ", 0.0},
      {"\t \t", 0.0},
      {"0", 0.0},
      {"  0.05", 0.05},
      {"5e-2", 0.05},
      {"5E-2", 0.05},
      {"5D-2", 0.05},
      {"5d-2", 0.05},
      {"1.5-3", 0.0015},      // a sign alone opens the exponent
      {"1.5+3", 1500.0},
      {"1 2", 12.0},          // blanks inside are dropped
      {"3,7", 3.0},           // a comma ends the field
      {",", 0.0},
      {"1,5e", 1.0},
      {"-1", -1.0},
      {"+.5", 0.5},
      {"7.", 7.0},
      {".25", 0.25},
      {"1e+2", 100.0},
      {"12345678901234567890", 123456789012345678.0},  // only the first 18 columns count
      {"0.9               xyz", 0.9},                  // what lies beyond column 18 is ignored
      {"1e308", 1e308},
      {"1e-320", 1e-320},     // underflow reads as the correctly rounded subnormal
      {"1e-400", 0.0},
      {"2147483648", 2147483648.0},
  };
  for (const auto& c : cases) {
    const auto got = parse_number(c.line);
    ASSERT_TRUE(got.has_value()) << '"' << c.line << '"';
    EXPECT_EQ(*got, *c.value) << '"' << c.line << '"';
  }
}

TEST(ParseNumber, RefusesEverythingElse) {
  const char* refused[] = {"12abc", "inf", "nan", "0x10", ".", "+", "-", "1e", "1e+", "1.2.3", "1..", "e5",
                           "1e5.5", "--1", "1-", "1+-2", "1e309", "abc", "1/2", "1E2E3", "\x01",
                           "1 e"};
  for (const char* line : refused) EXPECT_FALSE(parse_number(line).has_value()) << '"' << line << '"';
  EXPECT_FALSE(parse_number(std::string("1\0", 2)).has_value());
  EXPECT_EQ(parse_number("1 e 5").value_or(-1), 1e5);  // blanks between the parts are dropped
}

// Runs `reader` over `input` as the whole of standard input.
template <typename Reader>
auto read_from(const std::string& input, Reader reader) {
  set_line_source(make_string_source(input));
  return reader();
}

TEST(Readers, NumberOrBlankTellsAnEmptyAnswerFromZero) {
  using Kind = NumberOrBlank::Kind;
  EXPECT_EQ(read_from("\n", read_number_or_blank).kind, Kind::blank);
  EXPECT_EQ(read_from("     \n", read_number_or_blank).kind, Kind::blank);
  EXPECT_EQ(read_from("0\n", read_number_or_blank).kind, Kind::number);
  EXPECT_EQ(read_from("-2\n", read_number_or_blank).value, -2.0);
  EXPECT_EQ(read_from("1.5x\n", read_number_or_blank).kind, Kind::failed);
  // Blanks in the first 18 columns and text after them: blank.
  EXPECT_EQ(read_from("                  7\n", read_number_or_blank).kind, Kind::blank);
}

TEST(Readers, LetterIsTheFirstCharacterAsTyped) {
  EXPECT_EQ(read_from("yes\n", read_letter), 'y');
  EXPECT_EQ(read_from("Y\n", read_letter), 'Y');
  EXPECT_EQ(read_from("\n", read_letter), ' ');
  EXPECT_EQ(read_from("\r\n", read_letter), ' ');  // a CR LF line end is an empty line
}

TEST(Readers, FileNameIsFortyColumnsFilledWithBlanks) {
  EXPECT_EQ(read_from("out.txt\r\n", read_file_name), "out.txt" + std::string(33, ' '));
  EXPECT_EQ(read_from(std::string(50, 'a').append("\n"), read_file_name), std::string(40, 'a'));
}

TEST(Readers, LinesSplitOnLineFeedsAndTheLastMayLackOne) {
  set_line_source(make_string_source("0.5\r\n" + std::string(100000, '9') + "\n7"));
  EXPECT_EQ(read_number().value, 0.5);
  EXPECT_EQ(read_number().value, 999999999999999999.0);  // a huge line: its first 18 columns
  const auto last = read_number();
  EXPECT_TRUE(last.ok);
  EXPECT_EQ(last.value, 7.0);
}

TEST(Readers, EndOfPipedInputEndsTheProgramWithStatusOne) {
  const auto status_of = [](auto reader) {
    set_line_source(make_string_source(""));
    try {
      reader();
    } catch (const ProgramEnd& end) {
      return end.status;
    }
    return -1;
  };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(status_of(read_number), 1);
  EXPECT_EQ(status_of(read_number_or_blank), 1);
  EXPECT_EQ(status_of(read_letter), 1);
  EXPECT_EQ(status_of(read_file_name), 1);
  const std::string messages = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("quorvan: "), std::string::npos);
}

}  // namespace
}  // namespace quorvan

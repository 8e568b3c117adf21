// The text and csv of what a catalogue entry declares beyond the power:
// quantities, small tables and a row's extra values, written alike for any
// test; an answer that declares nothing writes nothing.
#include "render/answer_details.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorvan {
namespace {

const AnswerDetails DETAILS{
    {{"lambda", "noncentrality", 12.5}, {"df2", "", 57}},
    {{"bounds", "critical values per look", {"look", "z"}, {{1, 2.9626}, {2, 1.9686}}}}};

TEST(AnswerDetails, TextNamesEachQuantityAndAlignsTheTable) {
  const std::vector<std::string> expected = {
      "  lambda = 12.5   noncentrality",
      "  df2 = 57",
      "  bounds: critical values per look",
      "          look             z",
      "             1        2.9626",
      "             2        1.9686",
  };
  EXPECT_EQ(details_text(DETAILS), expected);
}

TEST(AnswerDetails, CsvCommentsCarryFullPrecisionAndEmptyFieldsForNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const AnswerDetails details{{{"alpha", "attained level", 0.1 + 0.2}},
                              {{"t", "", {"a", "b"}, {{1.0 / 3, nan}}}}};
  const std::vector<std::string> expected = {
      "# alpha = 0.30000000000000004: attained level",
      "# t",
      "# a,b",
      "# 0.3333333333333333,",
  };
  EXPECT_EQ(details_csv_comments(details), expected);
}

TEST(AnswerDetails, RowColumnsInTextAndCsv) {
  const std::vector<NamedQuantity> columns = {{"z", "", 1.5}, {"alpha", "", 0.025}};
  EXPECT_EQ(columns_text(columns), "   z 1.5   alpha 0.025");
  EXPECT_EQ(columns_csv_header(columns), ",z,alpha");
  EXPECT_EQ(columns_csv_fields(columns), ",1.5,0.025");
}

TEST(AnswerDetails, NothingDeclaredWritesNothing) {
  EXPECT_TRUE(details_text({}).empty());
  EXPECT_TRUE(details_csv_comments({}).empty());
  EXPECT_EQ(columns_text({}), "");
  EXPECT_EQ(columns_csv_header({}), "");
}

}  // namespace
}  // namespace quorvan

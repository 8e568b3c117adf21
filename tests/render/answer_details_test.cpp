// The text and csv of what a catalogue entry declares beyond the power:
// quantities, small tables and a row's extra values, written alike for any
// test; an answer that declares nothing writes nothing.
#include "render/answer_details.h"
#include "render/table_records.h"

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

// A quantity not computed says so beside its meaning, never 0 or nan; a
// row's column not computed is an empty csv field.
TEST(AnswerDetails, QuantityNotComputedSaysSo) {
  const AnswerDetails details{{{"power_fisher", "Fisher's; not computed above 10", std::nullopt}}, {}};
  EXPECT_EQ(details_text(details),
            std::vector<std::string>{"  power_fisher = not computed   Fisher's; not computed above 10"});
  EXPECT_EQ(details_csv_comments(details),
            std::vector<std::string>{"# power_fisher = not computed: Fisher's; not computed above 10"});
  const std::vector<NamedQuantity> columns = {{"z", "", std::nullopt}, {"alpha", "", 0.025}};
  EXPECT_EQ(columns_text(columns), "   z not computed   alpha 0.025");
  EXPECT_EQ(columns_csv_fields(columns), ",,0.025");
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

// The sawtooth's sentence for each way its scan can end: sustained after
// some short sizes, from the first size on, never within the sizes checked;
// none for a monotone power; and the ending of a scan that reached nothing.
TEST(AnswerDetails, SawtoothSentences) {
  // Whole literals: GCC 12 warns falsely (-Warray-bounds) on a string sum here.
  const struct {
    TableOutcome outcome;
    std::optional<std::string> text;
  } cases[] = {
      {{TableEnd::reached, 55, 62, 110},
       "The power is not monotone in N: 55 reaches the target first and some larger sizes fall short of it "
       "again; every size from 62 up to 110, the largest checked, reaches it."},
      {{TableEnd::reached, 55, 55, 110},
       "The power is not monotone in N: 55 reaches the target first and every size from it up to 110, the "
       "largest checked, reaches it."},
      {{TableEnd::reached, 55, 0, 110},
       "The power is not monotone in N: 55 reaches the target first, but sizes up to 110, the largest checked, "
       "fall short of it again."},
      {{TableEnd::reached, 55, 0, 0}, std::nullopt},
      {{TableEnd::out_of_reach, 0, 0, 100000}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sawtooth_text(c.outcome), c.text);
  EXPECT_EQ(ending_records({TableEnd::out_of_reach, 0, 0, 100000}),
            Records{" The power is not monotone in N, and no size up to 100000, the largest scanned, reaches the "
                    "required power; no table is shown."});
  EXPECT_EQ(ending_records({TableEnd::out_of_reach}), out_of_reach_record());
  EXPECT_EQ(short_row_mark({56, 0.78, std::nullopt, true}), "   short again");
  EXPECT_EQ(short_row_mark({59, 0.81, std::nullopt, false}), "");
}

}  // namespace
}  // namespace quorvan

// The engine on its own: one table of each kind of test computed through its
// interface, with no dialogue linked. The expected powers are those the
// recorded console sessions show (tests/sessions), to the five decimals shown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "power/engine.h"

namespace quorvan {
namespace {

struct ExpectedRow {
  std::int32_t size;
  double power;  // as printed, 5 decimals
  std::optional<std::int32_t> second_size = std::nullopt;
};

class RecordingObserver : public TableObserver {
 public:
  void table_starts() override { ++starts; }
  void row(const PowerRow& row) override { rows.push_back(row); }
  void computing(std::int32_t size) override { computed.push_back(size); }

  int starts = 0;
  std::vector<PowerRow> rows;
  std::vector<std::int32_t> computed;
};

void expect_rows(const RecordingObserver& observer, const std::vector<ExpectedRow>& expected) {
  ASSERT_EQ(observer.starts, 1);
  ASSERT_EQ(observer.rows.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const PowerRow& row = observer.rows[i];
    EXPECT_EQ(row.size, expected[i].size) << "row " << i;
    EXPECT_NEAR(row.power, expected[i].power, 0.5e-5) << "row " << i << ", N = " << row.size;
    EXPECT_EQ(row.second_size, expected[i].second_size) << "row " << i;
  }
}

TEST(Engine, OneWayTargetSearchesUpFromTheEstimate) {
  // 3 groups, average squared effect over the error variance 0.1 (λ₁ = 0.3), power 0.8.
  const FTestDesign design = one_way_design(0.05, 3, noncentrality_from_effect_ratio(0.1, 3));
  EXPECT_DOUBLE_EQ(design.noncentrality_per_unit, 0.3);
  RecordingObserver observer;
  const TableOutcome outcome = f_test_table(design, PowerTarget{0.8}, observer);
  EXPECT_EQ(outcome.end, TableEnd::reached);
  EXPECT_EQ(outcome.reached_size, 34);
  expect_rows(observer, {{22, .60585}, {23, .62745}, {24, .64822}, {25, .66814}, {26, .68722}, {27, .70547},
                         {28, .72290}, {29, .73952}, {30, .75534}, {31, .77039}, {32, .78467}, {33, .79823},
                         {34, .81107}});
}

TEST(Engine, TwoWayMainEffectCountsTheCellsOfEachLevel) {
  // 3 × 2 without interactions, D = 0.1 for factor A: λ₁ = 2 · 0.3 = 0.6.
  const FTestDesign design = two_way_design(0.05, 3, 2, false, noncentrality_from_effect_ratio(0.1, 3));
  EXPECT_DOUBLE_EQ(design.noncentrality_per_unit, 0.6);
  RecordingObserver observer;
  const TableOutcome outcome = f_test_table(design, PowerTarget{0.8}, observer);
  EXPECT_EQ(outcome.end, TableEnd::reached);
  EXPECT_EQ(outcome.reached_size, 17);
  ASSERT_EQ(observer.rows.size(), 12U);
  expect_rows(observer, {{6, .34804}, {7, .40450}, {8, .45893}, {9, .51081}, {10, .55975}, {11, .60550},
                         {12, .64792}, {13, .68697}, {14, .72269}, {15, .75516}, {16, .78452}, {17, .81094}});
}

TEST(Engine, BlocksSizeRangeIsComplete) {
  // 5 treatments, D = 0.2 (λ₁ = 1), blocks 10 to 25 in steps of 4.
  const FTestDesign design = blocks_design(0.05, 5, noncentrality_from_effect_ratio(0.2, 5));
  RecordingObserver observer;
  EXPECT_EQ(f_test_table(design, SizeRange{10, 25, 4}, observer).end, TableEnd::complete);
  expect_rows(observer, {{10, .65108}, {14, .82994}, {18, .92560}, {22, .97010}});
}

TEST(Engine, PairedTargetIsTheFTestWithOneNumeratorDegreeOfFreedom) {
  // Difference 1, sd 2: λ₁ = 0.25.
  const FTestDesign design = paired_design(0.05, paired_noncentrality(1, 2));
  RecordingObserver observer;
  const TableOutcome outcome = f_test_table(design, PowerTarget{0.8}, observer);
  EXPECT_EQ(outcome.reached_size, 34);
  ASSERT_FALSE(observer.rows.empty());
  EXPECT_EQ(observer.rows.front().size, 21);
  EXPECT_NEAR(observer.rows.front().power, .58728, 0.5e-5);
  EXPECT_NEAR(observer.rows.back().power, .80778, 0.5e-5);
}

TEST(Engine, GenericFAndItsLimits) {
  // df1 = 2, df2 = 3N + 2, noncentrality 0.37·N, at N = 10.
  const FTestDesign design = generic_f_design(0.05, 2, 3, -2, 0.37);
  RecordingObserver observer;
  f_test_table(design, SizeRange{10, 10, 1}, observer);
  expect_rows(observer, {{10, .35665}});

  // Limits a caller passes: beyond them nothing is computed.
  RecordingObserver bounded;
  const WorkLimits limits{LARGEST_SAMPLE_SIZE, 1, 10};
  EXPECT_EQ(f_test_table(design, SizeRange{10, 10, 1}, bounded, limits).end, TableEnd::out_of_reach);
  EXPECT_EQ(bounded.starts, 0);
  EXPECT_TRUE(bounded.computed.empty());
  // df2 = 3N + 2 is 302 at the largest size 100: beyond a bound of 300, not of 302.
  EXPECT_EQ(f_test_table(design, SizeRange{10, 10, 1}, bounded, WorkLimits{100, 10, 10, 300}).end,
            TableEnd::out_of_reach);
  EXPECT_EQ(f_test_table(design, SizeRange{10, 10, 1}, bounded, WorkLimits{100, 10, 10, 302}).end,
            TableEnd::complete);

  RecordingObserver unusable;
  const FTestDesign no_effect = generic_f_design(0.05, 2, 3, -2, paired_noncentrality(1e300, 1e-300));
  EXPECT_EQ(f_test_table(no_effect, PowerTarget{0.8}, unusable).end, TableEnd::noncentrality_unusable);
  EXPECT_EQ(unusable.starts, 0);
}

TEST(Engine, CorrelationTargetDoublesThenBisects) {
  RecordingObserver observer;
  const TableOutcome outcome = correlation_table({0.05, 0.3}, PowerTarget{0.8}, observer);
  EXPECT_EQ(outcome.end, TableEnd::reached);
  EXPECT_EQ(outcome.reached_size, 84);
  ASSERT_EQ(observer.rows.size(), 8U);  // 3, 4, 8, ..., 128, then 84
  observer.rows.erase(observer.rows.begin() + 6);  // 128: not in the recorded session
  expect_rows(observer, {{3, .05477}, {4, .06358}, {8, .10904}, {16, .20568}, {32, .39275}, {64, .68307},
                         {84, .80034}});

  // With the largest size lowered to 100 the doubling cannot pass 64.
  RecordingObserver bounded;
  EXPECT_EQ(correlation_table({0.05, 0.3}, PowerTarget{0.8}, bounded, WorkLimits{100}).end, TableEnd::out_of_reach);
  EXPECT_EQ(bounded.rows.back().size, 64);
}

TEST(Engine, ProportionsRowsCarryBothGroupSizes) {
  RecordingObserver equal_groups;
  EXPECT_EQ(proportions_table(make_proportions_design(0.05, .5, .7, 1), PowerTarget{0.8}, equal_groups).reached_size,
            103);
  expect_rows(equal_groups, {{103, .80104, 103}});

  RecordingObserver double_second;
  proportions_table(make_proportions_design(0.05, .5, .7, 2), PowerTarget{0.8}, double_second);
  expect_rows(double_second, {{77, .80527, 154}});
}

TEST(Engine, RoutineFailureCarriesTheReturnCode) {
  // One or two pairs leave no degrees of freedom for the critical correlation.
  RecordingObserver observer;
  try {
    correlation_table({0.05, 0.3}, SizeRange{2, 5, 1}, observer);
    FAIL() << "no failure";
  } catch (const RoutineFailure& failure) {
    EXPECT_EQ(failure.code(), 50);
  }
  EXPECT_EQ(observer.starts, 1);
  EXPECT_TRUE(observer.rows.empty());
}

}  // namespace
}  // namespace quorvan

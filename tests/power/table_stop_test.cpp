// Stopping: a table whose observer asks it to stop hands out exactly the rows
// before the request, none computed ahead after them, and ends stopped; a
// detectable-effect search asked to stop throws SearchStopped. A generic F
// whose df2 is never positive ends at once, out of reach, with no row.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "power/engine.h"

namespace quorvan {
namespace {

// Records the rows, and asks the table to stop once it holds `stop_after`.
class StoppingRecorder : public TableObserver {
 public:
  explicit StoppingRecorder(std::size_t stop_after) : stop_after_(stop_after) {}
  void table_starts() override {}
  void row(const PowerRow& row) override { rows.push_back(row); }
  bool stop_requested() override {
    ++asked;
    return rows.size() >= stop_after_;
  }
  std::vector<PowerRow> rows;
  int asked = 0;

 private:
  std::size_t stop_after_;
};

using Table = std::function<TableOutcome(TableObserver&)>;

TEST(TableStop, HandsOutExactlyTheRowsBeforeTheStop) {
  const FTestDesign one_way = one_way_design(0.05, 4, noncentrality_from_effect_ratio(0.0625, 4));
  const FTestDesign slow_search = one_way_design(0.05, 3, noncentrality_from_effect_ratio(1e-5, 3));
  const ProportionsDesign proportions = make_proportions_design(0.05, 0.5, 0.7, 1);
  const struct {
    const char* name;
    Table table;
  } cases[] = {
      {"F size range", [&](TableObserver& o) { return f_test_table(one_way, SizeRange{2, 1001, 1}, o); }},
      {"F power target", [&](TableObserver& o) { return f_test_table(slow_search, PowerTarget{0.9}, o); }},
      {"proportions size range",
       [&](TableObserver& o) { return proportions_table(proportions, SizeRange{10, 200, 1}, o); }},
      {"correlation size range",
       [&](TableObserver& o) { return correlation_table(CorrelationDesign{0.05, 0.3}, SizeRange{5, 60, 5}, o); }},
      {"correlation power target",
       [&](TableObserver& o) { return correlation_table(CorrelationDesign{0.05, 0.05}, PowerTarget{0.9}, o); }},
      {"t test size range",
       [&](TableObserver& o) { return t_test_table(TTestDesign{0.05, TSamples::two, 0.4}, SizeRange{2, 40, 2}, o); }},
  };
  for (const auto& c : cases) {
    for (const std::size_t stop_after : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
      SCOPED_TRACE(std::string(c.name) + ", stop after " + std::to_string(stop_after));
      StoppingRecorder whole(1000000);
      c.table(whole);
      ASSERT_GT(whole.rows.size(), stop_after);
      StoppingRecorder stopped(stop_after);
      EXPECT_EQ(c.table(stopped).end, TableEnd::stopped);
      ASSERT_EQ(stopped.rows.size(), stop_after);
      for (std::size_t i = 0; i < stop_after; ++i) {
        EXPECT_EQ(stopped.rows[i].size, whole.rows[i].size);
        EXPECT_EQ(std::memcmp(&stopped.rows[i].power, &whole.rows[i].power, sizeof(double)), 0);
      }
      EXPECT_EQ(stopped.asked, static_cast<int>(stop_after) + 1) << "asked once a row, and once to stop";
    }
  }
}

TEST(TableStop, DetectableEffectSearchesStopWhenAsked) {
  const FTestDesign design = one_way_design(0.05, 4, 1);
  int evaluations = 0;
  const StopRequested after_three = [&] { return ++evaluations > 3; };
  EXPECT_THROW(detectable_noncentrality(design, 20, 0.8, after_three), SearchStopped);
  EXPECT_EQ(evaluations, 4);
  evaluations = 0;
  EXPECT_THROW(detectable_correlation(0.05, 50, 0.8, after_three), SearchStopped);
  evaluations = 0;
  EXPECT_THROW(detectable_second_proportion(0.05, 0.3, 1, 50, 0.8, after_three), SearchStopped);
  // Never asked to stop, the search gives its answer.
  EXPECT_EQ(detectable_noncentrality(design, 20, 0.8, [] { return false; }), detectable_noncentrality(design, 20, 0.8));
}

class RowRecorder : public TableObserver {
 public:
  void table_starts() override { ++starts; }
  void row(const PowerRow& row) override { rows.push_back(row); }
  std::vector<PowerRow> rows;
  int starts = 0;
};

TEST(SizesWithoutATest, AreSkippedWithTheRowsUnchanged) {
  // df2 = N − 2147483647 is never positive: no size up to the largest has a
  // test, so the target is out of reach, with no table (visiting the sizes
  // one by one took minutes).
  RowRecorder none;
  const FTestDesign never_tested = generic_f_design(0.05, 1, 1, 2147483647, 0.5);
  EXPECT_EQ(f_test_table(never_tested, PowerTarget{0.8}, none).end, TableEnd::out_of_reach);
  EXPECT_EQ(none.starts, 0);
  EXPECT_TRUE(none.rows.empty());

  // df2 = 3N − 1000 reaches 1 at N = 334: the rows start there, with every
  // range step kept, whether the range starts below or at it.
  const FTestDesign late = generic_f_design(0.05, 2, 3, 1000, 0.2);
  for (const SizeRange range : {SizeRange{1, 400, 7}, SizeRange{334, 340, 1}, SizeRange{1, 333, 1}}) {
    RowRecorder recorder;
    f_test_table(late, range, recorder);
    std::vector<std::int32_t> expected;
    walk_sample_sizes(range, LARGEST_SAMPLE_SIZE, [&](std::int32_t n) {
      if (f_test_power(late, n)) expected.push_back(n);
      return true;
    });
    ASSERT_EQ(recorder.rows.size(), expected.size()) << "from " << range.start;
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(recorder.rows[i].size, expected[i]);
  }
}

}  // namespace
}  // namespace quorvan

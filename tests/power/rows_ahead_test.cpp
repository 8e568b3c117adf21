// Rows computed ahead on other threads, or in batches on the calling thread
// alone, come out as a one-size-at-a-time walk gives them: the same sizes in the same order, the same doubles, the
// same stop, and a failure at its own size after every earlier row. The F-test
// table, whose batches find their critical values together, gives the very
// doubles of one power at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <span>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "power/f_test.h"
#include "power/rows_ahead.h"

namespace quorvan {
namespace {

using PowerAt = std::function<std::optional<double>(std::int32_t)>;

// A batch computed one size at a time, failures kept in their rows.
PowersAt one_at_a_time(const PowerAt& power_at) {
  return [power_at](std::span<const std::int32_t> sizes, std::span<RowPower> out) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      try {
        out[i] = {power_at(sizes[i]), nullptr};
      } catch (...) {
        out[i] = {std::nullopt, std::current_exception()};
      }
    }
  };
}

struct Taken {
  std::int32_t size;
  std::optional<double> power;
  bool operator==(const Taken&) const = default;
};

std::vector<Taken> one_thread_walk(const SizeRange& range, std::int32_t ceiling, const PowerAt& power_at,
                                   std::int32_t stop_at) {
  std::vector<Taken> taken;
  walk_sample_sizes(range, ceiling, [&](std::int32_t n) {
    taken.push_back({n, power_at(n)});
    return n != stop_at;
  });
  return taken;
}

std::vector<Taken> walk_ahead(const SizeRange& range, std::int32_t ceiling, const PowerAt& power_at,
                              std::int32_t stop_at, std::vector<std::int32_t>* waited = nullptr,
                              Executor& executor = threaded_executor()) {
  std::vector<Taken> taken;
  walk_rows_ahead(
      range, ceiling, one_at_a_time(power_at),
      [&](std::int32_t n, std::optional<double> power) {
        taken.push_back({n, power});
        return n != stop_at;
      },
      [&](std::int32_t n) {
        if (waited != nullptr) waited->push_back(n);
      },
      executor);
  return taken;
}

TEST(RowsAhead, SameRowsAsOneThreadOverRangesCeilingsAndStops) {
  // F-test powers, with no test (empty) where df2 < 1.
  const FTestDesign design = generic_f_design(0.05, 3, 1, 4, 0.2);
  const PowerAt power_at = [&](std::int32_t n) { return f_test_power(design, n); };
  struct Case {
    SizeRange range;
    std::int32_t ceiling;
    std::int32_t stop_at;  // 0: never
  };
  const Case cases[] = {
      {{1, 200, 1}, LARGEST_SAMPLE_SIZE, 0},   // sizes without a test at the start
      {{2, 2, 1}, LARGEST_SAMPLE_SIZE, 0},     // one row
      {{10, 9, 1}, LARGEST_SAMPLE_SIZE, 0},    // none
      {{3, 1000, 7}, 500, 0},                  // the ceiling ends the walk
      {{5, LARGEST_SAMPLE_SIZE, 1}, LARGEST_SAMPLE_SIZE, 57},  // a search stops early
      {{2147483600, LARGEST_SAMPLE_SIZE, 10}, LARGEST_SAMPLE_SIZE, 0},  // near the 32-bit end
  };
  for (Executor* executor : {&serial_executor(), &threaded_executor()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(executor == &serial_executor() ? "serial" : "threaded");
      const PowerAt cheap = c.range.start > 1000000 ? PowerAt([](std::int32_t n) { return std::optional<double>(n); })
                                                   : power_at;
      std::vector<std::int32_t> waited;
      const std::vector<Taken> ahead = walk_ahead(c.range, c.ceiling, cheap, c.stop_at, &waited, *executor);
      EXPECT_EQ(ahead, one_thread_walk(c.range, c.ceiling, cheap, c.stop_at)) << "from " << c.range.start;
      // The walk waits for its first row, and then only for rows not ready yet:
      // the sizes waited for are some of those taken, in their order.
      if (ahead.empty()) continue;
      ASSERT_FALSE(waited.empty());
      EXPECT_EQ(waited.front(), ahead.front().size);
      std::size_t next = 0;
      for (const std::int32_t size : waited) {
        while (next < ahead.size() && ahead[next].size != size) ++next;
        EXPECT_LT(next, ahead.size()) << "waited for " << size << ", never taken or out of order";
      }
    }
  }
}

TEST(RowsAhead, FailureComesAtItsSizeAfterEveryEarlierRow) {
  const PowerAt failing = [](std::int32_t n) -> std::optional<double> {
    if (n == 40) throw std::runtime_error("at 40");
    return n / 100.0;
  };
  std::vector<std::int32_t> taken;
  try {
    walk_rows_ahead(
        {1, 100, 1}, LARGEST_SAMPLE_SIZE, one_at_a_time(failing),
        [&](std::int32_t n, std::optional<double>) {
          taken.push_back(n);
          return true;
        },
        [](std::int32_t) {});
    FAIL() << "no failure";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "at 40");
  }
  ASSERT_EQ(taken.size(), 39U);
  EXPECT_EQ(taken.back(), 39);

  // A failure beyond the row where the walk stops is never seen.
  EXPECT_NO_THROW(walk_ahead({1, 100, 1}, LARGEST_SAMPLE_SIZE, failing, 39));
}

TEST(RowsAhead, ComputesOnlyAFewRowsBeyondTheStop) {
  std::atomic<int> computed{0};
  const PowerAt counting = [&](std::int32_t n) {
    ++computed;
    return std::optional<double>(n);
  };
  walk_ahead({1, LARGEST_SAMPLE_SIZE, 1}, LARGEST_SAMPLE_SIZE, counting, 10);
  EXPECT_GE(computed.load(), 10);
  EXPECT_LE(computed.load(), 10 + 4 * LARGEST_ROW_BATCH);
}

class RowRecorder : public TableObserver {
 public:
  void table_starts() override {}
  void row(const PowerRow& row) override { rows.push_back(row); }
  std::vector<PowerRow> rows;
};

TEST(RowsAhead, FTestTableRowsAreTheSingleRowPowersBitForBit) {
  const FTestDesign designs[] = {
      one_way_design(0.05, 4, noncentrality_from_effect_ratio(0.0625, 4)),
      two_way_design(0.01, 3, 4, true, 0.3),
      generic_f_design(0.05, 7, 2, 9, 0.05),  // no test below N = 5
      paired_design(0.001, paired_noncentrality(0.3, 1)),
  };
  for (const FTestDesign& design : designs) {
    for (const Plan& plan : {Plan(SizeRange{1, 700, 3}), Plan(PowerTarget{0.95})}) {
      RowRecorder recorder;
      f_test_table(design, plan, recorder);
      ASSERT_FALSE(recorder.rows.empty());
      for (const PowerRow& row : recorder.rows) {
        const std::optional<double> single = f_test_power(design, row.size);
        ASSERT_TRUE(single.has_value());
        EXPECT_EQ(std::memcmp(&row.power, &*single, sizeof(double)), 0) << "N = " << row.size;
      }
    }
  }
}

}  // namespace
}  // namespace quorvan

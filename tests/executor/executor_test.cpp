// The executors: every share runs once, at most as many at once as the
// executor has workers, and a failure of the calling thread's share comes out
// after the helpers have returned. Tables computed on the calling thread alone
// and on the threaded executor give the same rows bit for bit, and a process
// that forks after a threaded table can compute one in the child.
#include "executor/executor.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "power/engine.h"

namespace quorvan {
namespace {

TEST(Executor, RunsEveryShareOnceAndNoMoreThanItsWorkers) {
  for (Executor* executor : {&serial_executor(), &threaded_executor()}) {
    std::vector<std::atomic<int>> runs(8);
    std::atomic<int> running{0};
    std::atomic<int> most_running{0};
    executor->run_together(8, [&](unsigned share) {
      const int now = ++running;
      int seen = most_running.load();
      while (now > seen && !most_running.compare_exchange_weak(seen, now)) {
      }
      ++runs[share];
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      --running;
    });
    EXPECT_EQ(runs[0].load(), 1);
    int shares_run = 0;
    for (const auto& count : runs) {
      EXPECT_LE(count.load(), 1);
      shares_run += count.load();
    }
    EXPECT_LE(shares_run, static_cast<int>(executor->workers()));
    EXPECT_LE(most_running.load(), static_cast<int>(executor->workers()));
  }
  EXPECT_EQ(serial_executor().workers(), 1U);
}

TEST(Executor, FailureOfTheCallersShareComesAfterTheHelpersReturn) {
  std::atomic<bool> helpers_may_end{false};
  std::atomic<int> helpers_ended{0};
  EXPECT_THROW(threaded_executor().run_together(2,
                                                [&](unsigned share) {
                                                  if (share == 0) {
                                                    helpers_may_end = true;
                                                    throw std::runtime_error("share 0");
                                                  }
                                                  while (!helpers_may_end) std::this_thread::yield();
                                                  ++helpers_ended;
                                                }),
               std::runtime_error);
  // Every helper started has returned before the failure came out.
  EXPECT_EQ(helpers_ended.load(), static_cast<int>(std::min(threaded_executor().workers(), 2U)) - 1);
}

class RowRecorder : public TableObserver {
 public:
  void table_starts() override {}
  void row(const PowerRow& row) override { rows.push_back(row); }
  std::vector<PowerRow> rows;
};

// The rows of `table` computed with `executor` as the engine's executor.
template <typename Table>
std::vector<PowerRow> rows_with(Executor& executor, const Table& table) {
  set_engine_executor(executor);
  RowRecorder recorder;
  table(recorder);
  set_engine_executor(threaded_executor());
  return recorder.rows;
}

void expect_same_rows_bit_for_bit(const std::vector<PowerRow>& a, const std::vector<PowerRow>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].size, b[i].size);
    EXPECT_EQ(std::memcmp(&a[i].power, &b[i].power, sizeof(double)), 0) << "N = " << a[i].size;
  }
}

TEST(Executor, SerialAndThreadedTablesAreTheSameBitForBit) {
  const FTestDesign f_design = one_way_design(0.05, 4, noncentrality_from_effect_ratio(0.0625, 4));
  const auto f_table = [&](TableObserver& observer) { f_test_table(f_design, SizeRange{2, 1201, 1}, observer); };
  const std::vector<PowerRow> f_rows = rows_with(serial_executor(), f_table);
  EXPECT_EQ(f_rows.size(), 1200U);
  expect_same_rows_bit_for_bit(f_rows, rows_with(threaded_executor(), f_table));

  // Enough pairs that each row's densities are shared between threads.
  const CorrelationDesign c_design{0.05, 0.01};
  const auto c_table = [&](TableObserver& observer) {
    correlation_table(c_design, SizeRange{60000, 120000, 30000}, observer);
  };
  const std::vector<PowerRow> c_rows = rows_with(serial_executor(), c_table);
  EXPECT_EQ(c_rows.size(), 3U);
  expect_same_rows_bit_for_bit(c_rows, rows_with(threaded_executor(), c_table));
}

// The status of a child process, or -1 when it did not end within `seconds`
// (it is then killed).
int child_status_within(pid_t child, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Executor, ChildOfAForkAfterAThreadedTableComputesOne) {
  const FTestDesign design = one_way_design(0.05, 4, noncentrality_from_effect_ratio(0.0625, 4));
  const auto table = [&](TableObserver& observer) { f_test_table(design, SizeRange{2, 601, 1}, observer); };
  const std::vector<PowerRow> parent_rows = rows_with(threaded_executor(), table);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::vector<PowerRow> child_rows = rows_with(threaded_executor(), table);
    const bool same = child_rows.size() == parent_rows.size() &&
                      std::memcmp(&child_rows.back().power, &parent_rows.back().power, sizeof(double)) == 0;
    _exit(same ? 0 : 3);
  }
  EXPECT_EQ(child_status_within(child, 60), 0) << "the child hung (-1) or computed other rows (3)";
}

}  // namespace
}  // namespace quorvan

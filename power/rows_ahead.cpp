#include "power/rows_ahead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <vector>

#include "distributions/helper_thread.h"

namespace quorvan {
namespace {

// The sizes of a walk by their index: start + index·increment, for
// index < count, in 64 bits as in walk_sample_sizes.
struct WalkSizes {
  std::int64_t start;
  std::int64_t step;
  std::int64_t count;

  WalkSizes(const SizeRange& range, std::int32_t ceiling)
      : start(range.start), step(range.increment), count(walk_size_count(range, ceiling)) {}

  std::int32_t at(std::int64_t index) const { return static_cast<std::int32_t>(start + index * step); }
};

// How long a thread waiting for rows, or for rows to claim, stays awake: the
// rows of a cheap table come every few tens of microseconds.
constexpr auto AWAKE = std::chrono::microseconds(300);

struct Slot {
  RowPower row;
  bool ready = false;
};

// The shared state of one walk: which rows are claimed, which are done, and
// which is taken next. Rows are claimed in order; none is claimed `window` or
// more rows beyond the next one to take, so the ring of slots never
// overwrites a row that is still to be taken.
class RowsAhead {
 public:
  // The rows from `first` on are computed here (the caller computes those before).
  RowsAhead(const WalkSizes& sizes, const PowersAt& powers_at, std::int64_t window, std::int64_t first)
      : sizes_(sizes),
        powers_at_(powers_at),
        slots_(static_cast<std::size_t>(window)),
        next_claim_(first),
        next_take_(first) {}

  // Takes the time `rows` rows took together, which sizes the next batches.
  void timed(std::chrono::duration<double> took, std::int64_t rows) {
    const std::lock_guard<std::mutex> lock(mutex_);
    record_time(took, rows);
  }

  // The helper threads: claim the next batch while rows are free within the
  // window, until the walk stops or every row is claimed.
  void help() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      wait_awake_then_asleep(lock, room_, sleeping_helpers_, changes_, AWAKE,
                             [&] { return stopping_ || all_claimed() || claimable() > 0; });
      if (stopping_ || all_claimed()) return;
      compute_batch(lock);
    }
  }

  // Whether row `index` is computed already.
  bool ready(std::int64_t index) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return slot(index).ready;
  }

  // The calling thread: waits for row `index` (computing batches itself while
  // rows are free), then moves it and every ready row after it into `taken`,
  // in order. Taking them together keeps this thread from taking the lock
  // row by row while the helpers need it to store their batches. The window
  // moves as the caller hands the rows on (handing_on), so that no more rows
  // are computed beyond the one it stops at than if it took them one by one.
  void take(std::int64_t index, std::vector<RowPower>& taken) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!slot(index).ready) {
      if (claimable() > 0) {
        compute_batch(lock);
      } else {
        wait_awake_then_asleep(lock, rows_done_, sleeping_takers_, changes_, AWAKE,
                               [&] { return slot(index).ready || claimable() > 0; });
      }
    }
    taken.clear();
    for (std::int64_t next = index; next < sizes_.count && slot(next).ready; ++next) {
      taken.push_back(std::move(slot(next).row));
      slot(next) = Slot{};
    }
    next_take_.store(index + 1, std::memory_order_relaxed);
    changes_.fetch_add(1, std::memory_order_relaxed);
    if (sleeping_helpers_ > 0 && claimable() > 0) room_.notify_one();
  }

  // Row `index`, taken, is being handed on: the window moves past it, without
  // the lock (a helper that waits awake sees it at once; one asleep, at the
  // next take).
  void handing_on(std::int64_t index) {
    next_take_.store(index + 1, std::memory_order_relaxed);
    changes_.fetch_add(1, std::memory_order_release);
  }

  void stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      changes_.fetch_add(1, std::memory_order_relaxed);
    }
    room_.notify_all();
  }

 private:
  bool all_claimed() const { return next_claim_ >= sizes_.count; }

  // How many rows may be claimed now.
  std::int64_t claimable() const {
    const std::int64_t end =
        std::min(sizes_.count, next_take_.load(std::memory_order_relaxed) + static_cast<std::int64_t>(slots_.size()));
    return std::max<std::int64_t>(0, end - next_claim_);
  }

  // With the lock held.
  void record_time(std::chrono::duration<double> took, std::int64_t rows) {
    seconds_per_row_ = took.count() / static_cast<double>(rows);
  }

  // The rows that take about a millisecond together; one until a row is timed.
  std::int64_t batch_size() const {
    constexpr double BATCH_SECONDS = 1e-3;
    if (!seconds_per_row_) return 1;
    const double rows = BATCH_SECONDS / std::max(*seconds_per_row_, 1e-9);
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(rows), 1, LARGEST_ROW_BATCH);
  }

  Slot& slot(std::int64_t index) { return slots_[static_cast<std::size_t>(index) % slots_.size()]; }

  // Claims the next batch, computes it without the lock, and stores its rows.
  void compute_batch(std::unique_lock<std::mutex>& lock) {
    const std::int64_t first = next_claim_;
    const std::int64_t count = std::min(batch_size(), claimable());
    next_claim_ += count;
    lock.unlock();
    std::vector<std::int32_t> sizes(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) sizes[static_cast<std::size_t>(i)] = sizes_.at(first + i);
    std::vector<RowPower> rows(sizes.size());
    const auto started = std::chrono::steady_clock::now();
    powers_at_(sizes, rows);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    lock.lock();
    record_time(took, count);
    for (std::int64_t i = 0; i < count; ++i) {
      slot(first + i) = Slot{std::move(rows[static_cast<std::size_t>(i)]), true};
    }
    changes_.fetch_add(1, std::memory_order_relaxed);
    if (sleeping_takers_ > 0) rows_done_.notify_one();
    if (sleeping_helpers_ > 0 && claimable() > 0) room_.notify_one();
  }

  const WalkSizes sizes_;
  const PowersAt& powers_at_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable rows_done_;  // the taking thread sleeps here for its row
  std::condition_variable room_;       // idle helpers sleep here for rows to claim
  int sleeping_helpers_ = 0;
  int sleeping_takers_ = 0;
  std::atomic<unsigned> changes_{0};  // of the rows stored, taken and handed on, and of stopping_
  std::int64_t next_claim_;
  // The row being handed on; rows are claimed up to a window beyond it. Only
  // the taking thread moves it, also without the lock.
  std::atomic<std::int64_t> next_take_;
  std::optional<double> seconds_per_row_;  // what the last timed batch cost a row
  bool stopping_ = false;
};

// Ends the helpers however the walk is left. Where the system has fewer
// threads to give, fewer help: this thread takes every batch left to it.
class Helpers {
 public:
  Helpers(RowsAhead& rows, unsigned count) : rows_(rows) {
    threads_.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
      try {
        threads_.emplace_back([&] { rows_.help(); }, HelperThread::AfterWork::end_unless_kept);
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  ~Helpers() {
    rows_.stop();
    threads_.clear();  // joins them
  }
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;

 private:
  RowsAhead& rows_;
  std::vector<HelperThread> threads_;
};

}  // namespace

void walk_rows_ahead(const SizeRange& range, std::int32_t ceiling, const PowersAt& powers_at,
                     const std::function<bool(std::int32_t, std::optional<double>)>& take,
                     const std::function<void(std::int32_t)>& waiting) {
  const WalkSizes sizes(range, ceiling);
  if (sizes.count == 0) return;
  // The helpers start first, so that they are under way by the time the
  // first row is taken; until a batch has been timed they take one row at a time.
  const unsigned cores = sizes.count > 1 ? available_cores() : 1;
  const unsigned helper_count = cores > 1 ? cores - 1 : 0;
  RowsAhead rows(sizes, powers_at, 2 * LARGEST_ROW_BATCH * (helper_count + 1), 1);
  const Helpers helpers(rows, helper_count);
  // The first row on this thread, so that it comes as soon as it can.
  const std::int32_t first_size = sizes.at(0);
  waiting(first_size);
  RowPower first;
  const auto started = std::chrono::steady_clock::now();
  powers_at(std::span<const std::int32_t>(&first_size, 1), std::span<RowPower>(&first, 1));
  rows.timed(std::chrono::steady_clock::now() - started, 1);
  if (first.failure) std::rethrow_exception(first.failure);
  if (!take(first_size, first.power)) return;
  std::vector<RowPower> taken;
  for (std::int64_t index = 1; index < sizes.count;) {
    if (!rows.ready(index)) waiting(sizes.at(index));
    rows.take(index, taken);
    for (const RowPower& row : taken) {
      rows.handing_on(index);
      if (row.failure) std::rethrow_exception(row.failure);
      if (!take(sizes.at(index++), row.power)) return;
    }
  }
}

}  // namespace quorvan

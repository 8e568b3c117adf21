#include "power/rows_ahead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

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
      room_.wait(lock, [&] { return stopping_ || all_claimed() || claimable() > 0; });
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
    if (claimable() > 0) room_.notify_one();  // the window moved as rows were handed on
    while (!slot(index).ready) {
      if (claimable() > 0) {
        compute_batch(lock);
      } else {
        rows_done_.wait(lock, [&] { return slot(index).ready || claimable() > 0; });
      }
    }
    taken.clear();
    for (std::int64_t next = index; next < sizes_.count && slot(next).ready; ++next) {
      taken.push_back(std::move(slot(next).row));
      slot(next) = Slot{};
    }
    next_take_.store(index + 1, std::memory_order_relaxed);
    if (claimable() > 0) room_.notify_one();
  }

  // Row `index`, taken, is being handed on: the window moves past it without
  // the lock; a helper waiting for room sees it at the next take.
  void handing_on(std::int64_t index) { next_take_.store(index + 1, std::memory_order_relaxed); }

  // The helpers return once their batch is stored.
  void stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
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
    rows_done_.notify_one();
    if (claimable() > 0) room_.notify_one();
  }

  const WalkSizes sizes_;
  const PowersAt& powers_at_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable rows_done_;  // the taking thread waits here for its row
  std::condition_variable room_;       // helpers wait here for rows to claim
  std::int64_t next_claim_;
  // The row being handed on; rows are claimed up to a window beyond it. Only
  // the taking thread moves it, also without the lock.
  std::atomic<std::int64_t> next_take_;
  std::optional<double> seconds_per_row_;  // what the last timed batch cost a row
  bool stopping_ = false;
};

// Tells the helpers to stop however the taking thread leaves the walk.
class StopsHelpers {
 public:
  explicit StopsHelpers(RowsAhead& rows) : rows_(rows) {}
  ~StopsHelpers() { rows_.stop(); }
  StopsHelpers(const StopsHelpers&) = delete;
  StopsHelpers& operator=(const StopsHelpers&) = delete;

 private:
  RowsAhead& rows_;
};

// The taking thread's part: the first row by itself, then every later row as
// it is ready, handed to `take` until it returns false.
void take_rows(RowsAhead& rows, const WalkSizes& sizes, const PowersAt& powers_at,
               const std::function<bool(std::int32_t, std::optional<double>)>& take,
               const std::function<void(std::int32_t)>& waiting) {
  const StopsHelpers stops(rows);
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

}  // namespace

void walk_rows_ahead(const SizeRange& range, std::int32_t ceiling, const PowersAt& powers_at,
                     const std::function<bool(std::int32_t, std::optional<double>)>& take,
                     const std::function<void(std::int32_t)>& waiting, Executor& executor) {
  const WalkSizes sizes(range, ceiling);
  if (sizes.count == 0) return;
  // One share per row at most: a row alone needs no helper.
  const auto shares = static_cast<unsigned>(std::min<std::int64_t>(executor.workers(), sizes.count));
  RowsAhead rows(sizes, powers_at, 2 * LARGEST_ROW_BATCH * shares, 1);
  executor.run_together(shares, [&](unsigned share) {
    if (share == 0) {
      take_rows(rows, sizes, powers_at, take, waiting);
    } else {
      rows.help();
    }
  });
}

}  // namespace quorvan

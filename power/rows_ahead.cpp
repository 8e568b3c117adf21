#include "power/rows_ahead.h"

#include <algorithm>
#include <chrono>
#include <vector>

#ifndef QUORVAN_NO_THREADS
#include <atomic>
#include <condition_variable>
#include <mutex>
#endif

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

// The rows that take about a millisecond together, from what a row cost
// lately; one until a row is timed.
std::int64_t batch_size(const std::optional<double>& seconds_per_row) {
  constexpr double BATCH_SECONDS = 1e-3;
  if (!seconds_per_row) return 1;
  const double rows = BATCH_SECONDS / std::max(*seconds_per_row, 1e-9);
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(rows), 1, LARGEST_ROW_BATCH);
}

// Computes the powers of the rows first to first + count − 1 into `rows`, and
// returns what a row cost.
double compute_rows(const WalkSizes& sizes, const PowersAt& powers_at, std::int64_t first, std::int64_t count,
                    std::vector<RowPower>& rows) {
  std::vector<std::int32_t> batch(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) batch[static_cast<std::size_t>(i)] = sizes.at(first + i);
  rows.assign(batch.size(), RowPower{});
  const auto started = std::chrono::steady_clock::now();
  powers_at(batch, rows);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  return took.count() / static_cast<double>(count);
}

// The walk on the calling thread alone: batches computed as they are needed.
void walk_rows_here(const WalkSizes& sizes, const PowersAt& powers_at,
                    const std::function<bool(std::int32_t, std::optional<double>)>& take,
                    const std::function<void(std::int32_t)>& waiting) {
  std::optional<double> seconds_per_row;
  std::vector<RowPower> rows;
  for (std::int64_t index = 0; index < sizes.count;) {
    const std::int64_t count = std::min(batch_size(seconds_per_row), sizes.count - index);
    waiting(sizes.at(index));
    seconds_per_row = compute_rows(sizes, powers_at, index, count, rows);
    for (const RowPower& row : rows) {
      if (row.failure) std::rethrow_exception(row.failure);
      if (!take(sizes.at(index++), row.power)) return;
    }
  }
}

#ifndef QUORVAN_NO_THREADS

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

  // Takes what the first row cost, which sizes the next batches.
  void timed(double seconds_per_row) {
    const std::lock_guard<std::mutex> lock(mutex_);
    seconds_per_row_ = seconds_per_row;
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

  Slot& slot(std::int64_t index) { return slots_[static_cast<std::size_t>(index) % slots_.size()]; }

  // Claims the next batch, computes it without the lock, and stores its rows.
  void compute_batch(std::unique_lock<std::mutex>& lock) {
    const std::int64_t first = next_claim_;
    const std::int64_t count = std::min(batch_size(seconds_per_row_), claimable());
    next_claim_ += count;
    lock.unlock();
    std::vector<RowPower> rows;
    const double seconds_per_row = compute_rows(sizes_, powers_at_, first, count, rows);
    lock.lock();
    seconds_per_row_ = seconds_per_row;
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
  waiting(sizes.at(0));
  std::vector<RowPower> taken;
  rows.timed(compute_rows(sizes, powers_at, 0, 1, taken));
  if (taken[0].failure) std::rethrow_exception(taken[0].failure);
  if (!take(sizes.at(0), taken[0].power)) return;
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

// The walk shared between the taking thread and helpers on `executor`.
void walk_rows_shared(const WalkSizes& sizes, const PowersAt& powers_at,
                      const std::function<bool(std::int32_t, std::optional<double>)>& take,
                      const std::function<void(std::int32_t)>& waiting, Executor& executor, unsigned shares) {
  RowsAhead rows(sizes, powers_at, 2 * LARGEST_ROW_BATCH * shares, 1);
  executor.run_together(shares, [&](unsigned share) {
    if (share == 0) {
      take_rows(rows, sizes, powers_at, take, waiting);
    } else {
      rows.help();
    }
  });
}

#endif

}  // namespace

void walk_rows_ahead(const SizeRange& range, std::int32_t ceiling, const PowersAt& powers_at,
                     const std::function<bool(std::int32_t, std::optional<double>)>& take,
                     const std::function<void(std::int32_t)>& waiting, [[maybe_unused]] Executor& executor) {
  const WalkSizes sizes(range, ceiling);
  if (sizes.count == 0) return;
#ifndef QUORVAN_NO_THREADS
  // One share per row at most: a row alone needs no helper.
  const auto shares = static_cast<unsigned>(std::min<std::int64_t>(executor.workers(), sizes.count));
  if (shares > 1) {
    walk_rows_shared(sizes, powers_at, take, waiting, executor, shares);
    return;
  }
#endif
  walk_rows_here(sizes, powers_at, take, waiting);
}

}  // namespace quorvan

#include "power/rows_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvan {
namespace {

// The sizes of a walk by their index: start + index·increment, for
// index < count, in 64 bits as in walk_sample_sizes.
struct WalkSizes {
  std::int64_t start;
  std::int64_t step;
  std::int64_t count;

  WalkSizes(const SizeRange& range, std::int32_t ceiling) : start(range.start), step(range.increment) {
    count = (static_cast<std::int64_t>(range.largest) - start + step) / step;
    const std::int64_t below_ceiling = start > ceiling ? 0 : (ceiling - start) / step + 1;
    count = std::max<std::int64_t>(0, std::min(count, below_ceiling));
  }

  std::int32_t at(std::int64_t index) const { return static_cast<std::int32_t>(start + index * step); }
};

struct Slot {
  std::optional<double> power;
  std::exception_ptr error;
  bool ready = false;
};

// The shared state of one walk: which rows are claimed, which are done, and
// which is taken next. Rows are claimed in order; none is claimed more than
// `window` rows beyond the next one to take, so the ring of slots never
// overwrites a row that is still to be taken.
class RowsAhead {
 public:
  // Rows before `first` are taken already.
  RowsAhead(const WalkSizes& sizes, const PowerAt& power_at, std::int64_t window, std::int64_t first)
      : sizes_(sizes), power_at_(power_at), slots_(static_cast<std::size_t>(window)), next_claim_(first),
        next_take_(first) {}

  // The helper threads: claim the next row while one is free within the window.
  void help() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      changed_.wait(lock, [&] { return stopping_ || claimable(); });
      if (stopping_) return;
      compute(next_claim_++, lock);
    }
  }

  // The calling thread: waits for row `index` (computing rows itself while any
  // is free) and hands back its power, or rethrows its exception.
  std::optional<double> take(std::int64_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!slot(index).ready) {
      if (claimable()) {
        compute(next_claim_++, lock);
      } else {
        changed_.wait(lock);
      }
    }
    Slot done = std::move(slot(index));
    slot(index) = Slot{};
    next_take_ = index + 1;
    changed_.notify_all();
    lock.unlock();
    if (done.error) std::rethrow_exception(done.error);
    return done.power;
  }

  void stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
  }

 private:
  bool claimable() const {
    return next_claim_ < sizes_.count && next_claim_ < next_take_ + static_cast<std::int64_t>(slots_.size());
  }

  Slot& slot(std::int64_t index) { return slots_[static_cast<std::size_t>(index) % slots_.size()]; }

  // Computes row `index` without the lock and stores it.
  void compute(std::int64_t index, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    Slot done;
    try {
      done.power = power_at_(sizes_.at(index));
    } catch (...) {
      done.error = std::current_exception();
    }
    done.ready = true;
    lock.lock();
    slot(index) = std::move(done);
    changed_.notify_all();
  }

  const WalkSizes sizes_;
  const PowerAt& power_at_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t next_claim_;
  std::int64_t next_take_;
  bool stopping_ = false;
};

// Ends the helpers however the walk is left.
class Helpers {
 public:
  Helpers(RowsAhead& rows, unsigned count) : rows_(rows) {
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([&] { rows_.help(); });
  }
  ~Helpers() {
    rows_.stop();
    for (std::thread& thread : threads_) thread.join();
  }
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;

 private:
  RowsAhead& rows_;
  std::vector<std::thread> threads_;
};

}  // namespace

void walk_rows_ahead(const SizeRange& range, std::int32_t ceiling, const PowerAt& power_at,
                     const std::function<bool(std::int32_t, std::optional<double>)>& take,
                     const std::function<void(std::int32_t)>& waiting) {
  const WalkSizes sizes(range, ceiling);
  if (sizes.count == 0) return;
  // The first row on this thread alone, so that it comes as soon as it can.
  waiting(sizes.at(0));
  if (!take(sizes.at(0), power_at(sizes.at(0)))) return;

  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned helper_count = cores > 1 ? cores - 1 : 0;
  RowsAhead rows(sizes, power_at, 2 * static_cast<std::int64_t>(helper_count + 1), 1);
  const Helpers helpers(rows, helper_count);
  for (std::int64_t index = 1; index < sizes.count; ++index) {
    waiting(sizes.at(index));
    if (!take(sizes.at(index), rows.take(index))) return;
  }
}

}  // namespace quorvan

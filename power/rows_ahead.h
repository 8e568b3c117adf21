// The rows of a size walk computed ahead of their use on the processor's other
// cores, several rows at a time: the rows of a size range, and those a power
// target may need next, are independent computations.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>

#include "executor/executor.h"
#include "power/plan.h"

namespace quorvan {

// The power at one size (empty where the design has no test there), or the
// failure its computation threw.
struct RowPower {
  std::optional<double> power;
  std::exception_ptr failure;
};

// Computes the powers at `sizes` (in increasing order) into `out`, of the
// same length; a failure is stored in its row, not thrown.
using PowersAt = std::function<void(std::span<const std::int32_t> sizes, std::span<RowPower> out)>;

// The most rows computed together.
constexpr std::int64_t LARGEST_ROW_BATCH = 32;

// Visits the sizes of `range` not above `ceiling` in order, as
// walk_sample_sizes does, handing each size and its power to `take` until
// `take` returns false. `waiting(N)` comes before the walk waits for the power
// at N, computing it or waiting for another thread (for a progress display,
// and for a taker that holds rows until then to write rows that came together
// at once); it does not come for a row that is ready already.
//
// The work is shared by `executor`'s threads, at most one a row; with one
// (the serial executor, or a single row) the calling thread computes the
// batches below as it needs them, and no lock is taken. Shared, the first
// row is computed at once on the calling thread, by itself, so it comes as
// soon as on one thread; the helper threads, started just before it, take
// the next rows meanwhile, one at a time. Later
// rows are claimed in batches by this thread and the helpers, at most a few
// batches ahead of the row being taken; a helper is done once every row is
// claimed. A batch holds as many rows as take
// about a millisecond (from the time the last batch took), at most
// LARGEST_ROW_BATCH: cheap rows share their work, and an expensive row is
// never held up behind another.
// Powers computed beyond the last row taken are discarded. Each power is the
// one `powers_at` gives for its size, whichever batch it falls in, so the
// rows are the same bit for bit as a one-thread walk's when `powers_at` is;
// `powers_at` must be safe to call from several threads at once. A failure is
// rethrown at its size, after every earlier row was taken.
void walk_rows_ahead(const SizeRange& range, std::int32_t ceiling, const PowersAt& powers_at,
                     const std::function<bool(std::int32_t, std::optional<double>)>& take,
                     const std::function<void(std::int32_t)>& waiting, Executor& executor = engine_executor());

}  // namespace quorvan

// The rows of a size walk computed ahead of their use on the processor's other
// cores: the rows of a size range, and those a power target may need next,
// are independent computations.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "power/plan.h"

namespace quorvan {

// The power at a size, or empty where the design has no test at that size.
using PowerAt = std::function<std::optional<double>(std::int32_t)>;

// Visits the sizes of `range` not above `ceiling` in order, as
// walk_sample_sizes does, handing each size and its power to `take` until
// `take` returns false. `waiting(N)` comes before the walk waits for the power
// at N (for a progress display).
//
// While a row is being taken, the powers of the next few sizes are being
// computed on other threads; the first row is computed at once, so it comes
// as soon as on one thread. Powers computed beyond the last row taken are
// discarded. Each power is computed by `power_at` on the same size as a
// one-thread walk would, so the rows are the same bit for bit; `power_at`
// must be safe to call from several threads at once. An exception from
// `power_at` is rethrown at its size, after every earlier row was taken.
void walk_rows_ahead(const SizeRange& range, std::int32_t ceiling, const PowerAt& power_at,
                     const std::function<bool(std::int32_t, std::optional<double>)>& take,
                     const std::function<void(std::int32_t)>& waiting);

}  // namespace quorvan

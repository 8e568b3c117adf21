// The searches on a design: the smallest size that reaches a power, and the
// level at which a size reaches it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "power/catalogue.h"
#include "power/plan.h"

namespace quorvan {

// The smallest size from smallest_size(design) up to the largest sample size
// whose power reaches `power` (0 < power < 1), exactly: sizes doubled until
// one reaches it, then the last interval bisected, on power_at. Empty when
// no size reaches it. The power rises with N in every design at a fixed
// effect (but for a second group's rounding, and the one-sided tests against
// the other side, which never reach a power above the level).
std::optional<std::int32_t> size_reaching(const Design& design, double power);

// The same search as a table's ending: reached at the size found; out_of_reach
// when no size reaches the power; noncentrality_unusable, with no search, for
// an F design whose noncentrality is not a positive finite number; stopped
// once `stop` (asked before each power; empty: never) answers true.
TableOutcome size_search(const Design& design, double power, const std::function<bool()>& stop = {});

// The level at which `size` reaches `power`: the power rises with the level,
// so the level is bisected on a log scale between 1e-300 and 1 − 1e-12 to a
// relative 1e-10; empty when even 1 − 1e-12 falls short. `make(level)`
// makes the design at a level.
std::optional<double> level_reaching(const std::function<Design(double)>& make, std::int32_t size, double power);

}  // namespace quorvan

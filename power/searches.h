// The searches on a design: the smallest size that reaches a power, and the
// level at which a size reaches it. Every search takes a bounded number of
// power evaluations, asks a stop callback before each, and ends on an
// interval of sizes one apart or of levels narrower than their tolerance.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "power/catalogue.h"
#include "power/plan.h"

namespace quorvan {

// The smallest size from smallest_size(design) up to the largest sample size
// whose power reaches `power` (0 < power < 1), exactly: sizes doubled until
// one reaches it, then the last interval bisected, on power_at: at most 62
// powers. Empty when no size reaches it. The power rises with N in every design at a fixed
// effect (but for a second group's rounding, and the one-sided tests against
// the other side, which never reach a power above the level). A design of
// two groups is searched only up to the largest first group whose second
// group is a sample size (largest_first_size, power/second_group.h).
std::optional<std::int32_t> size_reaching(const Design& design, double power);

// The same search as a table's ending: reached at the size found; out_of_reach
// when no size reaches the power; noncentrality_unusable, with no search, for
// an F design whose noncentrality is not a positive finite number; stopped
// once `stop` (asked before each power; empty: never) answers true.
TableOutcome size_search(const Design& design, double power, const std::function<bool()>& stop = {});

// How a level search ended.
enum class LevelEnd {
  found,      // the level at which the size reaches the power
  too_low,    // even the largest level searched, 1 − 1e-12, falls short of the power
  too_high,   // even the smallest level searched, 1e-300, passes the power
  no_power,   // the design has no power at that size (at the largest level)
  stopped,    // the stop callback answered true
};

struct LevelOutcome {
  LevelEnd end;
  double level = 0;          // with LevelEnd::found
  double power_at_level = 0;  // the power at the level found, or at the end searched that decided
};

// The level at which `size` reaches `power`: the power rises with the level,
// so the level is bisected on a log scale between 1e-300 and 1 − 1e-12 until
// the bracket is narrower than a relative 1e-10 (some 43 powers, plus two at
// the ends). The bracket's invariant: the power at its lower end falls short
// of the target, at its upper end it reaches it; the answer is the upper end,
// whose power reaches the target and lies within the bracket's change of it.
// `make(level)` makes the design at a level; `stop` is asked before each power.
LevelOutcome level_search(const std::function<Design(double)>& make, std::int32_t size, double power,
                          const std::function<bool()>& stop = {});

// level_search's level when found, else empty.
std::optional<double> level_reaching(const std::function<Design(double)>& make, std::int32_t size, double power);

// Why a level search found no level, in words ("every level from 1e-300 up
// gives a power above 0.5: already 1 at 1e-300"); empty for a level found.
std::optional<std::string> level_search_refusal(const LevelOutcome& outcome, double power);

// Why a smallest detectable effect or a smallest size cannot answer `power` at
// `level`: with no effect the power of a test is its level, so a power at or
// below the level asks for no effect and every size. Empty for a power above
// the level: "a power of 0.01 is met with no effect at all (the power with no
// effect is the level, 0.05): ask for a power above the level".
std::optional<std::string> power_at_most_level_refusal(double level, double power);

}  // namespace quorvan

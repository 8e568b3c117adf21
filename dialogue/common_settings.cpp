// The questions that open every round: mode, level, required power or
// starting sample size, and for a size range the largest size and the increment.
#include "dialogue/core/answers.h"
#include "dialogue/core/question.h"
#include "dialogue/dialogue.h"
#include "render/fields.h"

namespace quorvan {
namespace {

// Whole numbers 0 to 7 only; 0, which is also what a blank line reads as, keeps the current mode.
void ask_mode(RoundSettings& s) {
  ask_until({" Choose a mode [" + format_integer(s.mode, 1) + "]:  "}, [&] {
    const auto [ok, x] = read_number();
    if (!ok || !is_int32(x) || x < 0 || x > 7) return false;
    if (x != 0) s.mode = static_cast<std::int32_t>(x);
    echo(format_integer(s.mode, 6));
    return true;
  });
}

// The level lies in [0, 1); 0 or a blank line keeps the previous one.
void ask_level(RoundSettings& s) {
  ask_until({"", " Enter the level of the test [" + format_fixed(s.level, 5, 3) + "]:  "}, [&] {
    const auto [ok, x] = read_number();
    if (!ok || x < 0 || x >= 1) return false;
    if (x != 0) s.level = x;
    echo(format_general(s.level));
    return true;
  });
}

void ask_power_or_start(RoundSettings& s) {
  // Below 1 the value is a power target, shown with three decimals; from 1 up it is a starting
  // sample size, shown whole.
  const std::string shown =
      s.required_power < 1 ? format_fixed(s.required_power, 5, 3) : format_fixed(s.required_power, 8, 0);
  ask_until({" Enter the required power [" + shown + "]:  "}, [&] {
    const auto [ok, x] = read_number();
    if (!ok || x < 0) return false;
    // Above 1 only whole 32-bit sizes pass; mode 6 refuses a typed 1 or 2, but a kept default
    // skips this check.
    if (x > 1 && !is_int32(x)) return false;
    if (s.mode == 6 && x >= 1 && x < 3) return false;
    if (x != 0) s.required_power = x;
    echo(format_general(s.required_power));
    return true;
  });
}

void ask_size_range(RoundSettings& s) {
  s.start_size = static_cast<std::int32_t>(s.required_power);
  write_both({" Power calculations will start with a sample size of:" + format_integer(s.start_size, 6)});
  ask_until({" Enter the largest sample size to be considered:  "}, [&] {
    const auto [ok, x] = read_number();
    // A blank line reads 0 and is refused, since the start is at least 1.
    if (!ok || !is_int32(x) || x < s.required_power) return false;
    s.largest_size = static_cast<std::int32_t>(x);
    echo(format_integer(s.largest_size, 6));
    return true;
  });
  // Set before the early return, so a range such as 10 to 11 still steps by 1.
  s.increment = 1;
  // One or two rows need no step.
  if (s.largest_size - s.start_size <= 1) return;
  ask_until({" Enter increment:  "}, [&] {
    const auto [ok, x] = read_number();
    if (!ok || x < 1 || !is_int32(x)) return false;
    s.increment = static_cast<std::int32_t>(x);
    echo(format_integer(s.increment, 6));
    return true;
  });
}

}  // namespace

void ask_common_settings(RoundSettings& settings) {
  // The mode comes first because the power question checks it. The size range follows only when a
  // starting size, not a power target, was given.
  ask_mode(settings);
  ask_level(settings);
  ask_power_or_start(settings);
  if (settings.required_power >= 1) ask_size_range(settings);
}

}  // namespace quorvan

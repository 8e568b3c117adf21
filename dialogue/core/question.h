// The question pattern shared by every question of the dialogue: the prompt is
// copied to the transcript once, before its first showing; it is shown on the
// console, an answer is read and judged; a refused answer shows the prompt
// again on the console only, with no message.
#pragma once

#include <functional>
#include <string>

#include "render/console.h"

namespace quorvan {

// Shows `prompt` (its last record open) and calls `answer` after every
// showing until it returns true. `answer` reads one answer, checks it, stores
// it and writes its echo; it returns false to refuse. With `copied` false the
// prompt never reaches the transcript (the echo written by `answer` still does).
void ask_until(const Records& prompt, const std::function<bool()>& answer, bool copied = true);

// The default of a real answer between brackets: its general field, or "0.00" while it is 0.
std::string real_default(double value);

// A question for a positive real kept in `value`, its default: a negative
// answer is refused, a blank answer (0) keeps the default, and the question
// repeats while the value is 0. The default and "]:  " complete the last
// record of `prompt`. The echo is the value in the general field.
void ask_positive_real(Records prompt, double& value);

// Whether `x` is a whole number (truncation toward zero gives it back).
bool is_whole(double x);

// Whether `x` is a whole number that a 32-bit signed integer holds. Whole
// answers outside that range are refused like any failed check.
bool is_int32(double x);

// The continue question that ends every table: N or n ends the program
// normally; any other answer returns, and the next round starts.
void ask_continue();

}  // namespace quorvan

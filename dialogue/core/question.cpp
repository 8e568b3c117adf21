/*
 * The shared question loop, the defaults and whole-number checks of real answers, and the closing
 * continue question.
 */
#include "dialogue/core/question.h"

#include <cmath>

#include "dialogue/core/answers.h"
#include "render/fields.h"

namespace quorvan {

void ask_until(const Records& prompt, const std::function<bool()>& answer, bool copied) {
  // Copied once before the loop, so a prompt shown again after a refusal reaches the console only.
  if (copied && transcript_on()) write_transcript(prompt, true);
  do {
    write_console(prompt, true);
  } while (!answer());
}

std::string real_default(double value) { return value == 0 ? "0.00" : format_general(value); }

void ask_positive_real(Records prompt, double& value) {
  prompt.back() += real_default(value) + "]:  ";
  ask_until(prompt, [&] {
    const auto [ok, x] = read_number();
    if (!ok || x < 0) return false;
    if (x > 0) value = x;
    // A blank answer keeps the default, so a default of 0 is refused until a positive value is
    // typed.
    if (value == 0) return false;
    echo(format_general(value));
    return true;
  });
}

bool is_whole(double x) { return std::trunc(x) == x; }

bool is_int32(double x) { return is_whole(x) && x >= -2147483648.0 && x <= 2147483647.0; }

void ask_continue() {
  write_console({"", "", "", " Do you wish to continue?  [Y]:  "}, true);
  const char answer = read_letter();
  // Any other letter, or a blank, continues.
  if (answer == 'N' || answer == 'n') end_program();
}

}  // namespace quorvan

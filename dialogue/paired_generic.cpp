// Placeholder until the paired t-test and generic F dialogues are built.
#include "dialogue/core/question.h"
#include "dialogue/dialogue.h"

namespace quorvan {
void ask_paired_t(RoundSettings&) { ask_continue(); }
void ask_generic_f(RoundSettings&) { ask_continue(); }
}  // namespace quorvan

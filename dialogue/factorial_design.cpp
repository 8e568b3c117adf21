// Placeholder until the factorial design dialogues are built.
#include "dialogue/core/question.h"
#include "dialogue/dialogue.h"

namespace quorvan {
void ask_factorial_design(RoundSettings&) { ask_continue(); }
void ask_alternative(RoundSettings&) {}
}  // namespace quorvan

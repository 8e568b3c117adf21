// Placeholder until this table is built.
#include "dialogue/core/question.h"
#include "power/power.h"

namespace quorvan {
void proportions_power_table(RoundSettings&) { ask_continue(); }
}  // namespace quorvan

// The power tables: from the answers of a round, the sample sizes to show, the
// power at each and the printed table. Each ends the round with ask_continue.
#pragma once

#include "dialogue/dialogue.h"

namespace quorvan {

// Modes 1 to 5: the exact power of the F test from the noncentral F distribution.
void f_test_power_table(RoundSettings& settings);

// Mode 6: asks ρ, then the power of the two-sided test of zero correlation.
void correlation_power_table(RoundSettings& settings);

// Mode 7: asks the two proportions and the ratio of group sizes, then the
// power of the two-sided normal test with continuity correction.
void proportions_power_table(RoundSettings& settings);

}  // namespace quorvan

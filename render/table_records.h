// The records of a power table as the console and the transcript show them:
// pure text, written by the dialogue and printed as they are by the command
// line's text output. A record's first character only means "start on a new
// line" (see render/console.h).
#pragma once

#include <string>
#include <string_view>

#include "power/plan.h"
#include "render/console.h"

namespace quorvan {

// The F tests' heading: two empty records, the level (fixed, 4 decimals) and
// the noncentrality per unit sample size (general field) "*  sample size".
Records f_test_heading(double level, double noncentrality_per_unit);

// "SAMPLE / SIZE POWER / (per cell)" between empty records (modes 1 to 6),
// or with what the size counts in place of "(per cell)", right-aligned
// under SIZE ("(pairs)", "(in all)").
Records column_heading(std::string_view counted = "(per cell)");

// "GROUP GROUP / 1 2 POWER" between empty records (two proportions).
Records group_heading();

// N in an integer field of width 8, three blanks, the power in a fixed field of
// width 8 with 5 decimals.
std::string power_row(const PowerRow& row);

// N1 (width 9), N2 (width 11, asterisks when empty), three blanks, the power (8.5).
std::string group_row(const PowerRow& row);

// The record shown instead of a table, or after the rows of a correlation
// search, when a power target needs a size beyond 2147483647.
Records out_of_reach_record();

// The record shown instead of an F-test table whose noncentrality per unit is
// not a positive finite number.
Records noncentrality_unusable_record();

// The records of a table's end: those two for their endings (a power not
// monotone in N, scanned size by size, out of reach up to the largest size
// it scanned: "no size up to 100000 ..."), none otherwise.
Records ending_records(const TableOutcome& outcome);

// A power that is not monotone in N: the first size reaching the target,
// the size from which every larger one up to the largest checked reaches
// it, and that largest size (sawtooth_text, render/answer_details.h); no
// record for a monotone power.
Records sustained_records(const TableOutcome& outcome);

}  // namespace quorvan

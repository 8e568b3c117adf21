// What the power tables share: the column heading and row of the sample-size
// tables, the walk over a range of sample sizes, and the record shown when a
// power target needs a sample size that the tables cannot count to.
#pragma once

#include <cstdint>
#include <functional>

#include "dialogue/dialogue.h"

namespace quorvan {

// The largest sample size: sizes are 32-bit signed integers.
constexpr std::int32_t LARGEST_SAMPLE_SIZE = 2147483647;

// Fuzzing hook: the largest sample size a table computes a power for. The
// cost of a power grows with the sample size, so a fuzz harness lowers the
// ceiling to keep every fuzzed session short; the program never changes it,
// and for users it stays LARGEST_SAMPLE_SIZE. A walk stops at the ceiling, and
// a search treats sizes above it as out of reach.
void set_sample_size_ceiling(std::int32_t ceiling);
std::int32_t sample_size_ceiling();

// Fuzzing hook: the largest numerator degrees of freedom and noncentrality per
// unit sample size the F-test table computes with. The cost of its starting
// point grows with df1 and that of a row with the noncentrality, so a fuzz
// harness lowers both; beyond them the table shows the out-of-reach record.
// For users both stay unbounded (infinite).
struct FTestWorkBounds {
  double numerator_df;
  double noncentrality_per_unit;
};
void set_f_test_work_bounds(FTestWorkBounds bounds);
FTestWorkBounds f_test_work_bounds();

// Two empty records, "SAMPLE / SIZE POWER / (per cell)" and an empty record,
// to the console and, when on, to the transcript.
void write_column_heading();

// One row: N in an integer field of width 8, three blanks, the power in a
// fixed field of width 8 with 5 decimals; console and transcript.
void write_power_row(std::int32_t size, double power);

// Visits the sample sizes start, start + increment, ... up to the largest
// size not above `largest` (count = (largest − start + increment) ÷ increment
// steps, truncating). The count and N are kept in 64 bits, so no signed
// overflow happens near 2147483647; below that the sizes are exactly those of
// the 32-bit formula. The walk stops early when `visit` returns false, and
// after the last size not above sample_size_ceiling().
void walk_sample_sizes(std::int32_t start, std::int32_t largest, std::int32_t increment,
                       const std::function<bool(std::int32_t)>& visit);

// The record written instead of a table when the sample size a power target
// needs lies beyond LARGEST_SAMPLE_SIZE; console and transcript.
void write_size_out_of_reach();

}  // namespace quorvan

/*
 * Holds two process-wide limits, the sample-size ceiling and the F-test work bounds, in file-scope
 * variables reached through setters and getters. Also writes the shared table heading, rows and
 * out-of-reach record. walk_sample_sizes reads the ceiling directly, so a new ceiling applies to
 * walks started after it is set.
 */
#include "power/table_rows.h"

#include <limits>

#include "dialogue/core/console.h"
#include "dialogue/core/fields.h"

namespace quorvan {
namespace {
std::int32_t ceiling_of_sample_sizes = LARGEST_SAMPLE_SIZE;
}  // namespace

void set_sample_size_ceiling(std::int32_t ceiling) { ceiling_of_sample_sizes = ceiling; }

std::int32_t sample_size_ceiling() { return ceiling_of_sample_sizes; }

namespace {
// Infinite bounds mean no limit.
FTestWorkBounds work_bounds{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
}  // namespace

void set_f_test_work_bounds(FTestWorkBounds bounds) { work_bounds = bounds; }

FTestWorkBounds f_test_work_bounds() { return work_bounds; }

void write_column_heading() {
  write_both({"", "", "     SAMPLE", "      SIZE     POWER", "   (per cell)", ""});
}

void write_power_row(std::int32_t size, double power) {
  write_both({" " + format_integer(size, 8) + "   " + format_fixed(power, 8, 5)});
}

void walk_sample_sizes(std::int32_t start, std::int32_t largest, std::int32_t increment,
                       const std::function<bool(std::int32_t)>& visit) {
  const std::int64_t step = increment;
  // Start 10, largest 27 and increment 5 give 22/5 = 4 sizes: 10, 15, 20, 25. A largest below
  // start leaves count ≤ 0, so nothing is visited.
  std::int64_t count = (static_cast<std::int64_t>(largest) - start + step) / step;
  // size is 64-bit, so a step past 2147483647 cannot wrap before the ceiling test ends the walk.
  for (std::int64_t size = start; count > 0 && size <= ceiling_of_sample_sizes; size += step, --count) {
    if (!visit(static_cast<std::int32_t>(size))) return;
  }
}

void write_size_out_of_reach() {
  write_both({" The required power needs a sample size beyond 2147483647; no table is shown."});
}

}  // namespace quorvan

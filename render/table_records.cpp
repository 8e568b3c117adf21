/*
 * Builds the console records of a power table as plain text: the F tests' heading, the column
 * headings, fixed-width rows and the records shown in place of a table or after its rows.
 * ending_records picks its record from the outcome's end kind, and sustained_records takes its
 * wording from sawtooth_text, so a monotone power adds nothing.
 */
#include "render/table_records.h"

#include <string>

#include "render/answer_details.h"
#include "render/fields.h"

namespace quorvan {

Records f_test_heading(double level, double noncentrality_per_unit) {
  return {"", "", " Level of the test:  " + format_fixed(level, 6, 4),
          " Non-centrality parameter: " + format_general(noncentrality_per_unit) + " *  sample size"};
}

Records column_heading(std::string_view counted) {
  // The counted text is right-aligned so that its last character lands in column 13, e.g.
  // "(pairs)" (7 characters) gets 6 blanks and "(per cell)" (10 characters) gets 3; a text of 13
  // or more characters gets a single blank.
  constexpr std::size_t right_edge = 13;  // of "   (per cell)"
  const std::size_t indent = counted.size() < right_edge ? right_edge - counted.size() : 1;
  return {"", "", "     SAMPLE", "      SIZE     POWER", std::string(indent, ' ') + std::string(counted), ""};
}

Records group_heading() { return {"", "", "      GROUP      GROUP", "        1          2      POWER", ""}; }

std::string power_row(const PowerRow& row) {
  return " " + format_integer(row.size, 8) + "   " + format_fixed(row.power, 8, 5);
}

std::string group_row(const PowerRow& row) {
  // A row without a second size still fills 11 characters, with asterisks, so its power stays in
  // the same columns as a row with both sizes.
  const std::string second_field = row.second_size ? format_integer(*row.second_size, 11) : std::string(11, '*');
  return " " + format_integer(row.size, 9) + second_field + "   " + format_fixed(row.power, 8, 5);
}

Records out_of_reach_record() {
  return {" The required power needs a sample size beyond 2147483647; no table is shown."};
}

Records noncentrality_unusable_record() {
  return {" The noncentrality parameter cannot be computed from these values; no table is shown."};
}

Records sustained_records(const TableOutcome& outcome) {
  const std::optional<std::string> text = sawtooth_text(outcome);
  // No sawtooth text means a monotone power, which gets no record, so a caller can append the
  // result unconditionally.
  if (!text) return {};
  return {" " + *text};
}

Records ending_records(const TableOutcome& outcome) {
  switch (outcome.end) {
    case TableEnd::out_of_reach:
      // A nonzero checked_size marks a size-by-size scan, whose record names the largest size
      // scanned; zero falls back to the general out-of-reach record.
      if (outcome.checked_size != 0) {
        return {" The power is not monotone in N, and no size up to " + std::to_string(outcome.checked_size) +
                ", the largest scanned, reaches the required power; no table is shown."};
      }
      return out_of_reach_record();
    case TableEnd::noncentrality_unusable:
      return noncentrality_unusable_record();
    // Every other ending has its rows and adds no record here.
    default:
      return {};
  }
}

}  // namespace quorvan

// What a catalogue entry declares beyond the power, as the text and csv
// outputs write it, for any test alike:
// - a named quantity in text: "  name = value   meaning" (the value in its
//   shortest round-trip form); in csv, beside a table: "# name = value: meaning";
// - a small named table in text: "  name: meaning", then its column names
//   and rows aligned in columns of 14 characters; in csv: "# name: meaning",
//   then "# " and its column names and each row, comma-separated;
// - a row's extra values: in text "   name value" after the power, in csv
//   one more column each, named in the header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "power/catalogue.h"

namespace quorvan {

// A power as a table's row shows it: 5 decimals, no 0 before the point (".80167").
std::string shown_power(double power);

// A size with what it counts: "97 pairs", "45 per cell", "34 in group 1 and
// 68 in group 2" (`second` for two groups; "none" where N2 would pass the
// largest size).
std::string counted_size(SizeCounts counts, std::int32_t size, std::optional<std::int32_t> second = std::nullopt);

// The one line that ends a search: "smallest size: 97 pairs (power .80167;
// 96 pairs: .79934)", the size just below and its power where there is one
// ("...; 87 and 87: .94948" for two groups).
struct SizeFound {
  std::int32_t size;
  std::optional<std::int32_t> second;
  double power;
  std::optional<std::int32_t> below;
  std::optional<std::int32_t> below_second;
  std::optional<double> below_power;
};
std::string smallest_size_line(SizeCounts counts, const SizeFound& found);

// The size `size` of `test` found with its power, and the size just below
// with its power (where the test has one there); both group sizes for two
// groups (the second is ratio·N1 rounded up).
SizeFound size_found(Test test, const ParameterValues& values, const Design& design, std::int32_t size, double power);

// A power not monotone in N, searched for a target: the first size that
// reaches it, the sustained size and the largest size checked, in one
// sentence ("The power is not monotone in N: 55 reaches the target first
// and some larger sizes fall short of it again; every size from 62 up to
// 110, the largest checked, reaches it."). Empty for a monotone power or a
// target not reached.
std::optional<std::string> sawtooth_text(const TableOutcome& outcome);

// Whether the rows of `design` under `plan` carry the mark of a row that
// falls short after the first size reaching the target (a power target of a
// power not monotone in N).
bool marks_short_rows(const Design& design, const Plan& plan);

// The mark after a text row's power: "   short again" for a row after the
// first size reaching the target that falls short of it, else empty.
std::string short_row_mark(const PowerRow& row);

// The lines (each starting with a blank, as the console's records) that
// close a table of `test` in text: for a target reached, the smallest size
// line and the quantities and tables the test declares there; then the
// method and the level.
std::vector<std::string> table_closing_lines(Test test, const ParameterValues& values, const Design& design,
                                             const TableOutcome& outcome);

// The first line of a smallest detectable effect in text: "Smallest
// detectable effect: test anova, N = 20 per cell, power 0.8; method: exact
// noncentral F; level 0.05".
std::string detectable_effect_heading(Test test, const ParameterValues& values, std::int32_t size, double power);

// `value` to five significant digits, as the answers show a measure or a level.
std::string five_digits(double value);

// The lines of a smallest detectable effect after its heading: one per
// measure ("  f        0.41149      Cohen's f"; "none" for a measure no effect
// reaches), then, when any is none, the line saying that no effect reaches
// the power at this size.
std::vector<std::string> detectable_effect_lines(const std::vector<DetectedMeasure>& measures);

// The word of the design parameter a test's search finds, as the answers
// and the command line's --solve name it ("cluster-size"); empty for a test
// without one (TestDescriptor::parameter_search).
std::string parameter_search_word(Test test);

// The first line of a parameter's search in text: "Smallest cluster-size:
// test cluster, N = 30 clusters, power 0.8; method: ...; level 0.05".
std::string parameter_solution_heading(Test test, const ParameterValues& values, std::int32_t size, double power);

// The line of one effect value (`value_text`, given as the way `way_name`):
// "  d = 0.4: cluster-size 11 (power .81685)", or why none was found.
std::string parameter_solution_line(Test test, std::string_view way_name, std::string_view value_text,
                                    const ParameterFound& found);

// The same as csv: the header "d,n,cluster_size,power" and one line per value
// (the parameter and the power empty where none was found).
std::string parameter_solution_csv_header(Test test, std::string_view way_name);
std::string parameter_solution_csv_line(std::string_view value_text, std::int32_t size, const ParameterFound& found);

// "method: exact noncentral F; level 0.05": what every table and answer restates.
std::string level_and_method(double level, std::string_view method);

// The text lines of the quantities and tables of an answer (none when it declares none).
std::vector<std::string> details_text(const AnswerDetails& details);

// The same as csv comment lines.
std::vector<std::string> details_csv_comments(const AnswerDetails& details);

// What follows a text row's power: "   name value" for each extra value.
std::string columns_text(const std::vector<NamedQuantity>& columns);

// The csv header's extra names (",name,...") and a row's extra fields (",value,...").
std::string columns_csv_header(const std::vector<NamedQuantity>& columns);
std::string columns_csv_fields(const std::vector<NamedQuantity>& columns);

}  // namespace quorvan

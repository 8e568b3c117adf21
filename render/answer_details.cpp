/*
 * Turns a test's search results and declared details into the text and csv lines that answers
 * print. size_found records a found size together with the size just below it and, for two groups,
 * the second group's size; smallest_size_line then writes these as one line. table_closing_lines
 * joins that line with details_text and the method-and-level line. Quantities and small tables go
 * through details_text for aligned text and through details_csv_comments for csv lines that start
 * with "#". Parameter-search and detectable-effect answers have their own heading and line
 * formatters, which share counted_size, shown_power and level_and_method.
 */
#include "render/answer_details.h"

#include <algorithm>
#include <charconv>
#include <array>
#include <cmath>

#include "power/proportions_power.h"
#include "power/shortest_text.h"
#include "render/fields.h"

namespace quorvan {
namespace {

// Every column of a text table is this wide; right_aligned pads column names and values to it.
constexpr std::size_t TABLE_COLUMN_WIDTH = 14;

// NaN (a value that does not exist there) is an empty field in csv.
std::string csv_value(double value) { return std::isnan(value) ? std::string() : shortest(value); }

// Pads on the left to 14 characters, so "0.25" gets 10 blanks. A text of 14 or more characters
// gets one leading blank instead, so neighbouring columns never run together.
std::string right_aligned(const std::string& text) {
  return text.size() >= TABLE_COLUMN_WIDTH ? " " + text : std::string(TABLE_COLUMN_WIDTH - text.size(), ' ') + text;
}

// Puts the separator only between parts, so an empty vector gives an empty string and a single
// part comes back unchanged.
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : separator) + parts[i];
  return text;
}

// The formatter is passed in so the same row can become text fields (shortest) or csv fields
// (empty for NaN).
std::vector<std::string> row_texts(const std::vector<double>& row, std::string (*text)(double)) {
  std::vector<std::string> texts;
  texts.reserve(row.size());
  for (const double value : row) texts.push_back(text(value));
  return texts;
}

// Wraps shortest as a plain std::string(double) function so row_texts can take it as a function
// pointer.
std::string text_value(double value) { return shortest(value); }

// A quantity not computed reads so in text, and is an empty field in csv.
const char* const NOT_COMPUTED = "not computed";
std::string quantity_text(const std::optional<double>& value) { return value ? shortest(*value) : NOT_COMPUTED; }
// Gives an empty field both when the quantity is absent and, through csv_value, when it is NaN.
std::string quantity_csv(const std::optional<double>& value) { return value ? csv_value(*value) : std::string(); }

// The second group's size beside `size`, for a test of two groups.
std::optional<std::int32_t> second_size(Test test, const ParameterValues& values, std::int32_t size) {
  // Only a test whose size counts the first group has a second size, derived from the "ratio"
  // parameter and this size.
  if (size_counts(test, values) != SizeCounts::first_group) return std::nullopt;
  return second_group_size(values.number("ratio"), size);
}

}  // namespace

// Formats into a field of width 8 with 5 decimals, then drops the blanks that pad the field on the
// left.
std::string shown_power(double power) {
  const std::string field = format_fixed(power, 8, 5);
  return field.substr(field.find_first_not_of(' '));
}

// Other kinds of count end after the first part. For first_group, an absent second size prints
// "none", so 34 with a second size of 68 gives "34 … and 68 in group 2".
std::string counted_size(SizeCounts counts, std::int32_t size, std::optional<std::int32_t> second) {
  std::string first = std::to_string(size) + " " + size_words(counts).after_size;
  if (counts != SizeCounts::first_group) return first;
  return first + " and " + (second ? std::to_string(*second) : std::string("none")) + " in group 2";
}

std::string smallest_size_line(SizeCounts counts, const SizeFound& found) {
  std::string line = "smallest size: " + counted_size(counts, found.size, found.second) + " (power " +
                     shown_power(found.power);
  // The part for the size below appears only when size_found recorded both that size and a power
  // for it.
  if (found.below && found.below_power) {
    // Two groups below: "87 and 87", what each counts said just before.
    const std::string below = counts == SizeCounts::first_group
                                  ? std::to_string(*found.below) + " and " +
                                        (found.below_second ? std::to_string(*found.below_second) : "none")
                                  : counted_size(counts, *found.below);
    line += "; " + below + ": " + shown_power(*found.below_power);
  }
  return line + ")";
}

// The size below is recorded only when size − 1 is not under smallest_size(design), so with a
// smallest size of 2 a found size of 2 has no below entry. power_at may still return no power
// there, and then the line omits that part.
SizeFound size_found(Test test, const ParameterValues& values, const Design& design, std::int32_t size, double power) {
  SizeFound found{size, second_size(test, values, size), power, std::nullopt, std::nullopt, std::nullopt};
  if (size - 1 < smallest_size(design)) return found;
  found.below = size - 1;
  found.below_second = second_size(test, values, size - 1);
  found.below_power = power_at(design, size - 1);
  return found;
}

std::vector<std::string> table_closing_lines(Test test, const ParameterValues& values, const Design& design,
                                             const TableOutcome& outcome) {
  const TestDescriptor& d = descriptor(test);
  std::vector<std::string> lines;
  // The smallest size line and the details appear only for a reached target; any other end leaves
  // just the method and level line.
  if (outcome.end == TableEnd::reached) {
    const std::int32_t size = outcome.reached_size;
    // Without a power at the reached size, the smallest size line is skipped but the declared
    // details still follow.
    if (const std::optional<double> power = power_at(design, size)) {
      lines.push_back(" " + smallest_size_line(size_counts(test, values), size_found(test, values, design, size, *power)));
    }
    for (const std::string& line : details_text(answer_details(test, values, design, size))) lines.push_back(line);
  }
  lines.push_back(" " + level_and_method(values.number("level"), d.method_of(values)));
  return lines;
}

std::optional<std::string> sawtooth_text(const TableOutcome& outcome) {
  // A checked_size of 0 means no sawtooth sentence, as does a target that was not reached.
  if (outcome.end != TableEnd::reached || outcome.checked_size == 0) return std::nullopt;
  const std::string first = std::to_string(outcome.reached_size);
  const std::string checked = std::to_string(outcome.checked_size) + ", the largest checked";
  std::string text = "The power is not monotone in N: " + first + " reaches the target first";
  // A sustained_size of 0 means no run of sizes up to the largest checked keeps the target. A
  // sustained_size at or below the reached size means every size from the reached one keeps it.
  // Otherwise, e.g. reached 55, sustained 62, checked 110, the last sentence names 62.
  if (outcome.sustained_size == 0) return text + ", but sizes up to " + checked + ", fall short of it again.";
  if (outcome.sustained_size <= outcome.reached_size) {
    return text + " and every size from it up to " + checked + ", reaches it.";
  }
  return text + " and some larger sizes fall short of it again; every size from " +
         std::to_string(outcome.sustained_size) + " up to " + checked + ", reaches it.";
}

bool marks_short_rows(const Design& design, const Plan& plan) {
  // Marks rows only under a PowerTarget plan whose design's power is not monotone in N.
  return std::holds_alternative<PowerTarget>(plan) && !power_monotone(design);
}

std::string short_row_mark(const PowerRow& row) { return row.short_after_reached ? "   short again" : ""; }

std::string detectable_effect_heading(Test test, const ParameterValues& values, std::int32_t size, double power) {
  const TestDescriptor& d = descriptor(test);
  return "Smallest detectable effect: test " + std::string(d.name) + ", N = " +
         counted_size(size_counts(test, values), size, second_size(test, values, size)) + ", power " + shortest(power) + "; " +
         level_and_method(values.number("level"), d.method_of(values));
}

std::string parameter_search_word(Test test) {
  const std::optional<ParameterSearch>& search = descriptor(test).parameter_search;
  // Drops the first two characters of the option's name; a test without a parameter_search gives
  // an empty word.
  return search ? option_name(search->parameter).substr(2) : std::string();
}

std::string parameter_solution_heading(Test test, const ParameterValues& values, std::int32_t size, double power) {
  const TestDescriptor& d = descriptor(test);
  return "Smallest " + parameter_search_word(test) + ": test " + d.name + ", N = " +
         counted_size(size_counts(test, values), size, second_size(test, values, size)) + ", power " +
         shortest(power) + "; " + level_and_method(values.number("level"), d.method_of(values));
}

std::string parameter_solution_line(Test test, std::string_view way_name, std::string_view value_text,
                                    const ParameterFound& found) {
  std::string line = "  " + std::string(way_name) + " = " + std::string(value_text) + ": ";
  // Without a found value the line ends with the reason carried in `why` instead of a parameter
  // and power.
  if (!found.value) return line + found.why;
  return line + parameter_search_word(test) + " " + shortest(*found.value) + " (power " + shown_power(found.power) +
         ")";
}

std::string parameter_solution_csv_header(Test test, std::string_view way_name) {
  // Uses the raw parameter name rather than the search word, and dereferences parameter_search, so
  // the test must declare one.
  return std::string(way_name) + ",n," + descriptor(test).parameter_search->parameter + ",power";
}

std::string parameter_solution_csv_line(std::string_view value_text, std::int32_t size, const ParameterFound& found) {
  // A missing value leaves both the parameter and power fields empty but keeps all four fields.
  const bool was_found = found.value.has_value();
  return std::string(value_text) + "," + std::to_string(size) + "," + (was_found ? shortest(*found.value) : "") +
         "," + (was_found ? shortest(found.power) : "");
}

std::string level_and_method(double level, std::string_view method) {
  return "method: " + std::string(method) + "; level " + shortest(level);
}

std::vector<std::string> details_text(const AnswerDetails& details) {
  std::vector<std::string> lines;
  for (const NamedQuantity& q : details.quantities) {
    // The meaning follows after three blanks, and only when it is not empty.
    lines.push_back("  " + q.name + " = " + quantity_text(q.value) + (q.meaning.empty() ? "" : "   " + q.meaning));
  }
  for (const NamedTable& table : details.tables) {
    lines.push_back("  " + table.name + (table.meaning.empty() ? "" : ": " + table.meaning));
    std::string heading;
    // The heading and rows share right_aligned, so the columns line up as long as no field reaches
    // 14 characters.
    for (const std::string& column : table.columns) heading += right_aligned(column);
    lines.push_back(heading);
    for (const std::vector<double>& row : table.rows) {
      std::string line;
      for (const std::string& value : row_texts(row, text_value)) line += right_aligned(value);
      lines.push_back(line);
    }
  }
  return lines;
}

std::vector<std::string> details_csv_comments(const AnswerDetails& details) {
  std::vector<std::string> lines;
  for (const NamedQuantity& q : details.quantities) {
    // In csv comments an absent quantity still reads "not computed", while a NaN value becomes an
    // empty field.
    const std::string value = q.value ? csv_value(*q.value) : NOT_COMPUTED;
    lines.push_back("# " + q.name + " = " + value + (q.meaning.empty() ? "" : ": " + q.meaning));
  }
  for (const NamedTable& table : details.tables) {
    lines.push_back("# " + table.name + (table.meaning.empty() ? "" : ": " + table.meaning));
    lines.push_back("# " + joined(table.columns, ","));
    for (const std::vector<double>& row : table.rows) lines.push_back("# " + joined(row_texts(row, csv_value), ","));
  }
  return lines;
}

std::string columns_text(const std::vector<NamedQuantity>& columns) {
  std::string text;
  // Each extra value is preceded by three blanks, its name and one blank.
  for (const NamedQuantity& c : columns) text += "   " + c.name + " " + quantity_text(c.value);
  return text;
}

std::string columns_csv_header(const std::vector<NamedQuantity>& columns) {
  std::string text;
  for (const NamedQuantity& c : columns) text += "," + c.name;
  return text;
}

std::string columns_csv_fields(const std::vector<NamedQuantity>& columns) {
  std::string text;
  for (const NamedQuantity& c : columns) text += "," + quantity_csv(c.value);
  return text;
}

std::string five_digits(double value) {
  // std::to_chars in general format with 5 significant digits does not end the text with a null.
  // The string is built from the buffer start up to result.ptr, so 0.411492 becomes "0.41149".
  std::array<char, 32> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 5);
  return {buffer.data(), result.ptr};
}

std::vector<std::string> detectable_effect_lines(const std::vector<DetectedMeasure>& measures) {
  const auto padded = [](std::string text, std::size_t width) {
    // Pads to the width with blanks, but a text that already fills it gets exactly one trailing
    // blank, so a 10-character name becomes 11 characters.
    text.resize(std::max(width, text.size() + 1), ' ');  // a long name keeps a space before its value
    return text;
  };
  std::vector<std::string> lines;
  bool none = false;
  for (const DetectedMeasure& m : measures) {
    const std::string value = m.value ? five_digits(*m.value) : "none";
    lines.push_back("  " + padded(m.name, 9) + padded(value, 13) + m.meaning);
    // The closing "none" line is added once, after every measure, if any measure had no value.
    none = none || !m.value;
  }
  if (none) lines.emplace_back("  none: no effect reaches that power at this size");
  return lines;
}

}  // namespace quorvan

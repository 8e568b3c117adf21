/*
 * Renders power tables as console records in two forms, plain text and CSV, behind the TableOutput
 * interface. For each table the caller calls begins with its effect value and design, then starts,
 * then row for each row, then ends. begins stores a pointer to the design that row and ends
 * dereference, so it must come first and the design must outlive that table's calls. The text form
 * labels each table when several effect values were asked; the CSV form writes one header before
 * the first table and turns each table's end lines into "#" comments that name the effect value.
 */
#include "render/table_output.h"

#include <cmath>

#include "power/shortest_text.h"
#include "render/answer_details.h"
#include "render/table_records.h"

namespace quorvan {
namespace {

// A line as a console record.
std::string record(const std::string& line) { return " " + line; }

// Appends `more` after the existing records, keeping their order.
void append(Records& records, const Records& more) { records.insert(records.end(), more.begin(), more.end()); }

// Whether the test and design give two group sizes per row, n1 and n2, instead of a single n.
bool two_groups(const TablesAsked& asked) { return size_counts(asked.test, asked.design) == SizeCounts::first_group; }

// Whether the rows carry the column short_again (a power target of a power
// not monotone in N).
bool marks_rows(const TablesAsked& asked, const Design& design) {
  return asked.plan != nullptr && marks_short_rows(design, *asked.plan);
}

class TextOutput : public TableOutput {
 public:
  explicit TextOutput(const TablesAsked& asked) : asked_(asked) {}

  Records begins(const std::optional<double>& value, const Design& design) override {
    Records records;
    // With one value the output is exactly the console's table.
    if (asked_.values.size() > 1 && value) {
      // The post-increment leaves a blank record before every label except the first, so tables
      // after the first are set apart.
      if (labelled_++ > 0) records.push_back(record(""));
      records.push_back(record("For --" + std::string(effect_way(asked_.way).name) + " " + shortest(*value) + ":"));
    }
    // Only an F-test design gets a heading of its own, built from the asked level and the design's
    // noncentrality per unit.
    if (const auto* f_test = std::get_if<FTestDesign>(&design)) {
      append(records, f_test_heading(asked_.design.number("level"), f_test->noncentrality_per_unit));
    }
    design_ = &design;
    return records;
  }

  Records starts() override {
    return two_groups(asked_) ? group_heading() : column_heading(size_words(size_counts(asked_.test, asked_.design)).heading);
  }

  // The row text returned here does not get the leading space of record(); the CSV form's row
  // does.
  std::string row(const PowerRow& row) override {
    const std::string shown = two_groups(asked_) ? group_row(row) : power_row(row);
    return shown + columns_text(row_columns(asked_.test, *design_, row.size)) + short_row_mark(row);
  }

  Records ends(const TableOutcome& outcome) override {
    Records records = ending_records(outcome);
    append(records, sustained_records(outcome));
    for (const std::string& line : table_closing_lines(asked_.test, asked_.design, *design_, outcome)) {
      records.push_back(record(line));
    }
    return records;
  }

 private:
  TablesAsked asked_;
  const Design* design_ = nullptr;  // of the table being written
  int labelled_ = 0;                // tables introduced so far
};

std::string optional_text(const std::optional<std::int32_t>& size) {
  return size ? std::to_string(*size) : std::string();
}

// NaN (no power, shown as asterisks in the text) is an empty field.
std::string power_text(double power) { return std::isnan(power) ? std::string() : shortest(power); }

class CsvOutput : public TableOutput {
 public:
  explicit CsvOutput(const TablesAsked& asked) : asked_(asked) {}

  // The header, before the first table: the extra columns' names are those
  // of its design.
  Records begins(const std::optional<double>& value, const Design& design) override {
    Records records;
    if (!header_written_) {
      // The header takes its extra column names from the first table's design, at its smallest
      // size; later tables are written under these same columns.
      const std::vector<NamedQuantity> columns = row_columns(asked_.test, design, smallest_size(design));
      const std::string sizes = two_groups(asked_) ? ",n1,n2,power" : ",n,power";
      // Fixed with the header, so every later row gets a short_again field exactly when the header
      // named that column.
      marks_ = marks_rows(asked_, design);
      records.push_back(record(effect_way(asked_.way).name + sizes + columns_csv_header(columns) +
                               (marks_ ? ",short_again" : "")));
      header_written_ = true;
    }
    // Without a value this is every asked value joined by ";", so each row and comment still names
    // its effect.
    value_ = effect_value_text(asked_, value);
    design_ = &design;
    return records;
  }

  Records starts() override { return {}; }

  std::string row(const PowerRow& row) override {
    // A row with no second size leaves an empty n2 field, keeping the column count.
    const std::string second = two_groups(asked_) ? "," + optional_text(row.second_size) : "";
    const std::string extra = columns_csv_fields(row_columns(asked_.test, *design_, row.size));
    const std::string mark = marks_ ? (row.short_after_reached ? ",true" : ",false") : "";
    return record(value_ + "," + std::to_string(row.size) + second + "," + power_text(row.power) + extra + mark);
  }

  Records ends(const TableOutcome& outcome) override {
    Records ending = ending_records(outcome);
    append(ending, sustained_records(outcome));
    Records records;
    for (const std::string& line : ending) {
      // Each end line becomes a comment such as "# way value:line", so a CSV reader can skip it
      // yet tell which table it closes.
      records.push_back(record("# " + std::string(effect_way(asked_.way).name) + " " + value_ + ":" + line));
    }
    // Answer details are added only when the table reached its target, using the reached size.
    if (outcome.end == TableEnd::reached) {
      const AnswerDetails details = answer_details(asked_.test, asked_.design, *design_, outcome.reached_size);
      for (const std::string& line : details_csv_comments(details)) records.push_back(record(line));
    }
    return records;
  }

 private:
  TablesAsked asked_;
  std::string value_;
  const Design* design_ = nullptr;
  bool header_written_ = false;
  bool marks_ = false;  // the column short_again
};

}  // namespace

// With a value, its shortest text; with none, each asked value's shortest text separated by ";",
// and an empty string when none were asked.
std::string effect_value_text(const TablesAsked& asked, const std::optional<double>& value) {
  if (value) return shortest(*value);
  std::string text;
  for (const double effect : asked.values) text += (text.empty() ? "" : ";") + shortest(effect);
  return text;
}

// Each call builds a new output holding its own copy of `asked`, so header and label state start
// fresh.
std::unique_ptr<TableOutput> text_output(const TablesAsked& asked) { return std::make_unique<TextOutput>(asked); }
std::unique_ptr<TableOutput> csv_output(const TablesAsked& asked) { return std::make_unique<CsvOutput>(asked); }

}  // namespace quorvan

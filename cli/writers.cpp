#include "cli/writers.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/numbers.h"
#include "cli/output.h"
#include "cli/request_json.h"
#include "render/answer_details.h"
#include "render/console.h"
#include "render/table_records.h"

namespace quorvan::cli {
namespace {

class TextWriter : public TableWriter {
 public:
  explicit TextWriter(const Request& r) : request_(r), test_(descriptor(r.test)) {}

  void table_begins(const EffectTable& table) override {
    // With one value the output is exactly the console's table.
    if (request_.values.size() > 1 && table.value) {
      if (labelled_ > 0) write_line("");
      ++labelled_;
      write_line("For --" + std::string(effect_option(request_.way)) + " " + shortest(*table.value) + ":");
    }
    if (const auto* f_test = std::get_if<FTestDesign>(&table.design)) {
      write_console(f_test_heading(request_.design.number("level"), f_test->noncentrality_per_unit));
    }
    design_ = &table.design;
  }

  void table_starts() override {
    const SizeWords counted = size_words(test_.size_counts);
    write_console(two_groups(request_) ? group_heading() : column_heading(counted.heading));
  }

  void row(const PowerRow& row) override {
    const std::string shown = two_groups(request_) ? group_row(row) : power_row(row);
    hold(shown + columns_text(row_columns(request_.test, *design_, row.size)) + short_row_mark(row));
  }

  void table_ends(const TableOutcome& outcome) override {
    write_held();
    clear_progress();
    const Records ending = ending_records(outcome);
    if (!ending.empty()) write_console(ending);
    const Records sustained = sustained_records(outcome);
    if (!sustained.empty()) write_console(sustained);
    for (const std::string& line : table_closing_lines(request_.test, request_.design, *design_, outcome)) {
      write_line(line);
    }
  }

 private:
  const Request& request_;
  const TestDescriptor& test_;
  const Design* design_ = nullptr;  // of the table being written
  int labelled_ = 0;  // tables introduced so far
};

std::string optional_text(const std::optional<std::int32_t>& size) {
  return size ? std::to_string(*size) : std::string();
}

// NaN (no power, shown as asterisks in the text) is an empty field.
std::string power_text(double power) { return std::isnan(power) ? std::string() : shortest(power); }

class CsvWriter : public TableWriter {
 public:
  explicit CsvWriter(const Request& r) : request_(r) {}

  // The header, before the first table: the extra columns' names are those
  // of its design.
  void table_begins(const EffectTable& table) override {
    if (!header_written_) {
      const std::vector<NamedQuantity> columns = row_columns(request_.test, table.design, smallest_size(table.design));
      marks_ = marks_short_rows(table.design, request_.plan);
      write_line(csv_header(request_) + columns_csv_header(columns) + (marks_ ? ",short_again" : ""));
      header_written_ = true;
    }
    value_ = effect_value_text(request_, table.value);
    design_ = &table.design;
  }

  void table_starts() override {}

  void row(const PowerRow& row) override {
    const std::string second = two_groups(request_) ? "," + optional_text(row.second_size) : "";
    const std::string extra = columns_csv_fields(row_columns(request_.test, *design_, row.size));
    const std::string mark = marks_ ? (row.short_after_reached ? ",true" : ",false") : "";
    hold(" " + value_ + "," + std::to_string(row.size) + second + "," + power_text(row.power) + extra + mark);
  }

  void table_ends(const TableOutcome& outcome) override {
    write_held();
    clear_progress();
    Records records = ending_records(outcome);
    for (const std::string& record : sustained_records(outcome)) records.push_back(record);
    for (const std::string& record : records) {
      write_line("# " + std::string(effect_option(request_.way)) + " " + value_ + ":" + record);
    }
    if (outcome.end == TableEnd::reached) {
      const AnswerDetails details = answer_details(request_.test, request_.design, *design_, outcome.reached_size);
      for (const std::string& line : details_csv_comments(details)) write_line(line);
    }
  }

 private:
  const Request& request_;
  std::string value_;
  const Design* design_ = nullptr;
  bool header_written_ = false;
  bool marks_ = false;  // the column short_again: a sawtooth's power target
};

class JsonWriter : public TableWriter {
 public:
  explicit JsonWriter(const Request& r) : request_(r), json_(request_json(r)) { json_["tables"] = nlohmann::ordered_json::array(); }

  void table_begins(const EffectTable& table) override {
    table_ = nlohmann::ordered_json::object();
    if (table.value) {
      table_[effect_option(request_.way)] = *table.value;
    } else {
      table_[effect_option(request_.way)] = request_.values;
    }
    if (const auto* f_test = std::get_if<FTestDesign>(&table.design)) {
      table_["noncentrality_per_unit"] = f_test->noncentrality_per_unit;
    }
    table_["rows"] = nlohmann::ordered_json::array();
    design_ = &table.design;
  }

  void table_starts() override {}

  void row(const PowerRow& row) override {
    nlohmann::ordered_json entry;
    if (two_groups(request_)) {
      entry["n1"] = row.size;
      entry["n2"] = row.second_size ? nlohmann::ordered_json(*row.second_size) : nlohmann::ordered_json(nullptr);
    } else {
      entry["n"] = row.size;
    }
    entry["power"] = row.power;  // NaN goes out as null
    for (const NamedQuantity& column : row_columns(request_.test, *design_, row.size)) {
      entry[column.name] = column.value;
    }
    if (marks_short_rows(*design_, request_.plan)) entry["short_again"] = row.short_after_reached;
    table_["rows"].push_back(entry);
  }

  void table_ends(const TableOutcome& outcome) override {
    clear_progress();
    table_["ending"] = table_end_name(outcome.end);
    if (outcome.end == TableEnd::reached) table_["reached_size"] = outcome.reached_size;
    if (outcome.checked_size != 0) {
      table_["sustained_size"] = outcome.sustained_size == 0 ? nlohmann::ordered_json(nullptr)
                                                            : nlohmann::ordered_json(outcome.sustained_size);
      table_["checked_size"] = outcome.checked_size;
    }
    if (outcome.end == TableEnd::reached) {
      add_details(table_, answer_details(request_.test, request_.design, *design_, outcome.reached_size));
    }
    json_["tables"].push_back(table_);
  }

  void tables_done() override { write_text(json_.dump(2)); }

 private:
  const Request& request_;
  nlohmann::ordered_json json_;
  nlohmann::ordered_json table_;
  const Design* design_ = nullptr;
};

}  // namespace

void TableWriter::computing(std::int32_t size) {
  write_held();
  progress_.show("Computing the power at a sample size of " + std::to_string(size));
}

void TableWriter::clear_progress() { progress_.clear(); }

void TableWriter::write_held() {
  if (held_.empty()) return;
  clear_progress();
  write_console(held_);
  held_.clear();
}

std::unique_ptr<TableWriter> make_table_writer(const Request& request) {
  switch (request.format) {
    case Format::csv:
      return std::make_unique<CsvWriter>(request);
    case Format::json:
      return std::make_unique<JsonWriter>(request);
    case Format::text:
      break;
  }
  return std::make_unique<TextWriter>(request);
}

std::string csv_header(const Request& request) {
  return std::string(effect_option(request.way)) + (two_groups(request) ? ",n1,n2,power" : ",n,power");
}

std::string effect_value_text(const Request& request, const std::optional<double>& value) {
  if (value) return shortest(*value);
  std::string text;
  for (const double effect : request.values) text += (text.empty() ? "" : ";") + shortest(effect);
  return text;
}

}  // namespace quorvan::cli

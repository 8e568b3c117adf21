/*
 * Streams tables to standard output through TableWriter's callbacks, with make_table_writer
 * picking a JsonWriter for json and a RecordsWriter for text or csv. For each table a caller calls
 * table_begins, table_starts, row once per size and table_ends. RecordsWriter holds rows and
 * writes them when computing or table_ends flushes them, clearing the progress line first.
 * JsonWriter builds one document and writes nothing until tables_done.
 */
#include "cli/writers.h"

#include <nlohmann/json.hpp>

#include "cli/numbers.h"
#include "cli/output.h"
#include "cli/request_json.h"
#include "render/answer_details.h"
#include "render/console.h"
#include "render/table_output.h"

namespace quorvan::cli {
namespace {

// The text or csv output (render/table_output.h), its rows held and
// written together as they come.
class RecordsWriter : public TableWriter {
 public:
  RecordsWriter(const Request& r, bool csv)
      : asked_{r.test, r.design, r.way, r.values, &r.plan}, output_(csv ? csv_output(asked_) : text_output(asked_)) {}

  void table_begins(const EffectTable& table) override { write_records(output_->begins(table.value, table.design)); }
  void table_starts() override { write_records(output_->starts()); }
  // Rows are held rather than written at once, so the progress line can be cleared before they
  // appear.
  void row(const PowerRow& row) override { hold(output_->row(row)); }

  // The held rows, then clearing progress, then the ending records, so the ending follows the last
  // row.
  void table_ends(const TableOutcome& outcome) override {
    write_held();
    clear_progress();
    write_records(output_->ends(outcome));
  }

 private:
  static void write_records(const Records& records) {
    if (!records.empty()) write_console(records);
  }

  TablesAsked asked_;
  std::unique_ptr<TableOutput> output_;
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
    // design_ points into the caller's table and is read by row and table_ends, so that table must
    // live until table_ends.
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
      entry[column.name] = column.value ? nlohmann::ordered_json(*column.value) : nlohmann::ordered_json(nullptr);
    }
    // "short_again" is added only for designs and plans that marks_short_rows picks.
    if (marks_short_rows(*design_, request_.plan)) entry["short_again"] = row.short_after_reached;
    table_["rows"].push_back(entry);
  }

  void table_ends(const TableOutcome& outcome) override {
    clear_progress();
    table_["ending"] = table_end_name(outcome.end);
    if (outcome.end == TableEnd::reached) table_["reached_size"] = outcome.reached_size;
    // A nonzero checked_size marks a power not monotone in N; a sustained size of zero is written
    // as null.
    if (outcome.checked_size != 0) {
      table_["sustained_size"] = outcome.sustained_size == 0 ? nlohmann::ordered_json(nullptr)
                                                            : nlohmann::ordered_json(outcome.sustained_size);
      table_["checked_size"] = outcome.checked_size;
    }
    if (outcome.end == TableEnd::reached) {
      // Details only for a table that reached the power, taken at the size it reached.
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
  // Flushes held rows before showing the progress line, so finished rows appear as each new size
  // starts.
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
  if (request.format == Format::json) return std::make_unique<JsonWriter>(request);
  return std::make_unique<RecordsWriter>(request, request.format == Format::csv);
}

std::string csv_header(const Request& request) {
  // Two groups give the columns n1 and n2 in place of n, after the effect option's name.
  return std::string(effect_option(request.way)) + (two_groups(request) ? ",n1,n2,power" : ",n,power");
}

std::string effect_value_text(const Request& request, const std::optional<double>& value) {
  // The TablesAsked built here has no plan.
  return effect_value_text(TablesAsked{request.test, request.design, request.way, request.values}, value);
}

}  // namespace quorvan::cli

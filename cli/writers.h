// The output of a request's tables, in its format:
// - text and csv: the shared rendering's outputs (render/table_output.h),
//   the same as the page's;
// - json: one object, written once every table is done: the parameters and,
//   per value, its rows and its ending.
// Text and csv rows are written as they are computed. At a terminal a long
// computation shows the size it is working on on standard error.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "cli/request.h"
#include "cli/tables.h"
#include "power/plan.h"
#include "render/console.h"
#include "render/progress.h"

namespace quorvan::cli {

class TableWriter : public TableObserver {
 public:
  // Before each table, with its value and design; then its rows; then its outcome.
  virtual void table_begins(const EffectTable& table) = 0;
  virtual void table_ends(const TableOutcome& outcome) = 0;
  // After the last table.
  virtual void tables_done() {}

  // Writes the rows held so far, then shows the size on the progress line.
  void computing(std::int32_t size) override;

 protected:
  // Clears the progress line, before anything is written.
  void clear_progress();

  // Rows that come together (computed ahead) are held as console records and
  // written together (see ROWS_WRITTEN_TOGETHER).
  void hold(std::string record) {
    held_.push_back(std::move(record));
    if (held_.size() >= ROWS_WRITTEN_TOGETHER) write_held();
  }
  void write_held();

 private:
  ProgressLine progress_;
  Records held_;
};

std::unique_ptr<TableWriter> make_table_writer(const Request& request);

// The csv header of the tables: the effect option, the size(s) and the power.
std::string csv_header(const Request& request);

// The text of an effect value in the csv and text outputs (effect_value_text
// of render/table_output.h).
std::string effect_value_text(const Request& request, const std::optional<double>& value);

}  // namespace quorvan::cli

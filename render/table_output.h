// The text and csv outputs of a request's tables, as console records (a
// line L is the record " " + L, see render/console.h), shared by the command
// line, which writes each piece as the table is computed, and the page,
// which gathers them once the tables are done:
// - text: the lines the console shows for each table (table_records.h): a
//   line naming the value when several values give a table each, the F
//   tests' heading, the column heading, the rows with the test's extra
//   columns, the ending's records and the closing lines (answer_details.h);
// - csv: a header line before the first table, then one line per row: the
//   effect value, the size(s), the power in its shortest round-trip form
//   (empty where there is none) and the extra columns; an ending without its
//   table, a size from which the power stays reached, and a reached target's
//   quantities are comment lines starting with '#'.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "power/catalogue.h"
#include "render/console.h"

namespace quorvan {

// The tables a request asks for, as their outputs name them: the test, its
// design, the way the effect is given and the values given in that way (one
// table each, or one table of the values that make one effect).
struct TablesAsked {
  Test test;
  const ParameterValues& design;
  EffectWay way;
  std::span<const double> values;
  const Plan* plan = nullptr;  // the question's plan, where its rows may be marked short
};

// The text of a table's effect value: its shortest form, or for the ways
// whose values make one effect (no `value`) the values separated by ';'.
std::string effect_value_text(const TablesAsked& asked, const std::optional<double>& value);

// The records of one output, table by table: `begins` before a table (its
// value, empty for the values that make one effect, and its design),
// `starts` once its first row is coming, `row` for each row, `ends` with its
// outcome.
class TableOutput {
 public:
  virtual ~TableOutput() = default;
  virtual Records begins(const std::optional<double>& value, const Design& design) = 0;
  virtual Records starts() = 0;
  virtual std::string row(const PowerRow& row) = 0;
  virtual Records ends(const TableOutcome& outcome) = 0;
};

// The text and csv outputs of `asked`, which must outlive them.
std::unique_ptr<TableOutput> text_output(const TablesAsked& asked);
std::unique_ptr<TableOutput> csv_output(const TablesAsked& asked);

}  // namespace quorvan

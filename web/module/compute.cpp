#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "plot/power_curves.h"
#include "plot/power_plot.h"
#include "power/engine.h"
#include "render/table_records.h"
#include "web/module/web_module.h"

// A request of the page, every number already read and checked one by one
// against its kind (catalogue_json.cpp) as the user typed it:
//   test      the test's name;
//   level     α;
//   design    {parameter name: value} for the test's design parameters;
//   question  "sizes" (a row per size), "power" (the search for a power
//             target) or "effect" (the smallest detectable effect);
//   sizes     [start, largest, increment] with "sizes";
//   power     the target with "power" and "effect";
//   size      N with "effect";
//   way, values, sd: the effect, for "sizes" and "power": one table per value
//             (the values of "effects" and "cell_means" make one table), sd
//             with the ways that take it, reduced (the reduced model's R²) with r2_full;
//   plot      whether to draw the power curves (tables of two sizes or more).
// The outputs are the command line's: its text lines (the console's table
// records) and its csv lines, with every power in full precision.

namespace quorvan::web {
namespace {

ProgressReport progress_report = nullptr;

// The shortest text that reads back as exactly `value`, as the csv writes it.
std::string shortest(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return {buffer.data(), result.ptr};
}

// Five significant digits, as the smallest detectable effect's text shows them.
std::string five_digits(double value) {
  std::array<char, 32> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 5);
  return {buffer.data(), result.ptr};
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// Console records as lines: a record's first character only starts its line.
std::string records_text(const Records& records) {
  std::string text;
  for (const std::string& record : records) text += (record.empty() ? "" : record.substr(1)) + "\n";
  return text;
}

void set_field(DesignParameters& design, DesignField field, const Json& value) {
  switch (field) {
    case DesignField::groups:
      design.groups = value.get<std::int32_t>();
      return;
    case DesignField::levels_b:
      design.levels_b = value.get<std::int32_t>();
      return;
    case DesignField::interactions:
      design.interactions = value.get<bool>();
      return;
    case DesignField::df1:
      design.df1 = value.get<double>();
      return;
    case DesignField::c1:
      design.c1 = value.get<double>();
      return;
    case DesignField::c0:
      design.c0 = value.get<double>();
      return;
    case DesignField::p1:
      design.p1 = value.get<double>();
      return;
    case DesignField::ratio:
      design.ratio = value.get<double>();
      return;
    case DesignField::alternative:
      design.alternative = alternative_named(value.get<std::string>());
      return;
    case DesignField::effect:
      design.effect = two_way_effect_named(value.get<std::string>());
      return;
    case DesignField::predictors:
      design.predictors = value.get<std::int32_t>();
      return;
    case DesignField::tested:
      design.tested = value.get<std::int32_t>();
      return;
    case DesignField::df:
      design.df = value.get<double>();
      return;
    case DesignField::correction:  // the flag no_correction
      design.correction = !value.get<bool>();
      return;
  }
}

struct Request {
  const TestDescriptor* test = nullptr;
  DesignParameters design;
  std::string question;
  Plan plan = PowerTarget{0.8};
  std::int32_t size = 0;
  double power = 0;
  EffectWay way = EffectWay::delta;
  std::vector<double> values;
  double sd = 0;
  double reduced = 0;
  bool plot = false;

  bool two_groups() const { return test->size_counts == SizeCounts::first_group; }
  const char* way_name() const { return effect_way(way).name; }
  // The values make one effect (effects, cell_means), or one table each.
  bool one_effect() const { return way == EffectWay::effects || way == EffectWay::cell_means; }
};

Request request_of(const Json& json) {
  Request r;
  r.test = descriptor_named(json.at("test").get<std::string>());
  if (r.test == nullptr) throw std::invalid_argument("no test " + json.at("test").dump());
  r.design.level = json.at("level").get<double>();
  const Json& design = json.at("design");
  for (const DesignParameter& parameter : r.test->parameters) {
    if (design.contains(parameter.name)) set_field(r.design, parameter.field, design.at(parameter.name));
  }
  r.question = json.at("question").get<std::string>();
  if (r.question == "effect") {
    r.size = json.at("size").get<std::int32_t>();
    r.power = json.at("power").get<double>();
    return r;
  }
  if (r.question == "sizes") {
    const std::array<std::int32_t, 3> sizes = json.at("sizes").get<std::array<std::int32_t, 3>>();
    r.plan = SizeRange{sizes[0], sizes[1], sizes[2]};
  } else if (r.question == "power") {
    r.plan = PowerTarget{json.at("power").get<double>()};
  } else {
    throw std::invalid_argument("no question " + r.question);
  }
  r.way = way_of_field(*r.test, json.at("way").get<std::string>());
  r.values = json.at("values").get<std::vector<double>>();
  if (effect_way(r.way).takes_sd) r.sd = json.at("sd").get<double>();
  if (r.way == EffectWay::r2_full) r.reduced = json.at("reduced").get<double>();
  r.plot = json.value("plot", false);
  return r;
}

// The name of the field that holds the levels whose effects --effects gives
// (groups, levels_a, levels_b, treatments).
std::string tested_levels_field(const Request& r) {
  const DesignField field =
      r.test->test == Test::twoway && r.design.effect == TwoWayEffect::b ? DesignField::levels_b : DesignField::groups;
  for (const DesignParameter& parameter : r.test->parameters) {
    if (parameter.field == field) return parameter.name;
  }
  return "groups";
}

// The refusals of the design's parameters together: Q above P, a design no
// way suits (the twoway interaction without interactions in the model).
void design_refusals(const Request& r, Json& errors) {
  if (r.design.tested > r.design.predictors && r.design.predictors > 0) {
    errors["tested"] = "expects at most predictors " + std::to_string(r.design.predictors);
  }
  if (const char* refused = effect_way_refused(r.test->test, r.design, r.test->single_measure)) {
    errors["effect"] = refused;
  }
}

// The refusals of the regression's reduced model: r2_reduced below each
// r2_full and with tested; r2 (the R² of all the predictors) without tested.
void reduced_model_refusals(const Request& r, Json& errors) {
  if (r.way == EffectWay::r2 && r.design.tested > 0) {
    errors["r2"] = "not with tested; the R2 of Q predictors added is f2, or r2_full with r2_reduced";
  }
  if (r.way != EffectWay::r2_full) return;
  if (r.design.tested == 0) errors["tested"] = "missing; r2_full needs it";
  for (const double full : r.values) {
    if (r.reduced >= full) errors["r2_reduced"] = "expects less than r2_full " + shortest(full);
  }
}

void effects_refusals(const Request& r, Json& errors) {
  const std::int32_t count = tested_levels(r.design);
  if (count > MAX_EFFECTS) {
    errors["effects"] = "at most " + std::to_string(MAX_EFFECTS) + " effects; with " + std::to_string(count) +
                        " give the effect another way";
  } else if (r.values.size() != static_cast<std::size_t>(count)) {
    errors["effects"] = "expects " + std::to_string(count) + " numbers separated by commas, one per level of " +
                        tested_levels_field(r);
  } else if (effects_sum_of_squares(r.values) <= 0) {
    errors["effects"] = "the effects are all equal";
  }
}

void cell_means_refusals(const Request& r, Json& errors) {
  const auto cells = static_cast<std::int64_t>(r.design.groups) * r.design.levels_b;
  if (static_cast<std::int64_t>(r.values.size()) != cells) {
    errors["cell_means"] = "expects " + std::to_string(cells) +
                           " numbers separated by commas (levels_a times levels_b), row by row";
  } else if (!(effect_parameter(r.design, Effect{r.way, 0, r.values, r.sd}) > 0)) {
    errors["cell_means"] = "the means have no interaction (each row is another shifted by a constant)";
  }
}

// The combinations of values the command line refuses, by the field the
// message goes beside.
Json refusals(const Request& r) {
  Json errors = Json::object();
  design_refusals(r, errors);
  if (!errors.empty()) return errors;
  const std::string least = std::to_string(r.test->least_size);
  if (const auto* range = std::get_if<SizeRange>(&r.plan); range && r.question == "sizes") {
    if (range->start > range->largest) errors["sizes"] = "the first size is above the largest";
    if (range->start < r.test->least_size) errors["sizes"] = "the test needs sizes of at least " + least;
  }
  if (r.question == "effect") {
    if (r.size < r.test->least_size) errors["size"] = "the test needs sizes of at least " + least;
    return errors;
  }
  if (const char* refused = effect_way_refused(r.test->test, r.design, r.way)) {
    errors[way_field(r.way)] = refused;
    return errors;
  }
  reduced_model_refusals(r, errors);
  if (r.way == EffectWay::effects) effects_refusals(r, errors);
  if (r.way == EffectWay::cell_means) cell_means_refusals(r, errors);
  if (r.way == EffectWay::p2) {
    for (const double p2 : r.values) {
      if (p2 == r.design.p1) errors["p2"] = "expects a proportion other than p1";
    }
  }
  return errors;
}

// Collects a table's rows and reports each size it starts on.
class RowCollector : public TableObserver {
 public:
  explicit RowCollector(std::size_t rows_before) : rows_before_(rows_before) {}
  void table_starts() override { started = true; }
  void row(const PowerRow& row) override { rows.push_back(row); }
  void computing(std::int32_t size) override {
    if (progress_report != nullptr) progress_report(size, static_cast<int>(rows_before_ + rows.size()));
  }

  bool started = false;
  std::vector<PowerRow> rows;

 private:
  std::size_t rows_before_;
};

struct Table {
  std::string value;                 // the effect value's text ("0.1", or the effects "1;-1;0")
  std::optional<double> value_number;
  Design design;
  TableOutcome outcome{};
  bool started = false;
  std::vector<PowerRow> rows;
};

std::vector<Table> tables_of(const Request& r) {
  std::vector<Table> tables;
  if (r.one_effect()) {
    std::string text;
    for (const double effect : r.values) text += (text.empty() ? "" : ";") + shortest(effect);
    const Design design = make_design(r.test->test, r.design, Effect{r.way, 0, r.values, r.sd, r.reduced});
    tables.push_back({text, std::nullopt, design, {}, false, {}});
    return tables;
  }
  for (const double value : r.values) {
    const Design design = make_design(r.test->test, r.design, Effect{r.way, value, {}, r.sd, r.reduced});
    tables.push_back({shortest(value), value, design, {}, false, {}});
  }
  return tables;
}


std::string row_text(const Request& r, const PowerRow& row) {
  return (r.two_groups() ? group_row(row) : power_row(row)).substr(1);
}

// The command line's text output of the tables.
std::string tables_text(const Request& r, const std::vector<Table>& tables) {
  std::string text;
  int labelled = 0;
  for (const Table& table : tables) {
    if (r.values.size() > 1 && table.value_number) {
      if (labelled++ > 0) text += "\n";
      text += "For --" + std::string(r.way_name()) + " " + table.value + ":\n";
    }
    if (const auto* f_test = std::get_if<FTestDesign>(&table.design)) {
      text += records_text(f_test_heading(r.design.level, f_test->noncentrality_per_unit));
    }
    if (table.started) text += records_text(r.two_groups() ? group_heading() : column_heading());
    for (const PowerRow& row : table.rows) text += row_text(r, row) + "\n";
    text += records_text(ending_records(table.outcome.end));
  }
  return text;
}

// The command line's csv output of the tables: NaN powers are empty fields,
// an ending without its table a comment line.
std::string tables_csv(const Request& r, const std::vector<Table>& tables) {
  std::string csv = std::string(r.way_name()) + (r.two_groups() ? ",n1,n2,power\n" : ",n,power\n");
  for (const Table& table : tables) {
    for (const PowerRow& row : table.rows) {
      const std::string second =
          r.two_groups() ? "," + (row.second_size ? std::to_string(*row.second_size) : std::string()) : "";
      const std::string power = std::isnan(row.power) ? std::string() : shortest(row.power);
      csv += table.value + "," + std::to_string(row.size) + second + "," + power + "\n";
    }
    for (const std::string& record : ending_records(table.outcome.end)) {
      csv += "# " + std::string(r.way_name()) + " " + table.value + ":" + record + "\n";
    }
  }
  return csv;
}

Json table_json(const Request& r, const Table& table) {
  Json rows = Json::array();
  for (const PowerRow& row : table.rows) {
    Json entry = {{"n", row.size}};
    if (r.two_groups()) entry["n2"] = row.second_size ? Json(*row.second_size) : Json(nullptr);
    entry["power"] = std::isnan(row.power) ? Json(nullptr) : Json(shortest(row.power));
    entry["text"] = row_text(r, row);
    rows.push_back(entry);
  }
  Json json = {{"value", table.value}, {"rows", rows}, {"ending", table_end_name(table.outcome.end)}};
  if (table.outcome.end == TableEnd::reached) json["reached_size"] = table.outcome.reached_size;
  return json;
}

// The plot: the command line's power curves against the sample size.
std::string size_plot_svg(const Request& r, const std::vector<Table>& tables) {
  std::vector<TableCurve> curves;
  curves.reserve(tables.size());
  for (const Table& table : tables) curves.push_back({table.value, table.design, table.outcome});
  const CurvesOf of{r.test->test, r.design, r.way, r.sd, r.reduced};
  return render_svg(size_curves(of, r.plan, curves));
}

Json tables_answer(const Request& r) {
  std::vector<Table> tables = tables_of(r);
  std::size_t rows_before = 0;
  for (Table& table : tables) {
    RowCollector collector(rows_before);
    table.outcome = run_table(table.design, r.plan, collector);
    table.started = collector.started;
    table.rows = std::move(collector.rows);
    rows_before += table.rows.size();
  }
  Json json_tables = Json::array();
  for (const Table& table : tables) json_tables.push_back(table_json(r, table));
  Json answer = {{"kind", "tables"}, {"tables", json_tables}, {"text", tables_text(r, tables)},
                 {"csv", tables_csv(r, tables)}};
  const auto* range = std::get_if<SizeRange>(&r.plan);
  if (r.plot && !(range && range->start == range->largest)) answer["svg"] = size_plot_svg(r, tables);
  return answer;
}

Json effect_answer(const Request& r) {
  const std::vector<DetectedMeasure> measures = r.test->detectable_effect(r.design, r.size, r.power);
  std::string text = "Smallest detectable effect: test " + std::string(r.test->name) + ", N = " +
                     std::to_string(r.size) + ", power " + shortest(r.power) + ", level " +
                     shortest(r.design.level) + "\n";
  std::string header = "n,power";
  std::string line = std::to_string(r.size) + "," + shortest(r.power);
  Json json_measures = Json::array();
  bool none = false;
  for (const DetectedMeasure& m : measures) {
    const std::string value = m.value ? five_digits(*m.value) : "none";
    text += "  " + padded(m.name, 9) + padded(value, 13) + m.meaning + "\n";
    header += std::string(",") + m.name;
    line += "," + (m.value ? shortest(*m.value) : std::string());
    json_measures.push_back({{"name", m.name}, {"meaning", m.meaning}, {"text", value},
                             {"value", m.value ? Json(shortest(*m.value)) : Json(nullptr)}});
    none = none || !m.value;
  }
  if (none) text += "  none: no effect reaches that power at this size\n";
  return {{"kind", "effect"}, {"measures", json_measures}, {"text", text}, {"csv", header + "\n" + line + "\n"}};
}

}  // namespace

void set_progress_report(ProgressReport report) { progress_report = report; }

Json answer_json(const Json& request) {
  const Request r = request_of(request);
  Json errors = refusals(r);
  if (!errors.empty()) return {{"errors", errors}};
  return r.question == "effect" ? effect_answer(r) : tables_answer(r);
}

}  // namespace quorvan::web

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "plot/boundary_plot.h"
#include "plot/power_curves.h"
#include "plot/power_plot.h"
#include "power/engine.h"
#include "power/shortest_text.h"
#include "render/answer_details.h"
#include "render/table_output.h"
#include "render/table_records.h"
#include "web/module/web_module.h"

// A request of the page, every number already read and checked one by one
// against its kind (catalogue_json.cpp) as the user typed it:
//   test      the test's name;
//   level     α;
//   design    {parameter name: value} for the test's design parameters (a
//             list or a matrix as an array of numbers, row by row); a
//             parameter that follows the power target (a sequential
//             design's power) takes the question's power when left out;
//   question  "sizes" (a row per size), "power" (the search for a power
//             target), "effect" (the smallest detectable effect) or
//             "parameter" (the smallest value of the design parameter the
//             test's parameter_search finds, which the design leaves out);
//   sizes     [start, largest, increment] with "sizes";
//   power     the target with "power", "effect" and "parameter";
//   size      N with "effect" and "parameter";
//   way, values and the way's companions by name (sd, r2_reduced): the
//             effect, for "sizes", "power" and "parameter": one table (or
//             one search) per value (the values of a way of kind list or
//             matrix make one);
//   plot      whether to draw the power curves (tables of two sizes or more);
//   boundaries  whether to draw the design's boundaries against the
//             information fraction (a test that has them).
// The outputs are the command line's: its text and csv lines
// (render/table_output.h), with every power in full precision.

namespace quorvan::web {
namespace {

ProgressReport progress_report = nullptr;

// Five significant digits, as the smallest detectable effect's text shows them.
// Console records as lines: a record's first character only starts its line.
std::string records_text(const Records& records) {
  std::string text;
  for (const std::string& record : records) text += (record.empty() ? "" : record.substr(1)) + "\n";
  return text;
}

// A design parameter as the page sends it: a number, a flag, a choice's
// word, or a list's (a matrix's) numbers.
ParameterValue parameter_value(const ParameterSpec& spec, const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) return value.get<std::vector<double>>();
  if (spec.kind == ParameterKind::flag || spec.kind == ParameterKind::choice) {
    throw std::invalid_argument("no value of " + std::string(spec.name) + ": " + value.dump());
  }
  return value.get<double>();
}

struct Request {
  const TestDescriptor* test = nullptr;
  ParameterValues design;
  std::string question;
  Plan plan = PowerTarget{0.8};
  std::int32_t size = 0;
  double power = 0;
  EffectWay way = EffectWay::delta;
  std::vector<double> values;
  double sd = 0;
  double reduced = 0;
  bool plot = false;
  bool boundaries = false;
  // Those of the question's power target in the design (follow_power_target).
  std::vector<Refusal> target_refusals;

  bool two_groups() const { return size_counts(test->test, design) == SizeCounts::first_group; }
  const char* way_name() const { return effect_way(way).name; }
  // The values make one effect (effects, cell_means), or one table each.
  bool one_effect() const { return effect_way(way).kind != ParameterKind::number; }
};

Request request_of(const Json& json) {
  Request r;
  r.test = descriptor_named(json.at("test").get<std::string>());
  if (r.test == nullptr) throw std::invalid_argument("no test " + json.at("test").dump());
  r.design = defaults_of(*r.test);
  r.design.set("level", json.at("level").get<double>());
  const Json& design = json.at("design");
  for (const ParameterSpec& spec : r.test->parameters) {
    const std::string name(spec.name);
    if (design.contains(name)) r.design.set(name, parameter_value(spec, design.at(name)));
  }
  r.question = json.at("question").get<std::string>();
  r.boundaries = json.value("boundaries", false) && r.test->boundaries != nullptr;
  // The power target, as the command line's --power, of a search or of the smallest effect.
  if (r.question != "sizes") {
    const auto given = [&](std::string_view name) { return design.contains(std::string(name)); };
    r.target_refusals = follow_power_target(r.test->test, r.design, given, json.at("power").get<double>());
  }
  if (r.question == "effect" || r.question == "parameter") {
    r.size = json.at("size").get<std::int32_t>();
    r.power = json.at("power").get<double>();
  }
  if (r.question == "effect") return r;
  if (r.question == "parameter") {
    if (!r.test->parameter_search) {
      throw std::invalid_argument("the test " + std::string(r.test->name) + " searches no parameter");
    }
    // The search finds it: the design holds its least value until then, as on the command line.
    const std::string_view searched = r.test->parameter_search->parameter;
    r.design.set(searched, parameter_named(*r.test, searched)->domain.low);
  } else if (r.question == "sizes") {
    const std::array<std::int32_t, 3> sizes = json.at("sizes").get<std::array<std::int32_t, 3>>();
    r.plan = SizeRange{sizes[0], sizes[1], sizes[2]};
  } else if (r.question == "power") {
    r.plan = PowerTarget{json.at("power").get<double>()};
  } else {
    throw std::invalid_argument("no question " + r.question);
  }
  r.way = way_of_field(*r.test, json.at("way").get<std::string>());
  r.values = json.at("values").get<std::vector<double>>();
  if (effect_way(r.way).takes_sd) r.sd = json.at(std::string(sd_spec().name)).get<double>();
  if (const ParameterSpec* companion = effect_way(r.way).companion) {
    r.reduced = json.at(std::string(companion->name)).get<double>();
  }
  r.plot = json.value("plot", false);
  return r;
}

// The engine's refusals as the page shows them: beside the field, the other
// fields named as the page names them.
void add_refusals(const std::vector<Refusal>& refusals, Json& errors) {
  for (const Refusal& refusal : refusals) {
    if (errors.contains(refusal.field)) continue;
    errors[refusal.field] = spelt_message(refusal.message, [](std::string_view name) { return std::string(name); });
  }
}

// The combinations of values the command line refuses, by the field the
// message goes beside.
Json refusals(const Request& r) {
  Json errors = Json::object();
  add_refusals(r.target_refusals, errors);
  if (!errors.empty()) return errors;
  add_refusals(design_refusals(r.test->test, r.design), errors);
  if (!errors.empty()) return errors;
  const std::string too_small = "the test " + std::string(r.test->name) + " needs sizes of at least " +
                                std::to_string(r.test->least_size);
  if (const auto* range = std::get_if<SizeRange>(&r.plan); range && r.question == "sizes") {
    if (range->start > range->largest) errors["sizes"] = "the first size is above the largest";
    if (range->start < r.test->least_size) errors["sizes"] = too_small;
  }
  if (r.question == "effect" || r.question == "parameter") {
    if (r.size < r.test->least_size) errors["size"] = too_small;
  }
  if (r.question == "effect") {
    if (errors.empty()) add_refusals(question_refusals(r.test->test, r.design, {Asks::effect, r.size, r.power}), errors);
    return errors;
  }
  if (const auto* range = std::get_if<SizeRange>(&r.plan); range && errors.empty()) {
    add_refusals(question_refusals(r.test->test, r.design, {Asks::sizes, last_walked_size(*range)}), errors);
  }
  if (r.one_effect()) {
    add_refusals(effect_refusals(r.test->test, r.design, Effect{r.way, 0, r.values, r.sd, r.reduced}), errors);
    return errors;
  }
  for (const double value : r.values) {
    const Effect effect{r.way, value, {}, r.sd, r.reduced};
    add_refusals(effect_refusals(r.test->test, r.design, effect), errors);
    // A search for the size with an effect a one-sided alternative excludes.
    if (errors.empty() && r.question == "power") {
      add_refusals(size_search_refusals(r.test->test, r.design, effect), errors);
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

// The command line's text or csv output of the tables (render/table_output.h).
std::string tables_output(const Request& r, const std::vector<Table>& tables, bool csv) {
  const TablesAsked asked{r.test->test, r.design, r.way, r.values, &r.plan};
  const std::unique_ptr<TableOutput> output = csv ? csv_output(asked) : text_output(asked);
  std::string text;
  for (const Table& table : tables) {
    text += records_text(output->begins(table.value_number, table.design));
    if (table.started) text += records_text(output->starts());
    for (const PowerRow& row : table.rows) text += records_text({output->row(row)});
    text += records_text(output->ends(table.outcome));
  }
  return text;
}

Json table_json(const Request& r, const Table& table) {
  Json rows = Json::array();
  for (const PowerRow& row : table.rows) {
    Json entry = {{"n", row.size}};
    if (r.two_groups()) entry["n2"] = row.second_size ? Json(*row.second_size) : Json(nullptr);
    entry["power"] = std::isnan(row.power) ? Json(nullptr) : Json(shortest(row.power));
    entry["text"] = row_text(r, row);
    if (marks_short_rows(table.design, r.plan)) entry["short_again"] = row.short_after_reached;
    rows.push_back(entry);
  }
  Json json = {{"value", table.value}, {"rows", rows}, {"ending", table_end_name(table.outcome.end)}};
  if (table.outcome.end == TableEnd::reached) json["reached_size"] = table.outcome.reached_size;
  if (table.outcome.checked_size != 0) {
    json["sustained_size"] = table.outcome.sustained_size == 0 ? Json(nullptr) : Json(table.outcome.sustained_size);
    json["checked_size"] = table.outcome.checked_size;
    json["sawtooth"] = sawtooth_text(table.outcome).value_or("");
  }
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
  // What N counts in this design (a sequential survival endpoint counts events).
  const SizeCounts counts = size_counts(r.test->test, r.design);
  Json answer = {{"kind", "tables"},
                 {"tables", json_tables},
                 {"text", tables_output(r, tables, false)},
                 {"csv", tables_output(r, tables, true)},
                 {"size_counts", size_counts_name(counts)},
                 {"size_words", size_words(counts).after_size}};
  const auto* range = std::get_if<SizeRange>(&r.plan);
  if (r.plot && !(range && range->start == range->largest)) answer["svg"] = size_plot_svg(r, tables);
  return answer;
}

Json effect_answer(const Request& r) {
  const std::vector<DetectedMeasure> measures = r.test->detectable_effect(r.design, r.size, r.power);
  std::string text = detectable_effect_heading(r.test->test, r.design, r.size, r.power) + "\n";
  std::string header = "n,power";
  std::string line = std::to_string(r.size) + "," + shortest(r.power);
  Json json_measures = Json::array();
  for (const std::string& measure_line : detectable_effect_lines(measures)) text += measure_line + "\n";
  for (const DetectedMeasure& m : measures) {
    const std::string value = m.value ? five_digits(*m.value) : "none";
    header += std::string(",") + m.name;
    line += "," + (m.value ? shortest(*m.value) : std::string());
    json_measures.push_back({{"name", m.name}, {"meaning", m.meaning}, {"text", value},
                             {"value", m.value ? Json(shortest(*m.value)) : Json(nullptr)}});
  }
  return {{"kind", "effect"}, {"measures", json_measures}, {"text", text}, {"csv", header + "\n" + line + "\n"}};
}

// The smallest value of the searched parameter for each effect value, as the
// command line's --solve answers it (render/answer_details.h).
Json parameter_answer(const Request& r) {
  const ParameterSearch& search = *r.test->parameter_search;
  const TablesAsked asked{r.test->test, r.design, r.way, r.values};
  std::string text = parameter_solution_heading(r.test->test, r.design, r.size, r.power) + "\n";
  std::string csv = parameter_solution_csv_header(r.test->test, r.way_name()) + "\n";
  Json solutions = Json::array();
  const auto solve = [&](const Effect& effect, const std::optional<double>& value) {
    const ParameterFound found = search.smallest(r.design, effect, r.size, r.power);
    const std::string value_text = effect_value_text(asked, value);
    text += parameter_solution_line(r.test->test, r.way_name(), value_text, found) + "\n";
    csv += parameter_solution_csv_line(value_text, r.size, found) + "\n";
    solutions.push_back({{"value", value_text},
                         {"found", found.value ? Json(shortest(*found.value)) : Json(nullptr)},
                         {"power", found.value ? Json(shortest(found.power)) : Json(nullptr)},
                         {"power_text", found.value ? Json(shown_power(found.power)) : Json(nullptr)},
                         {"why", found.why}});
  };
  if (r.one_effect()) {
    solve(Effect{r.way, 0, r.values, r.sd, r.reduced}, std::nullopt);
  } else {
    for (const double value : r.values) solve(Effect{r.way, value, {}, r.sd, r.reduced}, value);
  }
  return {{"kind", "parameter"}, {"parameter", search.parameter}, {"solutions", solutions}, {"text", text},
          {"csv", csv}};
}

}  // namespace

void set_progress_report(ProgressReport report) { progress_report = report; }

Json answer_json(const Json& request) {
  const Request r = request_of(request);
  Json errors = refusals(r);
  if (!errors.empty()) return {{"errors", errors}};
  Json answer = r.question == "effect"      ? effect_answer(r)
                : r.question == "parameter" ? parameter_answer(r)
                                            : tables_answer(r);
  // The command line's --plot-against information of the same design.
  if (r.boundaries) answer["boundaries_svg"] = render_svg(boundary_plot(r.test->test, r.design));
  return answer;
}

}  // namespace quorvan::web

// quorvan._quorvan: the engine's catalogue, powers, tables, searches and
// power curves for Python. The package (quorvan/__init__.py) checks every
// argument as the command line does and calls these with checked values
// only; they trust their domains.
//
// Long work runs with the GIL released, on the engine's executor (the cores
// the process may use, as the command line). It looks for signals about
// every 20 ms, with the GIL taken back: a Python signal handler that raises
// (KeyboardInterrupt for Ctrl-C) stops the work, and its exception reaches
// the caller.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plot/atomic_file.h"
#include "plot/boundary_plot.h"
#include "plot/power_curves.h"
#include "plot/power_plot.h"
#include "power/engine.h"
#include "power/shortest_text.h"
#include "render/answer_details.h"

namespace py = pybind11;
using namespace quorvan;

namespace {

// ---- The catalogue, as data ----

py::object value_object(const ParameterValue& value) {
  if (const auto* number = std::get_if<double>(&value)) return py::float_(*number);
  if (const auto* flag = std::get_if<bool>(&value)) return py::bool_(*flag);
  if (const auto* word = std::get_if<std::string>(&value)) return py::str(*word);
  return py::cast(std::get<std::vector<double>>(value));
}

std::string named(std::string_view name) { return std::string(name); }

// A parameter (or an effect way, or a companion) as the package checks and
// describes it: kind, domain as numbers and in words, default, meaning.
py::dict parameter_dict(const TestDescriptor& test, const ParameterSpec& spec) {
  py::dict entry;
  entry["name"] = std::string(spec.name);
  entry["kind"] = std::string(parameter_kind_name(spec.kind));
  entry["low"] = spec.domain.low;
  entry["low_open"] = spec.domain.low_open;
  entry["high"] = spec.domain.high;
  entry["high_open"] = spec.domain.high_open;
  entry["nonzero"] = spec.domain.nonzero;
  entry["whole"] = spec.domain.whole || spec.kind == ParameterKind::whole;
  entry["accepts"] = accepted_words(spec);
  py::list choices;
  for (const ChoiceWord& choice : spec.choices) choices.append(py::make_tuple(choice.word, choice.meaning));
  entry["choices"] = choices;
  entry["open_words"] = spec.open_words;
  entry["default"] = spec.default_value ? value_object(*spec.default_value) : py::none();
  entry["optional"] = spec.optional || spec.default_value.has_value();
  entry["default_words"] = spelt_message(std::string(spec.default_words), named);
  entry["meaning"] = spelt_message(std::string(meaning_in(test, spec.name, spec.meaning)), named);
  entry["label"] = std::string(spec.label);
  entry["follows_power"] = spec.follows_power;
  return entry;
}

py::list catalogue_list() {
  py::list tests;
  for (const TestDescriptor& d : catalogue()) {
    py::list parameters;
    parameters.append(parameter_dict(d, level_spec()));
    for (const ParameterSpec& p : d.parameters) parameters.append(parameter_dict(d, p));
    py::list ways;
    for (const EffectWay way : d.ways) {
      const EffectWayInfo& info = effect_way(way);
      py::dict entry = parameter_dict(d, way_spec(d, way));
      entry["takes_sd"] = info.takes_sd;
      entry["companion"] = info.companion != nullptr ? py::object(py::str(std::string(info.companion->name)))
                                                     : py::none();
      ways.append(entry);
    }
    py::dict companions;
    for (const ParameterSpec* spec : companion_specs()) companions[py::str(named(spec->name))] = parameter_dict(d, *spec);
    py::list effect_companion_names;
    for (const ParameterSpec* spec : effect_companions(d)) effect_companion_names.append(named(spec->name));
    // The words of a plot against the effect ("effect", or a way's name),
    // each with its measure's way.
    py::dict swept;
    std::vector<std::string> words = {"effect"};
    for (const EffectWay way : d.ways) words.emplace_back(effect_way(way).name);
    for (const std::string& word : words) {
      if (const std::optional<EffectWay> measure = swept_measure_named(d, word)) {
        swept[py::str(word)] = effect_way(*measure).name;
      }
    }
    py::dict entry;
    entry["name"] = d.name;
    entry["title"] = d.title;
    entry["method"] = d.method;
    entry["parameters"] = parameters;
    entry["ways"] = ways;
    entry["companions"] = companions;
    entry["effect_companions"] = effect_companion_names;
    entry["swept"] = swept;
    entry["single_measure"] = effect_way(d.single_measure).name;
    entry["boundaries"] = d.boundaries != nullptr;
    entry["least_size"] = d.least_size;
    entry["size_counts"] = size_counts_name(d.size_counts);
    entry["size_counted"] = size_words(d.size_counts).after_size;
    entry["parameter_search"] = d.parameter_search ? py::object(py::str(d.parameter_search->parameter)) : py::none();
    tests.append(entry);
  }
  return tests;
}

// A refusal as (field, message with the fields named as keywords, how it
// shows: "field", "field_and_value" or "design", the value refused or "").
py::list refusals_list(const std::vector<Refusal>& refusals) {
  py::list list;
  for (const Refusal& r : refusals) {
    const char* shows = r.shows == RefusalShows::design            ? "design"
                        : r.shows == RefusalShows::field_and_value ? "field_and_value"
                        : r.shows == RefusalShows::message         ? "message"
                                                                   : "field";
    list.append(py::make_tuple(r.field, spelt_message(r.message, named), shows, r.value));
  }
  return list;
}

// ---- A checked design, as the package hands it over ----

const TestDescriptor& test_named(const std::string& name) {
  const TestDescriptor* d = descriptor_named(name);
  if (d == nullptr) throw py::value_error("unknown test " + name);
  return *d;
}

// One of the test's ways, by its name ("r2-full" or "r2_full").
EffectWay way_named(const TestDescriptor& test, const std::string& name) {
  const EffectWayInfo* info = effect_way_named(test, name);
  if (info == nullptr) throw py::value_error("unknown effect way " + name + " of the test " + test.name);
  return info->way;
}

// The test, its design parameters (by the descriptor's names), the way the
// effect is given with its sd, the values of a way of kind list or matrix
// (which make one effect), and the reduced model's R² of r2_full.
struct Spec {
  const TestDescriptor* test;
  ParameterValues parameters;
  EffectWay way;
  double sd;
  std::vector<double> effects;
  double reduced;

  Design design(double value) const {
    return make_design(test->test, parameters, Effect{way, value, effects, sd, reduced});
  }
  CurvesOf curves_of() const { return CurvesOf{test->test, parameters, way, sd, reduced}; }
  // The test's effect parameter of `value` given this request's way.
  double parameter(double value) const {
    return effect_parameter(test->test, parameters, Effect{way, value, effects, sd, reduced});
  }
  // Why the way named `name` cannot give the effect of this design, or None.
  py::object refused(const std::string& name) const {
    const char* why = effect_way_refused(test->test, parameters, way_named(*test, name));
    if (why == nullptr) return py::none();
    return py::str(why);
  }
  // The engine's refusals of the design, and of the effect at `value`.
  py::list design_refusals_of() const { return refusals_list(design_refusals(test->test, parameters)); }
  py::list effect_refusals_of(double value) const {
    return refusals_list(effect_refusals(test->test, parameters, Effect{way, value, effects, sd, reduced}));
  }
  // The engine's refusals of a question asked of the design: `asks` is one
  // of "sizes", "power_target", "curves", "effect", "size" and "level".
  py::list question_refusals_of(const std::string& asks, std::int32_t largest_size, double power) const {
    static const std::map<std::string, Asks> named_asks = {
        {"sizes", Asks::sizes}, {"power_target", Asks::power_target}, {"curves", Asks::curves},
        {"effect", Asks::effect}, {"size", Asks::size},           {"level", Asks::level}};
    const Question question{named_asks.at(asks), largest_size, power};
    return refusals_list(question_refusals(test->test, parameters, question));
  }
  // The measure a plot against the effect sweeps for this design ("hazard-ratio").
  std::string plotted_measure_of() const { return effect_way(plotted_measure(test->test, parameters)).name; }
  // The engine's refusals of the span `low` to `high` of such a plot, of this request's way.
  py::list effect_range_refusals_of(double low, double high) const {
    return refusals_list(effect_range_refusals(way, low, high));
  }
  // The power target `power` in the parameters that follow it and that
  // `given` does not name: (their values by name, the refusals).
  py::tuple follow_power(double power, const std::vector<std::string>& given) const {
    const auto was_given = [&](std::string_view name) {
      return std::find(given.begin(), given.end(), name) != given.end();
    };
    ParameterValues values = parameters;
    const std::vector<Refusal> refusals = follow_power_target(test->test, values, was_given, power);
    py::dict followed;
    for (const ParameterSpec& p : test->parameters) {
      if (p.follows_power && !was_given(p.name) && power > 0) followed[py::str(std::string(p.name))] = power;
    }
    return py::make_tuple(followed, refusals_list(refusals));
  }
  // What N counts in this design ("first_group", "events", ...).
  std::string counts() const { return size_counts_name(size_counts(test->test, parameters)); }
  py::list size_search_refusals_of(double value) const {
    return refusals_list(size_search_refusals(test->test, parameters, Effect{way, value, effects, sd, reduced}));
  }
};



// A keyword's value as its parameter's kind stores it (the package checked
// its type and domain first).
ParameterValue parameter_value(const ParameterSpec& spec, const py::handle& value) {
  if (spec.kind == ParameterKind::flag) return value.cast<bool>();
  if (spec.kind == ParameterKind::choice) return value.cast<std::string>();
  if (spec.kind == ParameterKind::list || spec.kind == ParameterKind::matrix) return value.cast<std::vector<double>>();
  return value.cast<double>();
}

Spec spec_of(const std::string& test, double level, const py::dict& parameters, const std::string& way, double sd,
             const std::vector<double>& effects, double reduced) {
  const TestDescriptor& descriptor = test_named(test);
  Spec spec{&descriptor, defaults_of(descriptor), way_named(descriptor, way), sd, effects, reduced};
  spec.parameters.set("level", level);
  for (const ParameterSpec& p : spec.test->parameters) {
    const std::string name(p.name);
    if (parameters.contains(name)) spec.parameters.set(name, parameter_value(p, parameters[name.c_str()]));
  }
  return spec;
}

// ---- Signals, looked for while the GIL is released ----

// Takes the GIL back about every 20 ms to run Python's signal handlers;
// once one raises, stays stopped and leaves its exception set for rethrow().
class SignalWatch {
 public:
  bool stopped() {
    if (stopped_) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_look_) return false;
    next_look_ = now + std::chrono::milliseconds(20);
    const py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) stopped_ = true;
    return stopped_;
  }
  // With the GIL held: throws the handler's exception when one stopped the work.
  void rethrow() const {
    if (stopped_) throw py::error_already_set();
  }

 private:
  bool stopped_ = false;
  std::chrono::steady_clock::time_point next_look_ = std::chrono::steady_clock::now();
};

// The powers at the positions of `singles` ((position, design) pairs),
// shared between the executor's threads in chunks.
void powers_one_by_one(const std::vector<Design>& designs, const std::int64_t* size,
                       const std::vector<std::pair<std::size_t, std::size_t>>& singles, double* out,
                       SignalWatch& watch) {
  const std::size_t count = singles.size();
  constexpr std::size_t CHUNK = 16;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> halt{false};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  Executor& executor = engine_executor();
  const auto shares = static_cast<unsigned>(std::min<std::size_t>(executor.workers(), (count + CHUNK - 1) / CHUNK));
  executor.run_together(std::max(shares, 1U), [&](unsigned share) {
    try {
      while (!halt.load()) {
        if (share == 0 && watch.stopped()) halt = true;
        const std::size_t first = next.fetch_add(CHUNK);
        if (halt.load() || first >= count) return;
        for (std::size_t i = first; i < std::min(first + CHUNK, count); ++i) {
          const auto [position, design] = singles[i];
          const std::optional<double> power = power_at(designs[design], static_cast<std::int32_t>(size[position]));
          out[position] = power ? *power : std::numeric_limits<double>::quiet_NaN();
        }
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failure_mutex);
      if (!failure) failure = std::current_exception();
      halt = true;
    }
  });
  if (failure) std::rethrow_exception(failure);
}

// ---- Powers at many sizes ----

// The power at each size of `runs` (a run: sizes first, first + step, ...,
// last), computed as the tables of those size ranges compute their rows: in
// batches shared between the executor's threads. The rows are the single
// powers (power_at) bit for bit; sizes without a row stay NaN.
class RunPowers : public TableObserver {
 public:
  RunPowers(std::int32_t first, std::int32_t step, std::vector<double>& out) : first_(first), step_(step), out_(out) {}
  void table_starts() override {}
  void row(const PowerRow& row) override { out_[static_cast<std::size_t>((row.size - first_) / step_)] = row.power; }
  bool stop_requested() override { return watch != nullptr && watch->stopped(); }
  SignalWatch* watch = nullptr;

 private:
  std::int32_t first_;
  std::int32_t step_;
  std::vector<double>& out_;
};

// Runs shorter than this are computed size by size.
constexpr std::size_t LEAST_RUN = 8;

// The positions i of `sizes` of one design, sorted by size.
struct DesignSizes {
  std::vector<std::size_t> positions;
};

// The powers at the sizes of one design that lie in arithmetic runs of
// LEAST_RUN or more distinct sizes, by size ranges; the positions left over
// are appended to `singles`.
void powers_by_runs(const Design& design, const std::int64_t* size, std::vector<std::size_t> positions,
                    double* out, std::vector<std::pair<std::size_t, std::size_t>>& singles, std::size_t design_index,
                    SignalWatch& watch) {
  std::sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) { return size[a] < size[b]; });
  std::vector<std::int64_t> distinct;
  std::vector<std::size_t> first_position;  // where each distinct size starts in `positions`
  for (std::size_t k = 0; k < positions.size(); ++k) {
    if (distinct.empty() || size[positions[k]] != distinct.back()) {
      distinct.push_back(size[positions[k]]);
      first_position.push_back(k);
    }
  }
  first_position.push_back(positions.size());
  std::size_t j = 0;
  while (j < distinct.size()) {
    std::size_t end = j + 1;
    if (j + 1 < distinct.size()) {
      const std::int64_t step = distinct[j + 1] - distinct[j];
      while (end < distinct.size() && distinct[end] - distinct[end - 1] == step) ++end;
    }
    if (end - j < LEAST_RUN) end = j + 1;
    const auto first = static_cast<std::int32_t>(distinct[j]);
    const auto step = static_cast<std::int32_t>(end - j > 1 ? distinct[j + 1] - distinct[j] : 1);
    if (end - j == 1) {
      for (std::size_t k = first_position[j]; k < first_position[j + 1]; ++k) singles.emplace_back(positions[k], design_index);
    } else {
      std::vector<double> run(end - j, std::numeric_limits<double>::quiet_NaN());
      RunPowers observer(first, step, run);
      observer.watch = &watch;
      run_table(design, SizeRange{first, static_cast<std::int32_t>(distinct[end - 1]), step}, observer);
      if (watch.stopped()) return;
      for (std::size_t r = j; r < end; ++r) {
        for (std::size_t k = first_position[r]; k < first_position[r + 1]; ++k) out[positions[k]] = run[r - j];
      }
    }
    j = end;
  }
}

// The power of design number value_index[i] at sizes[i], NaN where there is
// none: sizes in arithmetic runs by the tables' shared walk, the others one
// by one, shared between the executor's threads in chunks.
py::array_t<double> powers(const Spec& spec, const std::vector<double>& values,
                           const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>& value_index,
                           const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>& sizes) {
  std::vector<Design> designs;
  designs.reserve(values.size());
  for (const double value : values) designs.push_back(spec.design(value));
  const auto count = static_cast<std::size_t>(sizes.size());
  py::array_t<double> result(static_cast<py::ssize_t>(count));
  const std::int64_t* size = sizes.data();
  const std::int64_t* index = value_index.data();
  double* out = result.mutable_data();
  std::fill(out, out + count, std::numeric_limits<double>::quiet_NaN());
  SignalWatch watch;
  {
    const py::gil_scoped_release released;
    std::vector<std::vector<std::size_t>> of_design(designs.size());
    for (std::size_t i = 0; i < count; ++i) of_design[static_cast<std::size_t>(index[i])].push_back(i);
    std::vector<std::pair<std::size_t, std::size_t>> singles;  // (position, design)
    for (std::size_t d = 0; d < designs.size() && !watch.stopped(); ++d) {
      powers_by_runs(designs[d], size, std::move(of_design[d]), out, singles, d, watch);
    }
    if (!watch.stopped()) powers_one_by_one(designs, size, singles, out, watch);
  }
  watch.rethrow();
  return result;
}

// ---- Tables ----

Plan plan_of(const py::tuple& plan) {
  if (plan[0].cast<std::string>() == "power") return PowerTarget{plan[1].cast<double>()};
  return SizeRange{plan[1].cast<std::int32_t>(), plan[2].cast<std::int32_t>(), plan[3].cast<std::int32_t>()};
}

// Keeps the rows of a table, and stops it on a signal.
class RowKeeper : public TableObserver {
 public:
  void table_starts() override {}
  void row(const PowerRow& row) override { rows.push_back(row); }
  bool stop_requested() override { return watch.stopped(); }

  std::vector<PowerRow> rows;
  SignalWatch watch;
};

struct TableRun {
  std::vector<PowerRow> rows;
  TableOutcome outcome;
};

// The table of `design` under `plan`; call with the GIL released. Throws the
// signal handler's exception (once the GIL is back) when a signal stopped it.
TableRun run(const Design& design, const Plan& plan, RowKeeper& keeper) {
  const TableOutcome outcome = run_table(design, plan, keeper);
  return {keeper.rows, outcome};
}

// An answer's named quantities ({name: value}) and tables ({name: {"meaning",
// "columns", "rows"}}), with the quantities' meanings ({name: meaning}).
py::dict details_dict(const AnswerDetails& details) {
  py::dict quantities;
  py::dict meanings;
  for (const NamedQuantity& q : details.quantities) {
    quantities[py::str(q.name)] = q.value ? py::object(py::float_(*q.value)) : py::object(py::none());  // None: see its meaning
    meanings[py::str(q.name)] = q.meaning;
  }
  py::dict tables;
  for (const NamedTable& t : details.tables) {
    py::dict entry;
    entry["meaning"] = t.meaning;
    entry["columns"] = t.columns;
    entry["rows"] = t.rows;
    tables[py::str(t.name)] = entry;
  }
  py::dict d;
  d["quantities"] = quantities;
  d["meanings"] = meanings;
  d["tables"] = tables;
  return d;
}

// The extra values of the rows, one array per name (TestDescriptor::columns:
// the same names in the same order at every size).
py::dict row_columns_dict(const Spec& spec, const Design& design, const std::vector<PowerRow>& rows) {
  py::dict d;
  if (rows.empty()) return d;
  const std::vector<NamedQuantity> names = row_columns(spec.test->test, design, rows.front().size);
  std::vector<std::vector<double>> values(names.size());
  for (const PowerRow& row : rows) {
    const std::vector<NamedQuantity> columns = row_columns(spec.test->test, design, row.size);
    for (std::size_t k = 0; k < names.size(); ++k) {
      const double nan = std::numeric_limits<double>::quiet_NaN();
      values[k].push_back(k < columns.size() ? columns[k].value.value_or(nan) : nan);
    }
  }
  for (std::size_t k = 0; k < names.size(); ++k) d[py::str(names[k].name)] = py::array_t<double>(py::cast(values[k]));
  return d;
}

// A power not monotone in N: the sustained size (None when the largest size
// checked falls short) and that largest size; both None for a monotone power.
void add_sawtooth(py::dict& d, const TableOutcome& outcome) {
  const bool sawtooth = outcome.checked_size != 0;
  d["sustained_size"] = sawtooth && outcome.sustained_size != 0 ? py::cast(outcome.sustained_size) : py::none();
  d["checked_size"] = sawtooth ? py::cast(outcome.checked_size) : py::none();
}

py::dict table_dict(const TableRun& table) {
  std::vector<std::int32_t> sizes;
  std::vector<double> power;
  std::vector<std::int64_t> second;  // −1 where N2 would pass the largest size
  for (const PowerRow& row : table.rows) {
    sizes.push_back(row.size);
    power.push_back(row.power);
    second.push_back(row.second_size ? *row.second_size : -1);
  }
  py::dict d;
  d["sizes"] = py::array_t<std::int64_t>(py::cast(std::vector<std::int64_t>(sizes.begin(), sizes.end())));
  d["power"] = py::array_t<double>(py::cast(power));
  d["second_sizes"] = py::array_t<std::int64_t>(py::cast(second));
  d["ending"] = table_end_name(table.outcome.end);
  d["reached_size"] = table.outcome.end == TableEnd::reached ? py::cast(table.outcome.reached_size) : py::none();
  add_sawtooth(d, table.outcome);
  return d;
}

py::dict table(const Spec& spec, double value, const py::tuple& plan_tuple) {
  const Design design = spec.design(value);
  const Plan plan = plan_of(plan_tuple);
  RowKeeper keeper;
  TableRun result;
  {
    const py::gil_scoped_release released;
    result = run(design, plan, keeper);
  }
  keeper.watch.rethrow();
  py::dict d = table_dict(result);
  d["columns"] = row_columns_dict(spec, design, result.rows);
  if (marks_short_rows(design, plan)) {
    std::vector<bool> short_again;
    for (const PowerRow& row : result.rows) short_again.push_back(row.short_after_reached);
    d["short_again"] = py::array_t<bool>(py::cast(short_again));
  }
  d["method"] = spec.test->method_of(spec.parameters);
  const bool reached = result.outcome.end == TableEnd::reached;
  d["details"] = details_dict(reached ? answer_details(spec.test->test, spec.parameters, design,
                                                       result.outcome.reached_size)
                                      : AnswerDetails{});
  return d;
}

// The method and the named quantities and tables of the answer at `size`.
py::dict answer(const Spec& spec, double value, std::int32_t size) {
  const Design design = spec.design(value);
  py::dict d = details_dict(answer_details(spec.test->test, spec.parameters, design, size));
  d["method"] = spec.test->method_of(spec.parameters);
  return d;
}

// ---- The smallest size reaching a power ----

// The smallest N whose power is at least `target`: the command line's
// --solve size (sizes doubled from the smallest until one reaches the
// target, then the last interval bisected). Returns the ending and the size
// (reached only).
py::dict sample_size(const Spec& spec, double value, double target) {
  const Design design = spec.design(value);
  SignalWatch watch;
  TableOutcome outcome{};
  {
    const py::gil_scoped_release released;
    outcome = size_search(design, target, [&] { return watch.stopped(); });
  }
  watch.rethrow();
  py::dict found;
  found["ending"] = table_end_name(outcome.end);
  found["size"] = outcome.reached_size;
  add_sawtooth(found, outcome);
  return found;
}

// ---- The smallest detectable effect ----

// Ctrl-C stops the search before its next power evaluation.
py::list detectable_effect(const Spec& spec, std::int32_t size, double power) {
  SignalWatch watch;
  std::vector<DetectedMeasure> measures;
  {
    const py::gil_scoped_release released;
    try {
      measures = spec.test->detectable_effect(spec.parameters, size, power, [&] { return watch.stopped(); });
    } catch (const SearchStopped&) {
    }
  }
  watch.rethrow();
  py::list result;
  for (const DetectedMeasure& m : measures) {
    result.append(py::make_tuple(m.name, m.meaning, m.value ? py::cast(*m.value) : py::none()));
  }
  return result;
}

// ---- The design parameter a test's search finds ----

// The smallest value of the test's searched parameter (its parameter_search,
// such as a cluster trial's cluster size) at which `size` reaches `power`
// with the effect `value`: (the value or None, the power there or None, why
// none was found or None).
py::tuple parameter_found(const Spec& spec, double value, std::int32_t size, double power) {
  const ParameterSearch& search = *spec.test->parameter_search;
  const Effect effect{spec.way, value, spec.effects, spec.sd, spec.reduced};
  ParameterFound found;
  {
    const py::gil_scoped_release released;
    found = search.smallest(spec.parameters, effect, size, power);
  }
  if (!found.value) return py::make_tuple(py::none(), py::none(), found.why);
  return py::make_tuple(*found.value, found.power, py::none());
}

// ---- Power curves ----

// The effect value as a legend names it: the value, or the effects (cell
// means) joined by ';'.
std::string value_text(const Spec& spec, double value) {
  if (effect_way(spec.way).kind == ParameterKind::number) return shortest(value);
  std::string text;
  for (const double effect : spec.effects) text += (text.empty() ? "" : ";") + shortest(effect);
  return text;
}

// The SVG of the curves against sample size: the tables of `values` under
// the plan, as the command line's --plot draws them.
std::string size_plot(const Spec& spec, const std::vector<double>& values, const py::tuple& plan_tuple) {
  const Plan plan = plan_of(plan_tuple);
  RowKeeper keeper;
  std::string svg;
  {
    const py::gil_scoped_release released;
    std::vector<TableCurve> curves;
    for (const double value : values) {
      const Design design = spec.design(value);
      curves.push_back({value_text(spec, value), design, run_table(design, plan, keeper)});
      if (keeper.watch.stopped()) break;
    }
    if (!keeper.watch.stopped()) svg = render_svg(size_curves(spec.curves_of(), plan, curves));
  }
  keeper.watch.rethrow();
  return svg;
}

// The SVG of the curves against the effect measure of this request's way.
// The curves against the effect; Ctrl-C stops them between two powers.
std::string effect_plot(const Spec& spec, double low, double high, const std::vector<std::int32_t>& sizes) {
  struct Stopped {};
  SignalWatch watch;
  std::string svg;
  {
    const py::gil_scoped_release released;
    try {
      svg = render_svg(effect_curves(spec.curves_of(), low, high, sizes, [&](const std::string& /*what*/) {
        if (watch.stopped()) throw Stopped{};
      }));
    } catch (const Stopped&) {
    }
  }
  watch.rethrow();
  return svg;
}

// The SVG of the design's boundaries against the information fraction.
std::string boundary_plot_svg(const Spec& spec) {
  const py::gil_scoped_release released;
  return render_svg(boundary_plot(spec.test->test, spec.parameters));
}

void save_svg(const std::string& path, const std::string& content, bool overwrite) {
  try {
    write_file_atomically(path, content, overwrite);
  } catch (const FileWriteError& error) {
    if (error.reason() == FileWriteError::Reason::exists) {
      PyErr_SetString(PyExc_FileExistsError, error.what());
    } else {
      PyErr_SetString(PyExc_OSError, error.what());
    }
    throw py::error_already_set();
  }
}

}  // namespace

PYBIND11_MODULE(_quorvan, m) {
  m.doc() = "QUORVAN's engine: the exact power of statistical tests (see the package quorvan).";
  // A numerical routine's failure is a ValueError naming its return code.
  // pybind11 takes a translator of exactly this signature, the pointer by value.
  py::register_exception_translator([](std::exception_ptr failure) {  // NOLINT(performance-unnecessary-value-param)
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const RoutineFailure& error) {
      PyErr_SetString(PyExc_ValueError, ("a numerical routine was called outside its domain (return code " +
                                         std::to_string(error.code()) + ")")
                                            .c_str());
    }
  });
  py::class_<Spec>(m, "Spec")
      .def(py::init(&spec_of))
      .def("parameter", &Spec::parameter)
      .def("refused", &Spec::refused)
      .def("design_refusals", &Spec::design_refusals_of)
      .def("effect_refusals", &Spec::effect_refusals_of)
      .def("question_refusals", &Spec::question_refusals_of)
      .def("size_search_refusals", &Spec::size_search_refusals_of)
      .def("plotted_measure", &Spec::plotted_measure_of)
      .def("effect_range_refusals", &Spec::effect_range_refusals_of)
      .def("follow_power", &Spec::follow_power)
      .def("size_counts", &Spec::counts);
  m.def("catalogue", &catalogue_list);
  m.def("powers", &powers);
  m.def("table", &table);
  m.def("sample_size", &sample_size);
  m.def("answer", &answer);
  m.def("detectable_effect", &detectable_effect);
  m.def("parameter_found", &parameter_found);
  m.def("size_plot", &size_plot);
  m.def("effect_plot", &effect_plot);
  m.def("boundary_plot", &boundary_plot_svg);
  m.def("save_svg", &save_svg);
  m.def("largest_sample_size", [] { return LARGEST_SAMPLE_SIZE; });
}

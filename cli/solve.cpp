/*
 * Carries out the --solve answers and writes each as text, csv or json. solutions runs one search
 * per effect table: size_solution asks size_search for the first size reaching the power, while
 * level_solution asks level_search for a level at the fixed size, rebuilding the design at each
 * trial level. parameter_solutions asks the test's parameter search once per value, and
 * smallest_detectable_effect asks the descriptor once for all measures. Each public writer
 * dispatches on the request's format through write_in_format, and every json writer starts from
 * request_json, so the request's parameters come before the answers.
 */
#include "cli/solve.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

#include "cli/numbers.h"
#include "cli/output.h"
#include "cli/request_json.h"
#include "cli/tables.h"
#include "cli/writers.h"
#include "power/proportions_power.h"
#include "render/answer_details.h"

namespace quorvan::cli {
namespace {

// Five significant digits, as the dialogue's general fields show: the
// search's tolerance of 1e-6 leaves them all exact.
std::optional<std::int32_t> second_size_of(const Request& r, std::int32_t size) {
  // Only tests whose sizes count a first group have a second size, computed from the design's
  // "ratio" and the first size.
  if (!two_groups(r)) return std::nullopt;
  return second_group_size(r.design.number("ratio"), size);
}

void write_as_text(const Request& r, const std::vector<DetectedMeasure>& measures) {
  // A heading naming the size and power, then one line per measure.
  write_line(detectable_effect_heading(r.test, r.design, r.solve_size, r.solve_power));
  for (const std::string& line : detectable_effect_lines(measures)) write_line(line);
}

void write_as_csv(const Request& r, const std::vector<DetectedMeasure>& measures) {
  std::string header = "n,power";
  // One data line: the given size and power, then each measure; a measure with no value leaves an
  // empty field so the fields still line up with the header.
  std::string line = std::to_string(r.solve_size) + "," + shortest(r.solve_power);
  for (const DetectedMeasure& m : measures) {
    header += std::string(",") + m.name;
    line += "," + (m.value ? shortest(*m.value) : std::string());
  }
  write_line(header);
  write_line(line);
}

void write_as_json(const Request& r, const std::vector<DetectedMeasure>& measures) {
  nlohmann::ordered_json json = request_json(r);
  nlohmann::ordered_json effect = nlohmann::ordered_json::object();
  // request_json leaves "effect" out for --solve effect, so it is added here as the answer, with
  // null for each measure no effect reaches.
  for (const DetectedMeasure& m : measures) effect[m.name] = m.value ? nlohmann::ordered_json(*m.value) : nlohmann::ordered_json(nullptr);
  json["effect"] = effect;
  write_text(json.dump(2));
}


// "N = 34", or "N1 = 34, N2 = 68" for two groups.
std::string sizes_text(const Request& r, const Solution& s) {
  // Dereferences s.size unchecked; both callers below reach it only where a size is set, and a
  // missing second size is written "none".
  if (!two_groups(r)) return "N = " + std::to_string(*s.size);
  const std::string second = s.second_size ? std::to_string(*s.second_size) : "none";
  return "N1 = " + std::to_string(*s.size) + ", N2 = " + second;
}

std::string optional_text(const std::optional<double>& value) { return value ? shortest(*value) : std::string(); }

void write_solutions_as_text(const Request& r, const std::vector<Solution>& solutions) {
  const bool level = r.solves(Solve::level);
  const TestDescriptor& d = descriptor(r.test);
  const std::string test = "test " + std::string(d.name);
  if (level) {
    write_line("Level at which the size reaches the power: " + test + ", N = " +
               counted_size(size_counts(r.test, r.design), r.solve_size, second_size_of(r, r.solve_size)) + ", power " +
               shortest(r.solve_power) + "; method: " + d.method_of(r.design));
  } else {
    write_line("Smallest sample size: " + test + ", power " + shortest(r.solve_power) + "; " +
               level_and_method(r.design.number("level"), d.method_of(r.design)));
  }
  for (const Solution& s : solutions) {
    std::string line = "  " + std::string(effect_option(r.way)) + " = " + effect_value_text(r, s.value) + ": ";
    // Cases are tried in order: no size, a level search with no level, a level found, a size with
    // its SizeFound, and last a size whose power gave no SizeFound.
    if (!s.size) {
      // A nonzero checked_size marks a search of a power not monotone in N and is reported as the
      // limit scanned; otherwise LARGEST_SAMPLE_SIZE is.
      const std::int32_t scanned = s.search.checked_size != 0 ? s.search.checked_size : LARGEST_SAMPLE_SIZE;
      line += "no size up to " + std::to_string(scanned) + " reaches that power";
    } else if (level && !s.level) {
      // The refusal from level_search_refusal, or a general sentence when none was recorded.
      line += s.no_level.value_or("no level reaches that power at this size");
    } else if (level) {
      const std::string power = s.power ? shown_power(*s.power) : "none";
      line += "level " + five_digits(*s.level) + " (" + sizes_text(r, s) + ", power " + power + ")";
    } else if (s.found) {
      line += smallest_size_line(size_counts(r.test, r.design), *s.found);
    } else {
      line += sizes_text(r, s) + ", power none";
    }
    write_line(line);
    // The extra sentence is written only where sawtooth_text gives one for this search.
    if (const std::optional<std::string> sawtooth = sawtooth_text(s.search)) write_line("  " + *sawtooth);
    for (const std::string& detail : details_text(s.details)) write_line(detail);
  }
}

// The quantities' names of the first solution that has some (the same for
// every value of one test).
std::vector<NamedQuantity> quantity_columns(const std::vector<Solution>& solutions) {
  // All solutions of one test share the same quantity names, so the first non-empty list sets the
  // columns; with none, no columns are added.
  for (const Solution& s : solutions) {
    if (!s.details.quantities.empty()) return s.details.quantities;
  }
  return {};
}

// The solution's value of each quantity column, empty where it has none.
std::string quantity_fields(const std::vector<NamedQuantity>& columns, const Solution& s) {
  std::string fields;
  for (const NamedQuantity& column : columns) {
    fields += ",";
    // Matches by name: a quantity this solution lacks or has not computed leaves only the comma,
    // keeping the count of fields equal to the header's.
    for (const NamedQuantity& q : s.details.quantities) {
      if (q.name == column.name && q.value) fields += shortest(*q.value);
    }
  }
  return fields;
}

// The quantities some solution has not computed, once a name: the csv's
// comments say why their fields are empty.
std::vector<NamedQuantity> quantities_not_computed(const std::vector<Solution>& solutions) {
  std::vector<NamedQuantity> absent;
  for (const Solution& s : solutions) {
    for (const NamedQuantity& q : s.details.quantities) {
      // A quantity is kept on its first uncomputed appearance only, so two solutions both lacking
      // "x" give a single comment.
      const auto same_name = [&q](const NamedQuantity& a) { return a.name == q.name; };
      const bool named = std::any_of(absent.begin(), absent.end(), same_name);
      if (!q.value && !named) absent.push_back(q);
    }
  }
  return absent;
}

// Whether any solution comes from the search of a power not monotone in N.
bool sawtooth(const std::vector<Solution>& solutions) {
  // A nonzero checked_size is what marks such a search.
  return std::any_of(solutions.begin(), solutions.end(), [](const Solution& s) { return s.search.checked_size != 0; });
}

// Zero stands for no size, written as an empty field here and as null in size_json below.
std::string size_field(std::int32_t size) { return size == 0 ? std::string() : std::to_string(size); }

nlohmann::ordered_json size_json(std::int32_t size) {
  return size == 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(size);
}

void write_solutions_as_csv(const Request& r, const std::vector<Solution>& solutions) {
  const bool level = r.solves(Solve::level);
  // Once any solution needs the sawtooth columns every row gets them, with empty fields where
  // checked_size is zero.
  const bool sawtooth_columns = sawtooth(solutions);
  const std::vector<NamedQuantity> columns = quantity_columns(solutions);
  write_line(csv_header(r) + (level ? ",level" : "") + (sawtooth_columns ? ",sustained_size,checked_size" : "") +
             columns_csv_header(columns));
  for (const Solution& s : solutions) {
    // With two groups an n2 field follows, matching csv_header's "n1,n2"; absent sizes leave empty
    // fields.
    std::string line = effect_value_text(r, s.value) + "," + (s.size ? std::to_string(*s.size) : "");
    if (two_groups(r)) line += "," + (s.second_size ? std::to_string(*s.second_size) : std::string());
    line += "," + optional_text(s.power);
    if (level) line += "," + optional_text(s.level);
    if (sawtooth_columns) line += "," + size_field(s.search.sustained_size) + "," + size_field(s.search.checked_size);
    write_line(line + quantity_fields(columns, s));
  }
  // Every solution's tables are written as comment lines after all rows, then one set of comments
  // for the quantities not computed.
  for (const Solution& s : solutions) {
    for (const std::string& comment : details_csv_comments({{}, s.details.tables})) write_line(comment);
  }
  for (const std::string& comment : details_csv_comments({quantities_not_computed(solutions), {}})) write_line(comment);
}

template <typename Value>
nlohmann::ordered_json optional_json(const std::optional<Value>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

void write_solutions_as_json(const Request& r, const std::vector<Solution>& solutions) {
  nlohmann::ordered_json json = request_json(r);
  json["solutions"] = nlohmann::ordered_json::array();
  for (const Solution& s : solutions) {
    nlohmann::ordered_json entry;
    // A solution with no value of its own (one effect made of all the values) is keyed by the
    // whole list of values.
    entry[effect_option(r.way)] = s.value ? nlohmann::ordered_json(*s.value) : nlohmann::ordered_json(r.values);
    if (two_groups(r)) {
      entry["n1"] = optional_json(s.size);
      entry["n2"] = optional_json(s.second_size);
    } else {
      entry["n"] = optional_json(s.size);
    }
    entry["power"] = optional_json(s.power);
    if (r.solves(Solve::level)) entry["level"] = optional_json(s.level);
    // Unlike csv, json adds the sawtooth keys only to entries whose own search was not monotone.
    if (s.search.checked_size != 0) {
      entry["sustained_size"] = size_json(s.search.sustained_size);
      entry["checked_size"] = s.search.checked_size;
    }
    add_details(entry, s.details);
    json["solutions"].push_back(entry);
  }
  write_text(json.dump(2));
}

Solution size_solution(const Request& r, const EffectTable& table) {
  // Brace order is value, size, second_size, power, level, details, found; no_level and search
  // keep their defaults.
  Solution s{table.value, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt};
  s.search = size_search(table.design, r.solve_power);
  // Any ending other than reached returns just the outcome, which the writers use to say how far
  // the search went.
  if (s.search.end != TableEnd::reached) return s;
  s.size = s.search.reached_size;
  s.second_size = second_size_of(r, *s.size);
  s.power = power_at(table.design, *s.size);
  s.details = answer_details(r.test, r.design, table.design, *s.size);
  // SizeFound needs a power, so a size at which power_at gives none gets no SizeFound and is
  // written with "power none".
  if (s.power) s.found = size_found(r.test, r.design, table.design, *s.size, *s.power);
  return s;
}

Solution level_solution(const Request& r, const EffectTable& table) {
  // With one effect made of all values there is no table value; 0 is passed and design_for hands
  // over the request's values as well.
  const double value = table.value.value_or(0);
  // Each trial level copies the whole request and rebuilds the design, leaving `r` itself
  // unchanged.
  const auto design_at = [&](double level) {
    Request at = r;
    at.design.set("level", level);
    return design_for(at, value);
  };
  // The size is fixed at the requested one; only the level is searched.
  Solution s{table.value, r.solve_size, second_size_of(r, r.solve_size), std::nullopt, std::nullopt, {}, std::nullopt};
  const LevelOutcome found = level_search(design_at, r.solve_size, r.solve_power);
  if (found.end != LevelEnd::found) {
    s.no_level = level_search_refusal(found, r.solve_power);
    return s;
  }
  s.level = found.level;
  s.power = found.power_at_level;
  // The details are computed at the level found, not the requested one, so they describe the
  // design of the answer.
  Request at = r;
  at.design.set("level", *s.level);
  s.details = answer_details(r.test, at.design, design_at(*s.level), r.solve_size);
  return s;
}

// The searched parameter's name as the outputs write it ("cluster_size").
std::string searched_name(const Request& r) { return descriptor(r.test).parameter_search->parameter; }

void write_parameter_solutions_as_text(const Request& r, const std::vector<ParameterSolution>& solutions) {
  write_line(parameter_solution_heading(r.test, r.design, r.solve_size, r.solve_power));
  for (const ParameterSolution& s : solutions) {
    write_line(parameter_solution_line(r.test, effect_option(r.way), effect_value_text(r, s.value), s.found));
  }
}

void write_parameter_solutions_as_csv(const Request& r, const std::vector<ParameterSolution>& solutions) {
  write_line(parameter_solution_csv_header(r.test, effect_option(r.way)));
  for (const ParameterSolution& s : solutions) {
    write_line(parameter_solution_csv_line(effect_value_text(r, s.value), r.solve_size, s.found));
  }
}

void write_parameter_solutions_as_json(const Request& r, const std::vector<ParameterSolution>& solutions) {
  nlohmann::ordered_json json = request_json(r);
  // The searched parameter is the answer, so its given value is dropped from "design".
  json["design"].erase(searched_name(r));  // the search finds it
  json["solutions"] = nlohmann::ordered_json::array();
  for (const ParameterSolution& s : solutions) {
    nlohmann::ordered_json entry;
    entry[effect_option(r.way)] = s.value ? nlohmann::ordered_json(*s.value) : nlohmann::ordered_json(r.values);
    entry["n"] = r.solve_size;
    entry[searched_name(r)] = optional_json(s.found.value);
    // The power is written only with a value found; otherwise it is null and "why" says why none
    // reaches the power.
    entry["power"] = s.found.value ? nlohmann::ordered_json(s.found.power) : nlohmann::ordered_json(nullptr);
    if (!s.found.value) entry["why"] = s.found.why;
    json["solutions"].push_back(entry);
  }
  write_text(json.dump(2));
}

// `answer` by the writer of the request's format.
template <typename Answer>
void write_in_format(const Request& r, const Answer& answer, void (*csv)(const Request&, const Answer&),
                     void (*json)(const Request&, const Answer&), void (*text)(const Request&, const Answer&)) {
  // Every Format is handled with no default, so a new format writes nothing here until a case is
  // added.
  switch (r.format) {
    case Format::csv:
      csv(r, answer);
      return;
    case Format::json:
      json(r, answer);
      return;
    case Format::text:
      text(r, answer);
      return;
  }
}

}  // namespace

std::vector<ParameterSolution> parameter_solutions(const Request& r) {
  // Dereferences the descriptor's parameter search, so the test must have one.
  const ParameterSearch& search = *descriptor(r.test).parameter_search;
  std::vector<ParameterSolution> found;
  for (const double value : r.values) {
    // Each value gets its own Effect with an empty list of values, so every value is searched as a
    // single number.
    const Effect effect{r.way, value, {}, r.sd, r.reduced};
    found.push_back({value, search.smallest(r.design, effect, r.solve_size, r.solve_power)});
  }
  return found;
}

void write_parameter_solutions(const Request& r, const std::vector<ParameterSolution>& solutions) {
  write_in_format(r, solutions, write_parameter_solutions_as_csv, write_parameter_solutions_as_json,
                  write_parameter_solutions_as_text);
}

std::vector<DetectedMeasure> smallest_detectable_effect(const Request& r) {
  // One call gives all the measures at the requested size and power.
  return descriptor(r.test).detectable_effect(r.design, r.solve_size, r.solve_power);
}

std::vector<Solution> solutions(const Request& r) {
  std::vector<Solution> found;
  for (const EffectTable& table : effect_tables(r)) {
    // One search per table, in the tables' order: a level search for --solve level, otherwise a
    // size search.
    found.push_back(r.solves(Solve::level) ? level_solution(r, table) : size_solution(r, table));
  }
  return found;
}

void write_solutions(const Request& r, const std::vector<Solution>& solutions) {
  write_in_format(r, solutions, write_solutions_as_csv, write_solutions_as_json, write_solutions_as_text);
}

void write_detectable_effect(const Request& r, const std::vector<DetectedMeasure>& measures) {
  write_in_format(r, measures, write_as_csv, write_as_json, write_as_text);
}

}  // namespace quorvan::cli

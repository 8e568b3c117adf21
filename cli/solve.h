// What --solve finds: the smallest detectable effect (the least effect whose
// power reaches the request's power at its size, found by the engine's
// bracketing searches on the exact power, power/detectable_effect.h, stated
// in the test's own measures); the smallest size whose power reaches the
// request's power, and the level at which the request's size reaches it,
// for each effect value (the catalogue's size_reaching and level_reaching).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/request.h"
#include "render/answer_details.h"

namespace quorvan::cli {

// The measures of the smallest detectable effect at the request's size and
// power, as the catalogue's descriptor of its test states them
// (TestDescriptor::detectable_effect). Fails with a numerical routine's
// RoutineFailure.
std::vector<DetectedMeasure> smallest_detectable_effect(const Request& request);

// Writes the measures in the request's format: text lines, csv (a header and
// one line, an empty field where no effect reaches the power) or json (the
// parameters and "effect": the measures, null where none reaches it).
void write_detectable_effect(const Request& request, const std::vector<DetectedMeasure>& measures);

// The answer of --solve size or --solve level for one effect value (empty
// for --effects and --cell-means, whose values make one effect): the size
// (N1 with N2 for two groups), the power there, and for --solve level the
// level found. No size and no power when nothing reaches the power.
struct Solution {
  std::optional<double> value;
  std::optional<std::int32_t> size;
  std::optional<std::int32_t> second_size;
  std::optional<double> power;
  std::optional<double> level;
  AnswerDetails details;  // at the size found (or given), where the test declares some
  std::optional<SizeFound> found;  // --solve size: the size found, and the one below
  std::optional<std::string> no_level = {};  // why no level gives the power (--solve level)
  // --solve size: how the search ended; for a power not monotone in N, its
  // sustained size and the largest size checked (TableOutcome).
  TableOutcome search = {TableEnd::complete};
};

// The smallest size reaching the power (--solve size) or the level at which
// the size reaches it (--solve level), per effect value. Fails with a
// numerical routine's RoutineFailure.
std::vector<Solution> solutions(const Request& request);

// Writes the solutions in the request's format: text lines, csv (the
// tables' header, with "level" for --solve level and the names of the
// test's quantities, and one line per value, empty fields where nothing
// reaches the power; its small tables as comment lines) or json (the
// parameters and "solutions": one object per value, nulls where nothing
// reaches it). The quantities and tables are written where the test
// declares some (render/answer_details.h). A power not monotone in N adds
// the sustained size and the largest size checked: a sentence in text, the
// columns sustained_size and checked_size in csv and json.
void write_solutions(const Request& request, const std::vector<Solution>& solutions);

// The answer of --solve with a parameter the test's search finds (cluster's
// cluster-size) for one effect value: the value found and the power there,
// or why none reaches the power.
struct ParameterSolution {
  std::optional<double> value;
  ParameterFound found;
};

// The parameter found per effect value (TestDescriptor::parameter_search at
// the request's size and power). Fails with a numerical routine's RoutineFailure.
std::vector<ParameterSolution> parameter_solutions(const Request& request);

// Writes them in the request's format: text lines (the value found and its
// power, or why none), csv (the effect option, n, the parameter and the
// power, empty fields where none is found) or json (the parameters and
// "solutions", with null and "why" where none is found).
void write_parameter_solutions(const Request& request, const std::vector<ParameterSolution>& solutions);

}  // namespace quorvan::cli

/*
 * Turns a Request into the ordered JSON object that heads every json output, and appends an
 * answer's named quantities and tables to a given object. request_json states the test, then the
 * level and design, then either the plan or a "solve" object chosen by the request's solve, and
 * last the effect unless the effect is what is solved. design_json and effect_json fill their
 * sub-objects from the test's descriptor and effect way, so keys follow the descriptor's order.
 * add_details works on any object, such as a solution entry or a table, not only on this header.
 */
#include "cli/request_json.h"

#include "render/answer_details.h"

namespace quorvan::cli {
namespace {

// A parameter's value as its kind writes it: whole numbers as integers.
nlohmann::ordered_json value_json(const ParameterSpec& spec, const ParameterValue& value) {
  // A double whose spec is whole is cast to int64, truncating toward zero, so 34.0 is written as
  // 34 and not as 34.0; every other number stays a double.
  if (const auto* number = std::get_if<double>(&value)) {
    if (spec.kind == ParameterKind::whole) return static_cast<std::int64_t>(*number);
    return *number;
  }
  if (const auto* flag = std::get_if<bool>(&value)) return *flag;
  if (const auto* word = std::get_if<std::string>(&value)) return *word;
  // The last alternative is taken as a list of doubles; std::get throws std::bad_variant_access
  // for any alternative not handled above.
  return std::get<std::vector<double>>(value);
}

// The test's design parameters as the test understands them (--tested left
// out is all the predictors), as its descriptor names and orders them.
nlohmann::ordered_json design_json(const Request& r) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const ParameterSpec& spec : descriptor(r.test).parameters) {
    // A parameter for which understood_value gives null is left out, and ordered_json keeps
    // insertion order, so the keys follow the descriptor.
    if (const ParameterValue* value = understood_value(spec, r.design)) json[spec.name] = value_json(spec, *value);
  }
  return json;
}

nlohmann::ordered_json plan_json(const Plan& plan) {
  // A Plan that is not a SizeRange is read as a PowerTarget.
  if (const auto* range = std::get_if<SizeRange>(&plan)) {
    return {{"sizes", {{"start", range->start}, {"largest", range->largest}, {"increment", range->increment}}}};
  }
  return {{"power", std::get<PowerTarget>(plan).power}};
}

nlohmann::ordered_json effect_json(const Request& r) {
  nlohmann::ordered_json effect = {{effect_option(r.way), r.values}};
  // The sd key is sd_spec's name, while the companion's key is its option name with the first two
  // characters cut, so "--r2-reduced" becomes "r2-reduced".
  if (takes_sd(r.way)) effect[std::string(sd_spec().name)] = r.sd;
  if (const ParameterSpec* companion = effect_way(r.way).companion) {
    effect[option_name(companion->name).substr(2)] = r.reduced;
  }
  return effect;
}

}  // namespace

nlohmann::ordered_json request_json(const Request& r) {
  const TestDescriptor& test = descriptor(r.test);
  nlohmann::ordered_json json = {
      {"test", test.name}, {"method", test.method_of(r.design)}, {"size_counts", size_counts_name(size_counts(r.test, r.design))}};
  // With --solve level the level is the unknown, so no level is stated.
  if (!r.solves(Solve::level)) json["level"] = r.design.number("level");
  json["design"] = design_json(r);
  if (!r.solve) {
    json["plan"] = plan_json(r.plan);
  } else if (*r.solve == Solve::effect) {
    json["solve"] = {{"size", r.solve_size}, {"power", r.solve_power}};
  } else if (*r.solve == Solve::size) {
    json["solve"] = {{"find", "size"}, {"power", r.solve_power}};
  } else if (*r.solve == Solve::level) {
    json["solve"] = {{"find", "level"}, {"size", r.solve_size}, {"power", r.solve_power}};
  } else {
    json["solve"] = {{"find", parameter_search_word(r.test)}, {"size", r.solve_size}, {"power", r.solve_power}};
  }
  // For --solve effect the effect is the answer, and the caller adds its own "effect" object.
  if (!r.solves(Solve::effect)) json["effect"] = effect_json(r);
  return json;
}

void add_details(nlohmann::ordered_json& json, const AnswerDetails& details) {
  // An empty list adds no key, so a test that declares no quantities or tables leaves `json` as it
  // was.
  if (!details.quantities.empty()) {
    nlohmann::ordered_json quantities = nlohmann::ordered_json::array();
    for (const NamedQuantity& q : details.quantities) {
      // A quantity not computed is null, its meaning saying why.
      const nlohmann::ordered_json value = q.value ? nlohmann::ordered_json(*q.value) : nlohmann::ordered_json(nullptr);
      quantities.push_back({{"name", q.name}, {"value", value}, {"meaning", q.meaning}});
    }
    json["quantities"] = quantities;
  }
  if (!details.tables.empty()) {
    nlohmann::ordered_json tables = nlohmann::ordered_json::array();
    for (const NamedTable& t : details.tables) {
      tables.push_back({{"name", t.name}, {"meaning", t.meaning}, {"columns", t.columns}, {"rows", t.rows}});
    }
    json["named_tables"] = tables;
  }
}

}  // namespace quorvan::cli

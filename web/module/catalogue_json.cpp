#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <stdexcept>
#include <string_view>

#include "power/catalogue.h"
#include "render/answer_details.h"
#include "web/module/web_module.h"

namespace quorvan::web {
namespace {

bool same_domain(const Domain& a, const Domain& b) {
  return a.low == b.low && a.low_open == b.low_open && a.high == b.high && a.high_open == b.high_open &&
         a.nonzero == b.nonzero && a.whole == b.whole;
}

// The page's name of the check a value takes, by its kind and domain: the
// page reads and checks each value as the user types it.
const char* page_kind(ParameterKind kind, const Domain& domain) {
  if (kind == ParameterKind::flag) return "flag";
  if (kind == ParameterKind::choice) return "choice";
  if (kind == ParameterKind::list || kind == ParameterKind::matrix) return "numbers";
  if (domain.whole) return domain.low == 2 ? "count" : domain.low == 1 ? "positive_whole" : "whole";
  const std::array<std::pair<Domain, const char*>, 5> named = {{{FRACTION, "fraction"},
                                                                {FROM_ZERO, "from_zero"},
                                                                {POSITIVE, "positive"},
                                                                {NONZERO, "nonzero"},
                                                                {CORRELATION, "correlation"}}};
  for (const auto& [known, name] : named) {
    if (same_domain(known, domain)) return name;
  }
  return "numbers";
}

// A design parameter's check: a list or a matrix is checked value by value
// (the values' own check in its "item_kind"); a choice of the design's own
// words (an effect's name) is a word the engine checks.
const char* parameter_page_kind(const ParameterSpec& spec) {
  if (spec.kind == ParameterKind::list || spec.kind == ParameterKind::matrix) return "list";
  if (spec.kind == ParameterKind::choice && spec.open_words) return "word";
  return page_kind(spec.kind, spec.domain);
}

Json value_json(const ParameterValue& value) {
  if (const auto* number = std::get_if<double>(&value)) return *number;
  if (const auto* flag = std::get_if<bool>(&value)) return *flag;
  if (const auto* word = std::get_if<std::string>(&value)) return *word;
  return std::get<std::vector<double>>(value);
}

// The domain as numbers, for a host that checks it on its own side.
Json domain_json(const Domain& d) {
  const auto bound = [](double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); };
  return {{"low", bound(d.low)},   {"low_open", d.low_open}, {"high", bound(d.high)},
          {"high_open", d.high_open}, {"nonzero", d.nonzero}, {"whole", d.whole}};
}

// A parameter as the page builds its field: its name, kind, domain (as
// numbers and in words), default, label, meaning and choices; the first and
// second factors whose levels make the design's cells (counts_groups,
// counts_levels_b) size the page's starting effects.
Json parameter_json(const TestDescriptor& test, const ParameterSpec& spec, int& factor) {
  const bool counts = spec.counts_levels;
  if (counts) ++factor;
  Json choices = nullptr;
  if (spec.kind == ParameterKind::choice) {
    choices = Json::array();
    for (const ChoiceWord& choice : spec.choices) choices.push_back(choice.word);
  }
  const auto spelt = [](std::string_view name) { return std::string(name); };
  return {{"name", spec.name},
          {"kind", parameter_page_kind(spec)},
          {"item_kind", page_kind(ParameterKind::number, spec.domain)},
          {"default", spec.default_value ? value_json(*spec.default_value) : Json(nullptr)},
          {"optional", spec.optional},
          {"follows_power", spec.follows_power},  // left empty, it takes the question's power target
          {"choices", choices},
          {"counts_groups", counts && factor == 1},
          {"counts_levels_b", counts && factor == 2},
          {"label", spec.label},
          {"meaning", spelt_message(std::string(meaning_in(test, spec.name, spec.meaning)), spelt)},
          {"accepts", accepted_words(spec)},
          {"domain", domain_json(spec.domain)}};
}

// The fields a way takes besides its values (sd, r2_reduced): name, label,
// meaning in the test and what each accepts.
Json companions_json(const TestDescriptor& test, const EffectWayInfo& info) {
  Json companions = Json::array();
  const auto add = [&](const ParameterSpec& spec) {
    companions.push_back({{"name", spec.name},
                          {"kind", page_kind(spec.kind, spec.domain)},
                          {"label", spec.label},
                          {"meaning", spelt_message(std::string(meaning_in(test, spec.name, spec.meaning)),
                                                    [](std::string_view n) { return std::string(n); })},
                          {"accepts", accepted_words(spec)}});
  };
  if (info.takes_sd) add(sd_spec());
  if (info.companion != nullptr) add(*info.companion);
  return companions;
}

// The design parameter the test's search finds, by its name, the command
// line's word and its label; null for a test without one.
Json parameter_search_json(const TestDescriptor& test) {
  if (!test.parameter_search) return nullptr;
  const std::string name = test.parameter_search->parameter;
  return {{"name", name}, {"word", parameter_search_word(test.test)}, {"label", parameter_named(test, name)->label}};
}

Json test_json(const TestDescriptor& test) {
  Json parameters = Json::array();
  int factor = 0;
  for (const ParameterSpec& spec : test.parameters) parameters.push_back(parameter_json(test, spec, factor));
  Json ways = Json::array();
  for (const EffectWay way : test.ways) {
    const EffectWayInfo& info = effect_way(way);
    const ParameterSpec spec = way_spec(test, way);
    ways.push_back({{"name", way_field(way)},
                    {"kind", page_kind(info.kind, info.domain)},
                    {"one_effect", info.kind != ParameterKind::number},  // its values make one effect
                    {"matrix", info.kind == ParameterKind::matrix},
                    {"takes_sd", info.takes_sd},
                    {"takes_reduced", info.companion != nullptr},
                    {"label", spec.label},
                    {"meaning", spelt_message(std::string(spec.meaning), [](std::string_view n) { return std::string(n); })},
                    {"accepts", accepted_words(spec)},
                    {"companions", companions_json(test, info)}});
  }
  return {{"name", test.name},
          {"title", test.title},
          {"method", test.method},
          {"least_size", test.least_size},
          {"size_counts", size_counts_name(test.size_counts)},
          {"size_words", size_words(test.size_counts).after_size},
          {"single_measure", effect_way(test.single_measure).name},
          {"boundaries", test.boundaries != nullptr},  // its boundaries can be drawn against the information
          {"parameter_search", parameter_search_json(test)},
          {"parameters", parameters},
          {"ways", ways},
          {"examples", test.help_examples}};
}

}  // namespace

Json catalogue_json() {
  Json tests = Json::array();
  for (const TestDescriptor& test : catalogue()) tests.push_back(test_json(test));
  return {{"tests", tests}, {"max_effects", MAX_EFFECTS}, {"default_level", std::get<double>(*level_spec().default_value)},
          {"level", {{"label", level_spec().label}, {"meaning", level_spec().meaning}, {"accepts", accepted_words(level_spec())}}}};
}

std::string way_field(EffectWay way) {
  std::string name = effect_way(way).name;
  for (char& c : name) c = c == '-' ? '_' : c;
  return name;
}

EffectWay way_of_field(const TestDescriptor& test, const std::string& name) {
  for (const EffectWay way : test.ways) {
    if (name == way_field(way)) return way;
  }
  throw std::invalid_argument("no effect way " + name + " for the test " + test.name);
}

}  // namespace quorvan::web

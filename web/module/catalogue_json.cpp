#include <array>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "power/catalogue.h"
#include "web/module/web_module.h"

namespace quorvan::web {
namespace {

// The value spelt `word`; the page offers only the catalogue's words.
template <typename Value, std::size_t N>
Value chosen_word(const std::array<Choice<Value>, N>& choices, const std::string& word) {
  const std::optional<Value> value = chosen(choices, word);
  if (!value) throw std::invalid_argument("no choice " + word);
  return *value;
}

template <typename Value, std::size_t N>
Json words_of(const std::array<Choice<Value>, N>& choices) {
  Json words = Json::array();
  for (const Choice<Value>& choice : choices) words.push_back(choice.word);
  return words;
}

// The kind of value a design parameter takes, which the page checks as the
// user types (the same domains as the command line's options).
const char* field_kind(DesignField field) {
  switch (field) {
    case DesignField::groups:
    case DesignField::levels_b:
      return "count";
    case DesignField::interactions:
    case DesignField::correction:
      return "flag";
    case DesignField::alternative:
    case DesignField::effect:
      return "choice";
    case DesignField::df1:
    case DesignField::c1:
    case DesignField::predictors:
    case DesignField::tested:
    case DesignField::df:
      return "positive_whole";
    case DesignField::c0:
      return "whole";
    case DesignField::p1:
      return "fraction";
    case DesignField::ratio:
      break;
  }
  return "positive";
}

// The kind of value a way of giving the effect takes (each of its values,
// for the ways that take a list).
const char* way_kind(EffectWay way) {
  switch (way) {
    case EffectWay::effects:
    case EffectWay::cell_means:
      return "numbers";
    case EffectWay::difference:
    case EffectWay::d:
      return "nonzero";
    case EffectWay::rho:
      return "correlation";
    case EffectWay::p2:
    case EffectWay::r2:
    case EffectWay::r2_full:
      return "fraction";
    case EffectWay::range:
    case EffectWay::delta:
    case EffectWay::f:
    case EffectWay::c:
    case EffectWay::f2:
    case EffectWay::w:
      break;
  }
  return "positive";
}

// The value a design parameter takes when the user gives none (that of
// DesignParameters), for those that have one; null for those the user must
// give and for tested, which may be left empty (all the predictors).
Json field_default(DesignField field) {
  const DesignParameters unset;
  switch (field) {
    case DesignField::interactions:
      return unset.interactions;
    case DesignField::correction:  // the flag no_correction
      return !unset.correction;
    case DesignField::ratio:
      return unset.ratio;
    case DesignField::alternative:
      return alternative_word(unset.alternative);
    case DesignField::effect:
      return two_way_effect_word(unset.effect);
    case DesignField::groups:
    case DesignField::levels_b:
    case DesignField::df1:
    case DesignField::c1:
    case DesignField::c0:
    case DesignField::p1:
    case DesignField::predictors:
    case DesignField::tested:
    case DesignField::df:
      break;
  }
  return nullptr;
}

// The words a choice takes (null for the other kinds).
Json field_choices(DesignField field) {
  if (field == DesignField::alternative) return words_of(ALTERNATIVE_WORDS);
  if (field == DesignField::effect) return words_of(TWO_WAY_EFFECT_WORDS);
  return nullptr;
}



Json test_json(const TestDescriptor& test) {
  Json parameters = Json::array();
  for (const DesignParameter& parameter : test.parameters) {
    parameters.push_back({{"name", parameter.name}, {"kind", field_kind(parameter.field)},
                          {"default", field_default(parameter.field)},
                          {"optional", parameter.field == DesignField::tested},
                          {"choices", field_choices(parameter.field)},
                          {"counts_groups", parameter.field == DesignField::groups},
                          {"counts_levels_b", parameter.field == DesignField::levels_b}});
  }
  Json ways = Json::array();
  for (const EffectWay way : test.ways) {
    const EffectWayInfo& info = effect_way(way);
    ways.push_back({{"name", way_field(way)}, {"kind", way_kind(way)}, {"takes_sd", info.takes_sd},
                    {"takes_reduced", way == EffectWay::r2_full}});
  }
  return {{"name", test.name},
          {"title", test.title},
          {"least_size", test.least_size},
          {"size_counts", size_counts_name(test.size_counts)},
          {"single_measure", effect_way(test.single_measure).name},
          {"parameters", parameters},
          {"ways", ways}};
}

}  // namespace

Json catalogue_json() {
  Json tests = Json::array();
  for (const TestDescriptor& test : catalogue()) tests.push_back(test_json(test));
  return {{"tests", tests}, {"max_effects", MAX_EFFECTS}, {"default_level", DesignParameters{}.level}};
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

Alternative alternative_named(const std::string& word) { return chosen_word(ALTERNATIVE_WORDS, word); }

TwoWayEffect two_way_effect_named(const std::string& word) { return chosen_word(TWO_WAY_EFFECT_WORDS, word); }

std::string_view alternative_word(Alternative alternative) { return word_of(ALTERNATIVE_WORDS, alternative); }

std::string_view two_way_effect_word(TwoWayEffect effect) { return word_of(TWO_WAY_EFFECT_WORDS, effect); }

}  // namespace quorvan::web

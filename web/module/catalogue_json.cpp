#include "power/catalogue.h"
#include "web/module/web_module.h"

namespace quorvan::web {
namespace {

// The kind of value a design parameter takes, which the page checks as the
// user types (the same domains as the command line's options).
const char* field_kind(DesignField field) {
  switch (field) {
    case DesignField::groups:
    case DesignField::levels_b:
      return "count";
    case DesignField::interactions:
      return "flag";
    case DesignField::df1:
    case DesignField::c1:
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
      return "numbers";
    case EffectWay::difference:
    case EffectWay::d:
      return "nonzero";
    case EffectWay::rho:
      return "correlation";
    case EffectWay::p2:
      return "fraction";
    case EffectWay::range:
    case EffectWay::delta:
    case EffectWay::f:
    case EffectWay::c:
      break;
  }
  return "positive";
}

// The value a design parameter takes when the user gives none (that of
// DesignParameters), for those that have one; null for those the user must give.
Json field_default(DesignField field) {
  const DesignParameters unset;
  if (field == DesignField::interactions) return unset.interactions;
  if (field == DesignField::ratio) return unset.ratio;
  return nullptr;
}

const char* size_counts_name(SizeCounts counts) {
  switch (counts) {
    case SizeCounts::pairs:
      return "pairs";
    case SizeCounts::first_group:
      return "first_group";
    case SizeCounts::per_cell:
      break;
  }
  return "per_cell";
}

Json test_json(const TestDescriptor& test) {
  Json parameters = Json::array();
  for (const DesignParameter& parameter : test.parameters) {
    parameters.push_back({{"name", parameter.name}, {"kind", field_kind(parameter.field)},
                          {"default", field_default(parameter.field)},
                          {"counts_groups", parameter.field == DesignField::groups}});
  }
  Json ways = Json::array();
  for (const EffectWay way : test.ways) {
    const EffectWayInfo& info = effect_way(way);
    ways.push_back({{"name", info.name}, {"kind", way_kind(way)}, {"takes_sd", info.takes_sd}});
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

}  // namespace quorvan::web

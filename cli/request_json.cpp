#include "cli/request_json.h"

namespace quorvan::cli {
namespace {

nlohmann::ordered_json field_json(const DesignParameters& d, DesignField field) {
  switch (field) {
    case DesignField::groups:
      return d.groups;
    case DesignField::levels_b:
      return d.levels_b;
    case DesignField::interactions:
      return d.interactions;
    case DesignField::df1:
      return d.df1;
    case DesignField::c1:
      return d.c1;
    case DesignField::c0:
      return d.c0;
    case DesignField::p1:
      return d.p1;
    case DesignField::ratio:
      break;
  }
  return d.ratio;
}

// The test's design parameters, as its descriptor names and orders them.
nlohmann::ordered_json design_json(const Request& r) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const DesignParameter& parameter : descriptor(r.test).parameters) {
    json[parameter.name] = field_json(r.design, parameter.field);
  }
  return json;
}

nlohmann::ordered_json plan_json(const Plan& plan) {
  if (const auto* range = std::get_if<SizeRange>(&plan)) {
    return {{"sizes", {{"start", range->start}, {"largest", range->largest}, {"increment", range->increment}}}};
  }
  return {{"power", std::get<PowerTarget>(plan).power}};
}

nlohmann::ordered_json effect_json(const Request& r) {
  nlohmann::ordered_json effect = {{effect_option(r.way), r.values}};
  if (takes_sd(r.way)) effect["sd"] = r.sd;
  return effect;
}

}  // namespace

nlohmann::ordered_json request_json(const Request& r) {
  nlohmann::ordered_json json = {{"test", test_name(r.test)}, {"level", r.design.level}, {"design", design_json(r)}};
  if (r.solve_size) {
    json["solve"] = {{"size", *r.solve_size}, {"power", r.solve_power}};
  } else {
    json["plan"] = plan_json(r.plan);
    json["effect"] = effect_json(r);
  }
  return json;
}

const char* ending_name(TableEnd end) {
  switch (end) {
    case TableEnd::complete:
      return "complete";
    case TableEnd::reached:
      return "reached";
    case TableEnd::out_of_reach:
      return "out_of_reach";
    case TableEnd::stopped:
      return "stopped";
    case TableEnd::noncentrality_unusable:
      break;
  }
  return "noncentrality_unusable";
}

}  // namespace quorvan::cli

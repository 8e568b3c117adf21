#include "cli/request_json.h"

namespace quorvan::cli {
namespace {

nlohmann::ordered_json design_json(const Request& r) {
  switch (r.test) {
    case Test::anova:
      return {{"groups", r.groups}};
    case Test::twoway:
      return {{"levels_a", r.groups}, {"levels_b", r.levels_b}, {"interactions", r.interactions}};
    case Test::blocks:
      return {{"treatments", r.groups}};
    case Test::ftest:
      return {{"df1", r.df1}, {"c1", r.c1}, {"c0", r.c0}};
    case Test::proportions:
      return {{"p1", r.p1}, {"ratio", r.ratio}};
    default:
      return nlohmann::ordered_json::object();
  }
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
  nlohmann::ordered_json json = {{"test", test_name(r.test)}, {"level", r.level}, {"design", design_json(r)}};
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

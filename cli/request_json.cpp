#include "cli/request_json.h"

namespace quorvan::cli {
namespace {



// Each parameter as the test understands it: --tested left out is all the predictors.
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
    case DesignField::alternative:
      return std::string(word_of(ALTERNATIVE_WORDS, d.alternative));
    case DesignField::effect:
      return std::string(word_of(TWO_WAY_EFFECT_WORDS, d.effect));
    case DesignField::predictors:
      return d.predictors;
    case DesignField::tested:
      return d.tested > 0 ? d.tested : d.predictors;
    case DesignField::df:
      return d.df;
    case DesignField::correction:
      return !d.correction;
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
  if (r.way == EffectWay::r2_full) effect["r2-reduced"] = r.reduced;
  return effect;
}

}  // namespace

nlohmann::ordered_json request_json(const Request& r) {
  nlohmann::ordered_json json = {{"test", test_name(r.test)}};
  if (!r.solves(Solve::level)) json["level"] = r.design.level;
  json["design"] = design_json(r);
  if (!r.solve) {
    json["plan"] = plan_json(r.plan);
  } else if (*r.solve == Solve::effect) {
    json["solve"] = {{"size", r.solve_size}, {"power", r.solve_power}};
  } else if (*r.solve == Solve::size) {
    json["solve"] = {{"find", "size"}, {"power", r.solve_power}};
  } else {
    json["solve"] = {{"find", "level"}, {"size", r.solve_size}, {"power", r.solve_power}};
  }
  if (!r.solves(Solve::effect)) json["effect"] = effect_json(r);
  return json;
}


}  // namespace quorvan::cli

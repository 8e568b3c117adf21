#include "cli/request.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include "cli/numbers.h"
#include "cli/options.h"

namespace quorvan::cli {
namespace {

// The ways a test takes its effect, in the order the help names them.
const std::vector<EffectWay>& ways_of(Test test) { return descriptor(test).ways; }

std::string dashed(EffectWay way) { return std::string("--") + effect_option(way); }

// "--a, --b or --c"
std::string alternatives(const std::vector<std::string>& options) {
  std::string text;
  for (std::size_t i = 0; i < options.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == options.size() ? " or " : ", ") + options[i];
  }
  return text;
}

double required_value(const OptionTexts& texts, std::string_view option, const std::string& needed_by = "") {
  if (!texts.has(option)) require_option(texts, option, needed_by);
  return option_value(texts, option);
}

// The option of a design parameter: "levels_a" is --levels-a.
std::string option_of(const DesignParameter& parameter) {
  std::string option = std::string("--") + parameter.name;
  std::replace(option.begin(), option.end(), '_', '-');
  return option;
}

std::int32_t required_count(const OptionTexts& texts, const std::string& option) {
  return static_cast<std::int32_t>(required_value(texts, option));
}

void read_parameter(const OptionTexts& texts, const DesignParameter& parameter, DesignParameters& design) {
  const std::string option = option_of(parameter);
  switch (parameter.field) {
    case DesignField::groups:
      design.groups = required_count(texts, option);
      return;
    case DesignField::levels_b:
      design.levels_b = required_count(texts, option);
      return;
    case DesignField::interactions:
      design.interactions = texts.has(option);
      return;
    case DesignField::df1:
      design.df1 = required_value(texts, option);
      return;
    case DesignField::c1:
      design.c1 = required_value(texts, option);
      return;
    case DesignField::c0:
      design.c0 = required_value(texts, option);
      return;
    case DesignField::p1:
      design.p1 = required_value(texts, option);
      return;
    case DesignField::ratio:
      if (texts.has(option)) design.ratio = option_value(texts, option);
      return;
  }
}

// The test's design parameters, in the order its descriptor lists them.
void read_design(const OptionTexts& texts, Request& r) {
  for (const DesignParameter& parameter : descriptor(texts.test).parameters) read_parameter(texts, parameter, r.design);
}

Format format_of(const OptionTexts& texts) {
  const std::string& text = texts.values.at("--format");
  if (text == "text") return Format::text;
  if (text == "csv") return Format::csv;
  if (text == "json") return Format::json;
  reject_option(texts, "--format", text);
}

// The least size a test can show: the correlation test has none below 3 pairs.
std::int32_t least_size(Test test) { return descriptor(test).least_size; }

[[noreturn]] void below_least_size(const OptionTexts& texts, const std::string& option, const std::string& text) {
  throw UsageError(option + " '" + text + "': the test " + test_name(texts.test) + " needs sizes of at least " +
                   std::to_string(least_size(texts.test)));
}

SizeRange size_range_of(const OptionTexts& texts) {
  const std::string& text = texts.values.at("--sizes");
  const std::vector<std::string_view> parts = split(text, ':');
  if (parts.size() < 2 || parts.size() > 3) reject_option(texts, "--sizes", text);
  std::array<std::int64_t, 3> numbers{0, 0, 1};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::optional<std::int64_t> number = read_whole(parts[i]);
    if (!number || *number < 1 || *number > LARGEST_SAMPLE_SIZE) reject_option(texts, "--sizes", text);
    numbers[i] = *number;
  }
  if (numbers[0] > numbers[1]) reject_option(texts, "--sizes", text);
  if (numbers[0] < least_size(texts.test)) below_least_size(texts, "--sizes", text);
  return SizeRange{static_cast<std::int32_t>(numbers[0]), static_cast<std::int32_t>(numbers[1]),
                   static_cast<std::int32_t>(numbers[2])};
}

void read_solve(const OptionTexts& texts, Request& r) {
  if (texts.values.at("--solve") != "effect") reject_option(texts, "--solve", texts.values.at("--solve"));
  if (texts.has("--sizes")) throw UsageError("--sizes: not with --solve effect, which takes --size and --power");
  for (const EffectWay way : ways_of(texts.test)) {
    if (texts.has(dashed(way))) throw UsageError(dashed(way) + ": not with --solve effect, which finds the effect");
  }
  if (texts.has("--sd")) throw UsageError("--sd: not with --solve effect, which finds the effect");
  r.solve_size = static_cast<std::int32_t>(required_value(texts, "--size", "--solve effect"));
  r.solve_power = required_value(texts, "--power", "--solve effect");
  if (*r.solve_size < least_size(texts.test)) below_least_size(texts, "--size", texts.values.at("--size"));
}

void read_plan(const OptionTexts& texts, Request& r) {
  if (texts.has("--solve")) {
    read_solve(texts, r);
    return;
  }
  if (texts.has("--size")) {
    throw UsageError("--size: only with --solve effect or --plot-against; a table takes --power or --sizes");
  }
  const bool target = texts.has("--power");
  const bool range = texts.has("--sizes");
  if (target && range) throw UsageError("--power and --sizes: give one of them, not both");
  if (!target && !range) throw UsageError("--power or --sizes: missing; give a power target or a size range");
  if (target) {
    r.plan = PowerTarget{option_value(texts, "--power")};
  } else {
    r.plan = size_range_of(texts);
  }
}

void check_effects(const OptionTexts& texts, const Request& r) {
  if (r.design.groups > MAX_EFFECTS) {
    throw UsageError("--effects: at most " + std::to_string(MAX_EFFECTS) + " effects; with " +
                     std::to_string(r.design.groups) + " give --range, --delta or --f");
  }
  if (r.values.size() != static_cast<std::size_t>(r.design.groups)) {
    const char* each = r.test == Test::twoway ? "level of factor A" : r.test == Test::blocks ? "treatment" : "group";
    throw UsageError("--effects '" + texts.values.at("--effects") + "': expects " + std::to_string(r.design.groups) +
                     " numbers separated by commas, one per " + each);
  }
  if (effects_sum_of_squares(r.values) <= 0) throw UsageError("--effects: the effects are all equal");
}

void check_second_proportions(const Request& r) {
  for (const double p2 : r.values) {
    if (p2 == r.design.p1) throw UsageError("--p2 '" + shortest(p2) + "': expects a proportion other than --p1");
  }
}

// The one way the effect is given, its values, and --sd where that way needs it.
void read_effect(const OptionTexts& texts, Request& r) {
  std::vector<std::string> given;
  std::vector<std::string> all;
  for (const EffectWay way : ways_of(texts.test)) {
    all.push_back(dashed(way));
    if (!texts.has(dashed(way))) continue;
    given.push_back(dashed(way));
    r.way = way;
  }
  if (given.empty()) throw UsageError("effect missing: give " + alternatives(all));
  if (given.size() > 1) throw UsageError(alternatives(given) + ": give the effect one way only");
  r.values = option_values(texts, dashed(r.way));
  if (takes_sd(r.way)) {
    r.sd = required_value(texts, "--sd", dashed(r.way));
  } else if (texts.has("--sd")) {
    throw UsageError("--sd: not with " + dashed(r.way) + "; the standard deviation goes with " +
                     (texts.test == Test::paired ? "--difference" : "--effects or --range"));
  }
  if (r.way == EffectWay::effects) check_effects(texts, r);
  if (r.way == EffectWay::p2) check_second_proportions(r);
}

// A plot of the tables: not of --solve, and over two sizes at least.
void read_plot(const OptionTexts& texts, Request& r) {
  if (texts.has("--effect-range")) throw UsageError("--effect-range: only with --plot-against");
  if (!texts.has("--plot")) {
    if (texts.has("--force")) throw UsageError("--force: only with --plot, whose file it replaces");
    return;
  }
  if (r.solve_size) throw UsageError("--plot: not with --solve effect, which computes no power curve");
  const auto* range = std::get_if<SizeRange>(&r.plan);
  if (range && range->start == range->largest) {
    throw UsageError("--sizes '" + texts.values.at("--sizes") + "': a plot needs a range of two sizes or more");
  }
  r.plot = PlotRequest{texts.values.at("--plot"), texts.has("--force"), std::nullopt};
}

// The measure named by --plot-against: the one each test takes as a single
// number, or D for the designs of analysis of variance.
EffectWay swept_measure(const OptionTexts& texts) {
  const std::string& text = texts.values.at("--plot-against");
  const std::vector<EffectWay>& ways = ways_of(texts.test);
  const bool variance = std::find(ways.begin(), ways.end(), EffectWay::delta) != ways.end();
  if (text == "delta" && variance) return EffectWay::delta;
  if (text != "effect") reject_option(texts, "--plot-against", text);
  return descriptor(texts.test).single_measure;
}

// LO:HI of --effect-range, both above 0 and values that the measure's own
// option takes.
std::pair<double, double> effect_range_of(const OptionTexts& texts, EffectWay measure) {
  const std::string& text = texts.values.at("--effect-range");
  const std::vector<std::string_view> parts = split(text, ':');
  std::optional<double> low;
  std::optional<double> high;
  if (parts.size() == 2) {
    low = read_real(parts[0]);
    high = read_real(parts[1]);
  }
  const std::string option = dashed(measure);
  const auto taken = [&](const std::optional<double>& x) { return x && *x > 0 && option_accepts(texts, option, *x); };
  if (!taken(low) || !taken(high) || *low >= *high) {
    throw UsageError("--effect-range '" + text + "': expects LO:HI with 0 < LO < HI, each a value of " + option +
                     " (" + accepted_values(texts, option) + ")");
  }
  return {*low, *high};
}

// The sizes of --plot-against, each one at which the test has a power.
std::vector<std::int32_t> swept_sizes(const OptionTexts& texts, const Request& r) {
  if (!texts.has("--size")) require_option(texts, "--size", "--plot-against");
  std::vector<std::int32_t> sizes;
  for (const double value : option_values(texts, "--size")) {
    const auto size = static_cast<std::int32_t>(value);
    const std::string text = std::to_string(size);
    if (size < least_size(r.test)) below_least_size(texts, "--size", text);
    const Design design = descriptor(r.test).make_design(r.design, 1);
    const auto* f_test = std::get_if<FTestDesign>(&design);
    if (f_test != nullptr && f_test->denominator_df(size) < 1) {
      throw UsageError("--size '" + text + "': the test " + test_name(r.test) +
                       " has no error degrees of freedom at this size");
    }
    sizes.push_back(size);
  }
  return sizes;
}

// --plot-against: power against the effect, which takes neither a plan, an
// effect nor a format.
void read_sweep(const OptionTexts& texts, Request& r) {
  if (!texts.has("--plot")) require_option(texts, "--plot", "--plot-against");
  const std::string varies = "which varies the effect over --effect-range";
  std::vector<std::pair<std::string, std::string>> refused = {{"--power", "which takes --size"},
                                                              {"--sizes", "which takes --size"},
                                                              {"--solve", "which takes --size"},
                                                              {"--format", "which writes only the plot"},
                                                              {"--sd", varies}};
  for (const EffectWay way : ways_of(texts.test)) refused.emplace_back(dashed(way), varies);
  const auto given =
      std::find_if(refused.begin(), refused.end(), [&](const auto& entry) { return texts.has(entry.first); });
  if (given != refused.end()) throw UsageError(given->first + ": not with --plot-against, " + given->second);
  EffectSweep sweep;
  sweep.measure = swept_measure(texts);
  if (!texts.has("--effect-range")) require_option(texts, "--effect-range", "--plot-against");
  std::tie(sweep.low, sweep.high) = effect_range_of(texts, sweep.measure);
  r.way = sweep.measure;
  sweep.sizes = swept_sizes(texts, r);
  r.plot = PlotRequest{texts.values.at("--plot"), texts.has("--force"), sweep};
}

}  // namespace

Request request_from(const OptionTexts& texts) {
  Request r;
  r.test = texts.test;
  if (texts.has("--level")) r.design.level = option_value(texts, "--level");
  if (texts.has("--format")) r.format = format_of(texts);
  read_design(texts, r);
  if (texts.has("--plot-against")) {
    read_sweep(texts, r);
    return r;
  }
  read_plan(texts, r);
  if (!r.solve_size) read_effect(texts, r);
  read_plot(texts, r);
  return r;
}

std::optional<Test> test_named(std::string_view name) {
  const TestDescriptor* test = descriptor_named(name);
  if (test == nullptr) return std::nullopt;
  return test->test;
}

}  // namespace quorvan::cli

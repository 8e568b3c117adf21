#include "cli/request.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include "cli/numbers.h"
#include "cli/options.h"
#include "render/answer_details.h"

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
std::string option_of(const ParameterSpec& parameter) { return option_name(parameter.name); }

// The value of a choice option, as `choices` spell its words.
template <typename Value, std::size_t N>
Value choice_of(const OptionTexts& texts, const std::string& option, const std::array<Choice<Value>, N>& choices) {
  const std::string& text = texts.values.at(option);
  const std::optional<Value> value = chosen(choices, text);
  if (!value) reject_option(texts, option, text);
  return *value;
}

// A refusal of the engine as one line: its fields spelt as options, the
// value given quoted where it shows one, or the design options given.
[[noreturn]] void refuse(const OptionTexts& texts, const Refusal& refusal);

// The value of a choice option, one of the parameter's words.
std::string choice_word(const OptionTexts& texts, const ParameterSpec& parameter) {
  const std::string option = option_of(parameter);
  const std::string& text = texts.values.at(option);
  if (parameter.open_words) return text;
  for (const ChoiceWord& choice : parameter.choices) {
    if (choice.word == text) return text;
  }
  reject_option(texts, option, text);
}

// A parameter given, read as its kind; one left out keeps its default (the
// test's defaults are in place), or is missing.
void read_parameter(const OptionTexts& texts, const ParameterSpec& parameter, ParameterValues& design) {
  const std::string option = option_of(parameter);
  if (parameter.kind == ParameterKind::flag) {
    design.set(parameter.name, texts.has(option));
    return;
  }
  if (!texts.has(option)) {
    if (!parameter.default_value && !parameter.optional) require_option(texts, option, "");
    return;
  }
  if (parameter.kind == ParameterKind::choice) {
    design.set(parameter.name, choice_word(texts, parameter));
    return;
  }
  const bool numbers = parameter.kind == ParameterKind::list || parameter.kind == ParameterKind::matrix;
  if (numbers) {
    design.set(parameter.name, option_values(texts, option));
  } else {
    design.set(parameter.name, option_value(texts, option));
  }
}

// The design options given, as "--levels-a 3 --effect interaction".
std::string design_options_given(const OptionTexts& texts) {
  std::string given;
  for (const ParameterSpec& parameter : descriptor(texts.test).parameters) {
    const std::string option = option_of(parameter);
    if (!texts.has(option)) continue;
    const std::string& text = texts.values.at(option);
    given += (given.empty() ? "" : " ") + option + (text.empty() ? "" : " " + text);
  }
  return given.empty() ? "--test " + std::string(test_name(texts.test)) : given;
}

void refuse(const OptionTexts& texts, const Refusal& refusal) {
  const std::string message =
      spelt_message(refusal.message, [](std::string_view name) { return option_name(name); });
  const std::string option = option_name(refusal.field);
  switch (refusal.shows) {
    case RefusalShows::design:
      throw UsageError(design_options_given(texts) + ": " + message);
    case RefusalShows::message:
      throw UsageError(message);
    case RefusalShows::field_and_value: {
      const std::string value = refusal.value.empty() ? texts.values.at(option) : refusal.value;
      throw UsageError(option + " '" + value + "': " + message);
    }
    case RefusalShows::field:
      break;
  }
  throw UsageError(option + ": " + message);
}

// Whether --solve asks for `parameter` (the test's parameter search).
bool solved_parameter(const OptionTexts& texts, const ParameterSpec& parameter) {
  const std::optional<ParameterSearch>& search = descriptor(texts.test).parameter_search;
  return search && texts.has("--solve") && parameter.name == search->parameter &&
         texts.values.at("--solve") == parameter_search_word(texts.test);
}

// The test's design parameters, in the order its descriptor lists them, each
// checked as it is read, then the engine's refusals of the design (the
// twoway interaction without interactions in the model, Q above P).
void read_design(const OptionTexts& texts, Request& r) {
  for (const ParameterSpec& parameter : descriptor(texts.test).parameters) {
    if (solved_parameter(texts, parameter)) {
      // The search finds it: the design holds its least value until then.
      const std::string option = option_of(parameter);
      if (texts.has(option)) throw UsageError(option + ": not with --solve " + texts.values.at("--solve") + ", which finds it");
      r.design.set(parameter.name, parameter.domain.low);
      continue;
    }
    read_parameter(texts, parameter, r.design);
  }
  const std::vector<Refusal> refusals = design_refusals(r.test, r.design);
  if (!refusals.empty()) refuse(texts, refusals.front());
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

constexpr std::array<Choice<Solve>, 3> SOLVES = {{{"effect", Solve::effect}, {"size", Solve::size}, {"level", Solve::level}}};

// The options that go with a way of giving the effect, besides the way's
// own, and that are not a design parameter of `test` (whose --sd may be its own).
std::vector<std::string> companion_options(Test test) {
  std::vector<std::string> options;
  for (const ParameterSpec* spec : effect_companions(descriptor(test))) options.push_back(option_name(spec->name));
  return options;
}

// Whether `spec` goes with some of the test's ways rather than with its design.
bool is_effect_companion(Test test, const ParameterSpec& spec) {
  const std::vector<const ParameterSpec*> companions = effect_companions(descriptor(test));
  return std::find(companions.begin(), companions.end(), &spec) != companions.end();
}

// A size of --solve or --plot-against at which the test has a power: not
// below its least size, and for an F test with error degrees of freedom.
void check_size_has_test(const OptionTexts& texts, const Request& r, std::int32_t size) {
  const std::string text = std::to_string(size);
  if (size < least_size(r.test)) below_least_size(texts, "--size", text);
  const Design design = descriptor(r.test).make_design(r.design, 1);
  const auto* f_test = std::get_if<FTestDesign>(&design);
  if (f_test != nullptr && f_test->denominator_df(size) < 1) {
    throw UsageError("--size '" + text + "': the test " + test_name(r.test) +
                     " has no error degrees of freedom at this size");
  }
}

// --solve effect takes --size and --power and no effect; --solve size takes
// --power and the effect; --solve level takes --size, --power and the
// effect, but no level.
void read_solve(const OptionTexts& texts, Request& r) {
  const std::string word = parameter_search_word(texts.test);
  r.solve = !word.empty() && texts.values.at("--solve") == word ? Solve::parameter : choice_of(texts, "--solve", SOLVES);
  const std::string solve = "--solve " + texts.values.at("--solve");
  const bool sized = *r.solve != Solve::size;
  if (texts.has("--sizes")) {
    throw UsageError("--sizes: not with " + solve + ", which takes " + (sized ? "--size and --power" : "--power"));
  }
  if (*r.solve == Solve::effect) {
    for (const EffectWay way : ways_of(texts.test)) {
      if (texts.has(dashed(way))) throw UsageError(dashed(way) + ": not with --solve effect, which finds the effect");
    }
    for (const std::string& option : companion_options(texts.test)) {
      if (texts.has(option)) throw UsageError(option + ": not with --solve effect, which finds the effect");
    }
  }
  if (*r.solve == Solve::level && texts.has("--level")) {
    throw UsageError("--level: not with --solve level, which finds the level");
  }
  if (sized) {
    r.solve_size = static_cast<std::int32_t>(required_value(texts, "--size", solve));
    if (r.solve_size < least_size(texts.test)) below_least_size(texts, "--size", texts.values.at("--size"));
  } else if (texts.has("--size")) {
    throw UsageError("--size: not with --solve size, which finds the size");
  }
  r.solve_power = required_value(texts, "--power", solve);
}

void read_plan(const OptionTexts& texts, Request& r) {
  if (texts.has("--solve")) {
    read_solve(texts, r);
    return;
  }
  if (texts.has("--size")) {
    throw UsageError(
        "--size: only with --solve effect, --solve level or --plot-against; a table takes --power or --sizes");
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

// The companion of a way besides --sd (--r2-reduced of --r2-full): given
// only with its way, and then needed.
void read_companion(const OptionTexts& texts, Request& r) {
  const ParameterSpec* own = effect_way(r.way).companion;
  for (const EffectWay way : ways_of(texts.test)) {
    const ParameterSpec* companion = effect_way(way).companion;
    if (companion == nullptr || companion == own || !texts.has(option_name(companion->name))) continue;
    throw UsageError(option_name(companion->name) + ": only with " + dashed(way));
  }
  if (own != nullptr) r.reduced = required_value(texts, option_name(own->name), dashed(r.way));
}

// Whether the request searches for the smallest size reaching a power.
bool searches_size(const Request& r) {
  return r.solve ? *r.solve == Solve::size : std::holds_alternative<PowerTarget>(r.plan);
}

// The engine's refusals of the effect: of each value, or of the list that
// makes one effect; and for a search of the size, those of the search.
void check_effect(const OptionTexts& texts, const Request& r) {
  const ParameterKind kind = effect_way(r.way).kind;
  const bool one_effect = kind == ParameterKind::list || kind == ParameterKind::matrix;
  const std::vector<double> values = one_effect ? std::vector<double>{0} : r.values;
  for (const double value : values) {
    const Effect effect{r.way, value, one_effect ? std::span<const double>(r.values) : std::span<const double>(), r.sd,
                        r.reduced};
    const std::vector<Refusal> refusals = effect_refusals(r.test, r.design, effect);
    if (!refusals.empty()) refuse(texts, refusals.front());
    if (!searches_size(r)) continue;
    const std::vector<Refusal> search = size_search_refusals(r.test, r.design, effect);
    if (!search.empty()) refuse(texts, search.front());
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
  const char* refused = effect_way_refused(r.test, r.design, r.way);
  if (refused != nullptr) throw UsageError(dashed(r.way) + ": " + refused);
  r.values = option_values(texts, dashed(r.way));
  const std::string sd = option_name(sd_spec().name);
  if (takes_sd(r.way)) {
    r.sd = required_value(texts, sd, dashed(r.way));
  } else if (texts.has(sd) && is_effect_companion(texts.test, sd_spec())) {
    std::vector<std::string> with_sd;
    for (const EffectWay way : ways_of(texts.test)) {
      if (takes_sd(way)) with_sd.push_back(dashed(way));
    }
    throw UsageError(sd + ": not with " + dashed(r.way) + "; the standard deviation goes with " +
                     alternatives(with_sd));
  }
  const ParameterSpec* companion = effect_way(r.way).companion;
  if (companion != nullptr && texts.has(option_name(companion->name))) {
    r.reduced = option_value(texts, option_name(companion->name));
  }
  check_effect(texts, r);
  read_companion(texts, r);
}

// A plot of the tables: not of --solve, and over two sizes at least.
void read_plot(const OptionTexts& texts, Request& r) {
  if (texts.has("--effect-range")) throw UsageError("--effect-range: only with --plot-against");
  if (!texts.has("--plot")) {
    if (texts.has("--force")) throw UsageError("--force: only with --plot, whose file it replaces");
    return;
  }
  if (r.solve) {
    throw UsageError("--plot: not with --solve " + texts.values.at("--solve") + ", which computes no power curve");
  }
  const auto* range = std::get_if<SizeRange>(&r.plan);
  if (range && range->start == range->largest) {
    throw UsageError("--sizes '" + texts.values.at("--sizes") + "': a plot needs a range of two sizes or more");
  }
  r.plot = PlotRequest{texts.values.at("--plot"), texts.has("--force"), std::nullopt};
}

// The measure named by --plot-against: "effect", the one the design takes as
// a single number, or a way the test lets a plot go along by its name (delta).
EffectWay swept_measure(const OptionTexts& texts, const Request& r) {
  const std::string& text = texts.values.at("--plot-against");
  if (text == "effect") return plotted_measure(r.test, r.design);
  const std::optional<EffectWay> measure = swept_measure_named(descriptor(texts.test), text);
  if (!measure) reject_option(texts, "--plot-against", text);
  return *measure;
}

// LO:HI of --effect-range, values of the measure's domain, LO below HI.
std::pair<double, double> effect_range_of(const OptionTexts& texts, EffectWay measure) {
  const std::vector<std::string_view> parts = split(texts.values.at("--effect-range"), ':');
  const double unread = std::numeric_limits<double>::quiet_NaN();  // outside every domain
  const double low = parts.size() == 2 ? read_real(parts[0]).value_or(unread) : unread;
  const double high = parts.size() == 2 ? read_real(parts[1]).value_or(unread) : unread;
  const std::vector<Refusal> refusals = effect_range_refusals(measure, low, high);
  if (!refusals.empty()) refuse(texts, refusals.front());
  return {low, high};
}

// The sizes of --plot-against, each one at which the test has a power.
std::vector<std::int32_t> swept_sizes(const OptionTexts& texts, const Request& r) {
  if (!texts.has("--size")) require_option(texts, "--size", "--plot-against");
  std::vector<std::int32_t> sizes;
  for (const double value : option_values(texts, "--size")) {
    const auto size = static_cast<std::int32_t>(value);
    check_size_has_test(texts, r, size);
    sizes.push_back(size);
  }
  return sizes;
}

// The question's power target in the design parameters that follow it.
void follow_power(const OptionTexts& texts, Request& r, double power) {
  const auto given = [&](std::string_view name) { return texts.has(option_name(name)); };
  const std::vector<Refusal> refusals = follow_power_target(r.test, r.design, given, power);
  if (!refusals.empty()) refuse(texts, refusals.front());
}

// Refuses the first option of `refused` given with --plot-against, with why.
using RefusedOptions = std::vector<std::pair<std::string, std::string>>;
void refuse_with_plot_against(const OptionTexts& texts, const RefusedOptions& refused) {
  const auto given =
      std::find_if(refused.begin(), refused.end(), [&](const auto& entry) { return texts.has(entry.first); });
  if (given != refused.end()) throw UsageError(given->first + ": not with --plot-against, " + given->second);
}

// The effect's options, refused with --plot-against for `why`.
void add_effect_options(const OptionTexts& texts, const std::string& why, RefusedOptions& refused) {
  for (const std::string& option : companion_options(texts.test)) refused.emplace_back(option, why);
  for (const EffectWay way : ways_of(texts.test)) refused.emplace_back(dashed(way), why);
}

// --plot-against information: the design's boundaries, which take neither
// a plan, an effect, a size nor a format; --power is the design's power.
void read_boundary_plot(const OptionTexts& texts, Request& r) {
  if (descriptor(r.test).boundaries == nullptr) {
    throw UsageError("--plot-against 'information': only for a design with several looks (--test sequential)");
  }
  if (!texts.has("--plot")) require_option(texts, "--plot", "--plot-against");
  const std::string draws = "which draws the boundaries alone";
  RefusedOptions refused = {{"--sizes", draws},        {"--solve", draws},
                            {"--size", draws},         {"--format", "which writes only the plot"},
                            {"--effect-range", draws}};
  add_effect_options(texts, "whose boundaries do not depend on the effect", refused);
  refuse_with_plot_against(texts, refused);
  if (texts.has("--power")) follow_power(texts, r, option_value(texts, "--power"));
  r.plot = PlotRequest{texts.values.at("--plot"), texts.has("--force"), std::nullopt, true};
}

// --plot-against: power against the effect, which takes neither a plan, an
// effect nor a format.
void read_sweep(const OptionTexts& texts, Request& r) {
  if (!texts.has("--plot")) require_option(texts, "--plot", "--plot-against");
  RefusedOptions refused = {{"--power", "which takes --size"},
                            {"--sizes", "which takes --size"},
                            {"--solve", "which takes --size"},
                            {"--format", "which writes only the plot"}};
  add_effect_options(texts, "which varies the effect over --effect-range", refused);
  refuse_with_plot_against(texts, refused);
  EffectSweep sweep;
  sweep.measure = swept_measure(texts, r);
  if (!texts.has("--effect-range")) require_option(texts, "--effect-range", "--plot-against");
  std::tie(sweep.low, sweep.high) = effect_range_of(texts, sweep.measure);
  r.way = sweep.measure;
  sweep.sizes = swept_sizes(texts, r);
  r.plot = PlotRequest{texts.values.at("--plot"), texts.has("--force"), sweep};
}

// The question the request asks of its design, for the engine's refusals.
Question question_of(const Request& r) {
  if (r.sweeps_effect()) {
    const std::vector<std::int32_t>& sizes = r.plot->sweep->sizes;
    return {Asks::curves, sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end())};
  }
  if (r.solves(Solve::effect)) return {Asks::effect, r.solve_size, r.solve_power};
  if (r.solves(Solve::size)) return {Asks::size, 0, r.solve_power};
  if (r.solves(Solve::level)) return {Asks::level, r.solve_size, r.solve_power};
  if (const auto* range = std::get_if<SizeRange>(&r.plan)) return {Asks::sizes, last_walked_size(*range)};
  return {Asks::power_target, 0, std::get<PowerTarget>(r.plan).power};
}

// The engine's refusals of what is asked of the design.
void check_question(const OptionTexts& texts, const Request& r) {
  const std::vector<Refusal> refusals = question_refusals(r.test, r.design, question_of(r));
  if (!refusals.empty()) refuse(texts, refusals.front());
}

}  // namespace

Request request_from(const OptionTexts& texts) {
  Request r;
  r.test = texts.test;
  r.design = defaults_of(descriptor(r.test));
  if (texts.has("--level")) r.design.set("level", option_value(texts, "--level"));
  if (texts.has("--format")) r.format = format_of(texts);
  read_design(texts, r);
  if (texts.has("--plot-against") && texts.values.at("--plot-against") == "information") {
    read_boundary_plot(texts, r);
    return r;
  }
  if (texts.has("--plot-against")) {
    read_sweep(texts, r);
    check_question(texts, r);
    return r;
  }
  read_plan(texts, r);
  if (!r.solves(Solve::effect)) read_effect(texts, r);
  if (r.solves(Solve::level) || r.solves(Solve::parameter)) check_size_has_test(texts, r, r.solve_size);
  follow_power(texts, r, question_of(r).power);
  check_question(texts, r);
  read_plot(texts, r);
  return r;
}

std::optional<Test> test_named(std::string_view name) {
  const TestDescriptor* test = descriptor_named(name);
  if (test == nullptr) return std::nullopt;
  return test->test;
}

}  // namespace quorvan::cli

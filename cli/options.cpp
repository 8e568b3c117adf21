#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <sstream>

#include "cli/numbers.h"
#include "cli/output.h"
#include "power/plan.h"
#include "render/answer_details.h"

namespace quorvan::cli {
namespace {

// What an option's value must be.
enum class Accepts {
  test,
  format,
  solve,
  size_range,
  flag,            // no value
  fraction,        // 0 < x < 1
  positive,        // x > 0
  nonzero,         // x ≠ 0
  effects,         // any numbers, as a list
  cell_means,      // any numbers, as a list of A·B
  from_zero,       // 0 ≤ x < 1
  alternative,     // two-sided, greater or less
  two_way_effect,  // a, b or interaction
  correlation,     // 0 < |x| < 1
  count,           // a whole number from 2
  positive_whole,  // a whole number from 1
  whole,           // any 32-bit whole number
  file,            // a file name
  plot_against,    // the measure along a plot's horizontal axis
  effect_range,    // LO:HI, checked against the measure plotted
  parameter,       // a parameter of the catalogue: its kind and domain say
};

constexpr std::string_view COMMON = "Options";
constexpr std::string_view DESIGN = "Design (DESIGN)";
constexpr std::string_view EFFECT = "Effect, one way (EFFECT)";
constexpr std::string_view PLOT = "Plot (power curves as an SVG picture)";

struct OptionEntry {
  std::string name;
  std::string value_name;
  std::string meaning;
  Accepts accepts;
  std::string_view group;
  std::vector<Test> tests;  // the tests that take it; empty: every test
  bool listed = false;      // a comma-separated list: one table per value
  std::string note = "";
  std::optional<ParameterSpec> spec = std::nullopt;  // with Accepts::parameter: its kind and domain
};

// The options every test takes, before its design's.
const std::vector<OptionEntry>& common_options() {
  static const std::vector<OptionEntry> table = {
      {"--test", "TEST", "the test", Accepts::test, COMMON, {}},
      {"--level", "A", "level of the test", Accepts::parameter, COMMON, {}, false, "default 0.05", level_spec()},
      {"--power", "P", "power target: the rows of the search for the smallest size that reaches it",
       Accepts::fraction, COMMON, {}},
      {"--sizes", "START:LARGEST[:INCREMENT]", "a row per size (the increment is 1 when left out)",
       Accepts::size_range, COMMON, {}},
      {"--format", "FORMAT", "output", Accepts::format, COMMON, {}, false, "default text"},
      {"--solve", "WHAT", "effect: the smallest effect that reaches the power of --power at --size; size: the "
       "smallest size that reaches --power with the effect given; level: the level at which --size reaches "
       "--power with the effect given", Accepts::solve, COMMON, {}},
      {"--size", "N", "sample size of --solve effect and --solve level, or the sizes of --plot-against separated "
       "by commas (one curve each): per cell, pairs, the first group's size, or all the observations",
       Accepts::positive_whole, COMMON, {}},
  };
  return table;
}

// The options of plots, after the effect's.
const std::vector<OptionEntry>& plot_options() {
  static const std::vector<OptionEntry> table = {
      {"--plot", "FILE", "write the power curves to FILE as an SVG picture; with --power or --sizes one curve per "
       "effect value against the sample size, the table still going to standard output", Accepts::file, PLOT, {}},
      {"--force", "", "replace FILE when it exists", Accepts::flag, PLOT, {}, false,
       "an existing file is kept when left out"},
      {"--plot-against", "effect", "plot power against the effect measure over --effect-range instead, one curve "
       "per --size; or, with information, a design's boundaries against the information fraction; nothing goes "
       "to standard output", Accepts::plot_against, PLOT, {}},
      {"--effect-range", "LO:HI", "the span of the effect measure along the plot of --plot-against",
       Accepts::effect_range, PLOT, {}},
  };
  return table;
}

// A catalogue's parameter (or effect way, or companion) of `test` as an option.
OptionEntry parameter_option(Test test, const ParameterSpec& spec, std::string_view group, bool listed) {
  const auto dashed = [](std::string_view name) { return option_name(name); };
  const std::string meaning(meaning_in(descriptor(test), spec.name, spec.meaning));
  return {option_name(spec.name),
          std::string(spec.symbol),
          spelt_message(meaning, dashed),
          spec.kind == ParameterKind::flag ? Accepts::flag : Accepts::parameter,
          group,
          {test},
          listed,
          spelt_message(std::string(spec.default_words), dashed),
          spec};
}

// The effect's options of `test`: the ways that take --sd, --sd, then the
// others, each followed by its own companion.
void add_effect_options(Test test, std::vector<OptionEntry>& options) {
  const std::vector<EffectWay>& ways = descriptor(test).ways;
  const auto add_way = [&](EffectWay way) {
    const ParameterSpec spec = way_spec(descriptor(test), way);
    options.push_back(parameter_option(test, spec, EFFECT, spec.kind == ParameterKind::number));
    if (const ParameterSpec* companion = effect_way(way).companion) {
      options.push_back(parameter_option(test, *companion, EFFECT, false));
    }
  };
  bool any_sd = false;
  for (const EffectWay way : ways) {
    if (!effect_way(way).takes_sd) continue;
    add_way(way);
    any_sd = true;
  }
  if (any_sd) options.push_back(parameter_option(test, sd_spec(), EFFECT, false));
  for (const EffectWay way : ways) {
    if (!effect_way(way).takes_sd) add_way(way);
  }
}

// The options of `test` (or, without one, those every test takes), in the
// order its help lists them: derived from its catalogue entry.
std::vector<OptionEntry> build_options(std::optional<Test> test) {
  std::vector<OptionEntry> options = common_options();
  if (test) {
    for (const ParameterSpec& spec : descriptor(*test).parameters) {
      options.push_back(parameter_option(*test, spec, DESIGN, false));
    }
    add_effect_options(*test, options);
  }
  options.insert(options.end(), plot_options().begin(), plot_options().end());
  return options;
}

const std::vector<OptionEntry>& options_of(std::optional<Test> test) {
  static const std::vector<std::vector<OptionEntry>> all = [] {
    std::vector<std::vector<OptionEntry>> built = {build_options(std::nullopt)};
    for (const TestDescriptor& d : catalogue()) built.push_back(build_options(d.test));
    return built;
  }();
  return all.at(test ? static_cast<std::size_t>(*test) + 1 : 0);
}

// "a, b, c or d" ("a and b" with `last` " and ").
std::string joined(std::span<const std::string> words, const char* last = " or ") {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == words.size() ? last : ", ") + words[i];
  }
  return text;
}

// "anova, twoway, ... or proportions"
std::string test_names() {
  std::vector<std::string> names;
  for (const TestDescriptor& d : catalogue()) names.emplace_back(d.name);
  return joined(names);
}

// The measures --plot-against effect sweeps for a test: the one it takes as
// one number, then those of its other ways taking one number that its
// defaults refuse, which a design takes instead (plotted_measure).
std::vector<EffectWay> plotted_measures(const TestDescriptor& d) {
  std::vector<EffectWay> measures = {d.single_measure};
  const ParameterValues defaults = defaults_of(d);
  for (const EffectWay way : d.ways) {
    const bool instead = way != d.single_measure && effect_way(way).kind == ParameterKind::number &&
                         effect_way_refused(d.test, defaults, way) != nullptr;
    if (instead) measures.push_back(way);
  }
  return measures;
}

// What --plot-against accepts, from the catalogue: the measures the tests
// take as one number, each once in the catalogue's order, and the tests
// that take delta as well.
std::string plot_against_words() {
  std::vector<std::string> measures;
  std::vector<std::string> delta_tests;
  std::vector<std::string> boundary_tests;
  for (const TestDescriptor& d : catalogue()) {
    if (d.boundaries != nullptr) boundary_tests.emplace_back(d.name);
    for (const EffectWay way : plotted_measures(d)) {
      const std::string measure = effect_way(way).name;
      if (std::find(measures.begin(), measures.end(), measure) == measures.end()) measures.push_back(measure);
    }
    if (std::find(d.ways.begin(), d.ways.end(), EffectWay::delta) != d.ways.end()) delta_tests.emplace_back(d.name);
  }
  std::string words = "effect (the measure the test takes as one number: " + joined(measures) + "), delta for " +
                      joined(delta_tests, " and ");
  if (!boundary_tests.empty()) words += ", or information for " + joined(boundary_tests, " and ");
  return words;
}

// The parameters that tests' searches find, as --solve takes them
// ("; cluster-size with --test cluster").
std::string parameter_solve_words() {
  std::string words;
  for (const TestDescriptor& d : catalogue()) {
    if (d.parameter_search) {
      words += "; " + parameter_search_word(d.test) + " with --test " + d.name;
    }
  }
  return words;
}

std::string accepts_text(const OptionEntry& entry) {
  switch (entry.accepts) {
    case Accepts::test:
      return "one of " + test_names();
    case Accepts::format:
      return "text, csv or json";
    case Accepts::solve:
      return "effect, size or level" + parameter_solve_words();
    case Accepts::size_range:
      return "START:LARGEST[:INCREMENT], whole numbers from 1 to 2147483647, START not above LARGEST";
    case Accepts::flag:
      return "no value";
    case Accepts::fraction:
      return "a number strictly between 0 and 1";
    case Accepts::positive:
      return "a number above 0";
    case Accepts::nonzero:
      return "a number other than 0";
    case Accepts::effects:
      return "K numbers separated by commas, not all equal (at most 50)";
    case Accepts::cell_means:
      return "A*B numbers separated by commas, with an interaction";
    case Accepts::from_zero:
      return "a number from 0 up to but not including 1";
    case Accepts::alternative:
      return "two-sided, greater or less";
    case Accepts::two_way_effect:
      return "a, b or interaction";
    case Accepts::correlation:
      return "a number strictly between -1 and 1, other than 0";
    case Accepts::count:
      return "a whole number from 2 to 2147483647";
    case Accepts::positive_whole:
      return "a whole number from 1 to 2147483647";
    case Accepts::file:
      return "a file name";
    case Accepts::plot_against:
      return plot_against_words();
    case Accepts::effect_range:
      return "LO:HI, LO < HI, both values the measure plotted takes";
    case Accepts::parameter:
      return accepted_words(*entry.spec);
    case Accepts::whole:
      break;
  }
  return "a whole number from -2147483648 to 2147483647";
}

// What the option accepts, with the list form where it has one.
std::string expected_text(const OptionEntry& entry) {
  const std::string accepts = accepts_text(entry);
  return entry.listed ? accepts + ", or several separated by commas" : accepts;
}

const OptionEntry& option_entry(std::string_view name, Test test) {
  for (const OptionEntry& entry : options_of(test)) {
    if (entry.name == name) return entry;
  }
  throw std::logic_error("no option " + std::string(name));
}

// The tests that take the option `name`, as "a, b"; empty when none does.
std::string tests_taking(std::string_view name) {
  std::string names;
  for (const TestDescriptor& d : catalogue()) {
    for (const OptionEntry& entry : options_of(d.test)) {
      if (entry.name == name && !entry.tests.empty()) {
        names += (names.empty() ? "" : ", ") + std::string(d.name);
        break;
      }
    }
  }
  return names;
}

[[noreturn]] void reject(const OptionEntry& entry, std::string_view text) {
  throw UsageError(std::string(entry.name) + " '" + std::string(text) + "': expects " + expected_text(entry));
}

double whole_in(const OptionEntry& entry, std::string_view text, std::int64_t lowest) {
  const std::optional<std::int64_t> value = read_whole(text);
  if (!value || *value < lowest || *value > LARGEST_SAMPLE_SIZE) reject(entry, text);
  return static_cast<double>(*value);
}

bool within(const OptionEntry& entry, double x) {
  switch (entry.accepts) {
    case Accepts::fraction:
      return x > 0 && x < 1;
    case Accepts::from_zero:
      return x >= 0 && x < 1;
    case Accepts::positive:
      return x > 0;
    case Accepts::nonzero:
      return x != 0;
    case Accepts::correlation:
      return x != 0 && x > -1 && x < 1;
    case Accepts::parameter:
      return entry.spec->domain.contains(x);
    default:
      return true;
  }
}

// One value of the option `entry`, checked.
double checked_value(const OptionEntry& entry, std::string_view text) {
  switch (entry.accepts) {
    case Accepts::count:
      return whole_in(entry, text, 2);
    case Accepts::positive_whole:
      return whole_in(entry, text, 1);
    case Accepts::whole:
      return whole_in(entry, text, std::numeric_limits<std::int32_t>::min());
    case Accepts::parameter:
      if (entry.spec->domain.whole) return whole_in(entry, text, static_cast<std::int64_t>(entry.spec->domain.low));
      break;
    default:
      break;
  }
  const std::optional<double> value = read_real(text);
  if (!value || !within(entry, *value)) reject(entry, text);
  return *value;
}

// Descriptions are wrapped to fit beside the option column in 80 columns.
constexpr std::size_t OPTION_COLUMN = 24;
constexpr std::size_t DESCRIPTION_WIDTH = 78 - OPTION_COLUMN;

std::string wrapped(const std::string& text) {
  std::istringstream words(text);
  std::string result;
  std::string line;
  std::string word;
  while (words >> word) {
    if (!line.empty() && line.size() + 1 + word.size() > DESCRIPTION_WIDTH) {
      result += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return result + line;
}

std::string description(const OptionEntry& entry) {
  std::string text(entry.meaning);
  if (entry.accepts != Accepts::flag && entry.accepts != Accepts::solve) text += "; " + expected_text(entry);
  if (entry.listed) text += " (one table each)";
  if (!entry.note.empty()) text += "; " + std::string(entry.note);
  return wrapped(text);
}

const std::string& help_notes(Test test) { return descriptor(test).help_notes; }
const std::string& help_examples(Test test) { return descriptor(test).help_examples; }

std::string indented(std::string_view text) {
  std::string result = "  ";
  for (const char c : text) result += c == '\n' ? std::string("\n  ") : std::string(1, c);
  return result;
}

const std::string COMMON_NOTES =
    "The level of the test defaults to 0.05. --power P searches for the smallest\n"
    "size whose power reaches P and shows the rows of the search, as the dialogue\n"
    "does; --sizes shows one row per size. A list of values gives one table each.\n"
    "--solve effect finds the smallest detectable effect by a bracketing search on\n"
    "the exact power, to a relative tolerance of 1e-6 or better. --solve size finds\n"
    "the exact smallest size whose power reaches --power; --solve level the level\n"
    "at which --size reaches --power (to a relative 1e-10).\n"
    "Output: text (the dialogue's table lines), csv (a header, then one line per\n"
    "row with the power in full precision) or json (one object).\n"
    "--plot FILE also draws the power curves in an SVG picture: for a power target\n"
    "from the smallest size to 1.25 times the largest size reached (at least 5\n"
    "more), with the target line and each size reached marked; for --sizes over\n"
    "START to LARGEST. A curve holds the exact power at every size when it spans\n"
    "at most 400 sizes, otherwise at 400 sizes spread evenly over it.\n"
    "--plot-against effect plots power against the effect measure at 201 values\n"
    "from LO to HI, one curve per --size, and writes nothing to standard output.\n"
    "--plot-against information draws a design's boundaries (z) against the\n"
    "information fraction, its looks marked, and takes no effect.\n"
    "The file is written whole or not at all, and an existing one only with --force.";

// One form of a test's usage, "quorvan --test NAME DESIGN" and its options,
// within 80 columns: the options go to a line of their own when a long test
// name leaves them no room.
std::string usage_form(const std::string& lead, const std::string& command, const std::string& options) {
  const std::string line = lead + command + " " + options;
  return line.size() <= 80 ? line + "\n" : lead + command + "\n         " + options + "\n";
}

std::string usage_text(std::optional<Test> test) {
  if (!test) {
    return "Usage: quorvan --test TEST [DESIGN] EFFECT\n"
           "         (--power P | --sizes START:LARGEST[:INCREMENT])\n"
           "         [--level A] [--format text|csv|json] [--plot FILE.svg [--force]]\n"
           "       quorvan --test TEST [DESIGN] --solve effect --size N --power P\n"
           "       quorvan --test TEST [DESIGN] EFFECT --solve size --power P\n"
           "       quorvan --test TEST [DESIGN] EFFECT --solve level --size N --power P\n"
           "       quorvan --test TEST [DESIGN] --plot-against effect --effect-range LO:HI\n"
           "         --size N[,N...] --plot FILE.svg [--force] [--level A]\n"
           "       quorvan --test sequential [DESIGN] --plot-against information\n"
           "         --plot FILE.svg [--force] [--level A]\n"
           "       quorvan --test TEST --help\n"
           "       quorvan [transcript-name]      (the question-and-answer dialogue)\n";
  }
  const bool designed = !descriptor(*test).parameters.empty();
  const std::string start = "quorvan --test " + std::string(test_name(*test)) + (designed ? " DESIGN" : "");
  return usage_form("Usage: ", start, "EFFECT") +
         "         (--power P | --sizes START:LARGEST[:INCREMENT])\n"
         "         [--level A] [--format text|csv|json] [--plot FILE.svg [--force]]\n" +
         usage_form("       ", start, "--solve effect --size N --power P") +
         "         [--level A] [--format text|csv|json]\n" +
         usage_form("       ", start, "EFFECT --solve size --power P") +
         "         [--level A] [--format text|csv|json]\n" +
         usage_form("       ", start, "EFFECT --solve level --size N --power P") +
         "         [--format text|csv|json]\n" +
         usage_form("       ", start, "--plot-against effect") +
         "         --effect-range LO:HI --size N[,N...] --plot FILE.svg\n"
         "         [--force] [--level A]\n" +
         (descriptor(*test).boundaries == nullptr
              ? std::string()
              : "       " + start + " --plot-against information\n"
                "         --plot FILE.svg [--force] [--level A]\n");
}

class HelpFormatter : public CLI::Formatter {
 public:
  explicit HelpFormatter(std::optional<Test> test) : test_(test) { column_width(OPTION_COLUMN); }
  std::string make_usage(const CLI::App* /*app*/, std::string /*name*/) const override { return usage_text(test_); }

 private:
  std::optional<Test> test_;
};

std::string general_footer() {
  std::string tests = "Tests (quorvan --test TEST --help lists the options of each):\n";
  for (const TestDescriptor& d : catalogue()) {
    // A name wider than the column has the title on a line of its own.
    std::string name(d.name);
    name += name.size() < 13 ? std::string(13 - name.size(), ' ') : "\n" + std::string(15, ' ');
    tests += "  " + name + d.title + "\n";
  }
  return tests + "\n" + COMMON_NOTES + "\n\nExample:\n" + indented(help_examples(catalogue().front().test)) + "\n";
}

// What --plot-against plots a test's power against, from the catalogue,
// where the test's notes do not say it.
std::string plot_against_note(Test test) {
  if (help_notes(test).find("--plot-against effect") != std::string::npos) return "";
  const std::vector<EffectWay> measures = plotted_measures(descriptor(test));
  std::string note = std::string("\n--plot-against effect plots power against the values of --") +
                     effect_way(measures.front()).name;
  if (measures.size() == 1) return note + ".";
  std::vector<std::string> others;
  for (std::size_t i = 1; i < measures.size(); ++i) others.push_back("--" + std::string(effect_way(measures[i]).name));
  return note + ";\nwhere the design gives its effect another way, of " + joined(others) + ".";
}

// A test's help shows its own options only; the options every test shares
// are described once, in the general help.
std::string test_footer(Test test) {
  return help_notes(test) + plot_against_note(test) +
         "\n\nThe options every test takes (--level, --power, --sizes, --solve, --size,\n"
         "--format, --plot and the others) and the outputs: quorvan --help\n\nExamples:\n" +
         indented(help_examples(test)) + "\n";
}

// Whether a test's help lists the option of `group` (its design and effect).
bool listed_in_test_help(std::string_view group) { return group != COMMON && group != PLOT; }

// What a parser is made for: reading the options, or writing the help, which
// alone needs the descriptions, groups and notes (most of a parser's making).
enum class Purpose { parse, help };

// The option parser of `test`, or of the common options only.
std::unique_ptr<CLI::App> make_parser(std::optional<Test> test, Purpose purpose) {
  const bool for_help = purpose == Purpose::help;
  const std::string title = !for_help ? std::string()
                            : test    ? "QUORVAN: " + std::string(descriptor(*test).title)
                                      : "QUORVAN: power and sample size of a statistical test";
  auto app = std::make_unique<CLI::App>(title, "quorvan");
  if (for_help) {
    app->formatter(std::make_shared<HelpFormatter>(test));
    app->footer(test ? test_footer(*test) : general_footer());
  }
  // An empty group hides an option from the help.
  const auto group_of = [&](std::string_view group) {
    return !test || listed_in_test_help(group) ? std::string(group) : std::string();
  };
  app->set_help_flag("-h,--help", "this help; with --test TEST, that test's options")->group(group_of(COMMON));
  app->set_version_flag("--version", std::string("quorvan ") + QUORVAN_VERSION)
      ->description("the program's version")
      ->group(group_of(COMMON));
  app->allow_extras();
  for (const OptionEntry& entry : options_of(test)) {
    const std::string name(entry.name);
    CLI::Option* option = entry.accepts == Accepts::flag ? app->add_flag(name) : app->add_option(name);
    if (for_help) option->description(description(entry))->group(group_of(entry.group));
    if (entry.accepts != Accepts::flag) {
      option->type_name(std::string(entry.value_name))->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
  }
  return app;
}

// The text given to --test, found before the parser of that test is made.
std::optional<std::string> test_text(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--test" && i + 1 < argc) return std::string(argv[i + 1]);
    if (argument.rfind("--test=", 0) == 0) return std::string(argument.substr(7));
  }
  return std::nullopt;
}

// A flag takes no value: the parser would read "--interactions=no" as given.
void reject_flag_values(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    for (const TestDescriptor& d : catalogue()) {
      for (const OptionEntry& entry : options_of(d.test)) {
        if (entry.accepts == Accepts::flag && argument.rfind(std::string(entry.name) + "=", 0) == 0) {
          throw UsageError(std::string(entry.name) + ": takes no value");
        }
      }
    }
  }
}

[[noreturn]] void missing_value(const OptionEntry& entry) {
  throw UsageError(std::string(entry.name) + ": missing value; expects " + expected_text(entry));
}

const OptionEntry& test_entry() { return option_entry("--test", Test::anova); }

std::optional<Test> test_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  if (text->rfind("--", 0) == 0) missing_value(test_entry());
  const std::optional<Test> test = test_named(*text);
  if (!test) reject(test_entry(), *text);
  return test;
}

// The arguments the parser did not take: the first one is refused.
void reject_extras(const std::vector<std::string>& extras, Test test) {
  if (extras.empty()) return;
  const std::string& argument = extras.front();
  const std::string name = argument.substr(0, argument.find('='));
  if (name.empty() || name[0] != '-') {
    throw UsageError("'" + argument + "': unexpected argument; every value follows its option");
  }
  const std::string owners = tests_taking(name);
  if (!owners.empty()) {
    throw UsageError(name + ": not an option of the test " + test_name(test) + " (it is one of " + owners + ")");
  }
  throw UsageError(name + ": unknown option; quorvan --test " + test_name(test) + " --help lists the options");
}

// The option named in a parser's message "--name: ...", when it is one of ours.
const OptionEntry* named_in(const std::string& message, std::optional<Test> test) {
  const std::string name = message.substr(0, message.find(':'));
  for (const OptionEntry& entry : options_of(test)) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace

std::optional<OptionTexts> read_options(int argc, char** argv) {
  const std::optional<Test> test = test_of(test_text(argc, argv));
  reject_flag_values(argc, argv);
  const std::unique_ptr<CLI::App> parser = make_parser(test, Purpose::parse);
  try {
    parser->parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    write_text(help_text(test));
    return std::nullopt;
  } catch (const CLI::CallForVersion&) {
    write_line(std::string("quorvan ") + QUORVAN_VERSION);
    return std::nullopt;
  } catch (const CLI::ArgumentMismatch& error) {
    const OptionEntry* entry = named_in(error.what(), test);
    if (entry) missing_value(*entry);
    throw UsageError(error.what());
  } catch (const CLI::ParseError& error) {
    throw UsageError(error.what());
  }
  if (!test) throw UsageError("--test: missing; expects " + expected_text(test_entry()));

  OptionTexts texts;
  texts.test = *test;
  for (const OptionEntry& entry : options_of(test)) {
    const CLI::Option* option = parser->get_option(std::string(entry.name));
    if (option->count() == 0) continue;
    if (entry.accepts == Accepts::flag) {
      texts.values.emplace(entry.name, "");
      continue;
    }
    if (option->count() > 1) throw UsageError(std::string(entry.name) + ": given more than once");
    const std::string& value = option->results().front();
    // A value that is the next option means this one has none.
    if (value.empty() || value.rfind("--", 0) == 0) missing_value(entry);
    texts.values.emplace(entry.name, value);
  }
  reject_extras(parser->remaining(), *test);
  return texts;
}

double option_value(const OptionTexts& texts, std::string_view option) {
  return checked_value(option_entry(option, texts.test), texts.values.at(std::string(option)));
}

std::vector<double> option_values(const OptionTexts& texts, std::string_view option) {
  const OptionEntry& entry = option_entry(option, texts.test);
  std::vector<double> values;
  for (const std::string_view item : split(texts.values.at(std::string(option)), ',')) {
    values.push_back(checked_value(entry, item));
  }
  return values;
}

void reject_option(const OptionTexts& texts, std::string_view option, std::string_view text) {
  reject(option_entry(option, texts.test), text);
}

void require_option(const OptionTexts& texts, std::string_view option, const std::string& needed_by) {
  const OptionEntry& entry = option_entry(option, texts.test);
  const std::string who = needed_by.empty() ? "the test " + std::string(test_name(texts.test)) : needed_by;
  throw UsageError(std::string(option) + ": missing; " + who + " needs it (" + expected_text(entry) + ")");
}

std::string help_text(std::optional<Test> test) { return make_parser(test, Purpose::help)->help(); }

}  // namespace quorvan::cli

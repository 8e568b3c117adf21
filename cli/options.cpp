#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <sstream>

#include "cli/numbers.h"
#include "cli/output.h"
#include "power/plan.h"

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
};

constexpr std::string_view COMMON = "Options";
constexpr std::string_view DESIGN = "Design (DESIGN)";
constexpr std::string_view EFFECT = "Effect, one way (EFFECT)";
constexpr std::string_view PLOT = "Plot (power curves as an SVG picture)";

struct OptionEntry {
  std::string_view name;
  std::string_view value_name;
  std::string_view meaning;
  Accepts accepts;
  std::string_view group;
  std::vector<Test> tests;  // the tests that take it; empty: every test
  bool listed = false;      // a comma-separated list: one table per value
  std::string_view note = "";
};

const std::vector<OptionEntry>& option_table() {
  const std::vector<Test> variance = {Test::anova, Test::twoway, Test::blocks};
  const std::vector<Test> one_way = {Test::anova, Test::blocks};
  static const std::vector<OptionEntry> table = {
      {"--test", "TEST", "the test", Accepts::test, COMMON, {}},
      {"--level", "A", "level of the test", Accepts::fraction, COMMON, {}, false, "default 0.05"},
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
      {"--groups", "K", "number of groups", Accepts::count, DESIGN, {Test::anova}},
      {"--levels-a", "A", "levels of factor A", Accepts::count, DESIGN, {Test::twoway}},
      {"--levels-b", "B", "levels of factor B", Accepts::count, DESIGN, {Test::twoway}},
      {"--interactions", "", "interactions appear in the model and the analysis of variance table",
       Accepts::flag, DESIGN, {Test::twoway}, false, "main effects only when left out"},
      {"--effect", "a|b|interaction", "the effect tested: the main effect of factor A or of factor B, or the "
       "A x B interaction (with --interactions)", Accepts::two_way_effect, DESIGN, {Test::twoway}, false,
       "default a"},
      {"--treatments", "K", "number of treatments, each block holding all K", Accepts::count, DESIGN,
       {Test::blocks}},
      {"--df1", "N", "numerator degrees of freedom", Accepts::positive_whole, DESIGN, {Test::ftest}},
      {"--c1", "N", "C1 of the denominator degrees of freedom C1*N - C0", Accepts::positive_whole, DESIGN,
       {Test::ftest}},
      {"--c0", "N", "C0 of the denominator degrees of freedom C1*N - C0", Accepts::whole, DESIGN, {Test::ftest}},
      {"--p1", "P", "proportion in group 1", Accepts::fraction, DESIGN, {Test::proportions}},
      {"--ratio", "R", "ratio of the group sizes, group 2 to group 1 (N2 = R*N1 rounded up)", Accepts::positive,
       DESIGN, {Test::proportions, Test::ttest}, false, "default 1"},
      {"--alternative", "H1", "the alternative hypothesis: the effect differs from 0, is above it, or is below it"
       " (proportions: p2 above or below p1)",
       Accepts::alternative, DESIGN, {Test::paired, Test::ttest, Test::onesample, Test::proportions, Test::correlation},
       false, "default two-sided"},
      {"--no-correction", "", "the plain normal approximation, without the continuity correction", Accepts::flag,
       DESIGN, {Test::proportions}, false, "corrected when left out"},
      {"--predictors", "P", "predictors in the full model", Accepts::positive_whole, DESIGN, {Test::regression}},
      {"--tested", "Q", "predictors tested: those the full model adds to the other P - Q", Accepts::positive_whole,
       DESIGN, {Test::regression}, false, "at most P; all P (the test of R2 = 0) when left out"},
      {"--df", "DF", "degrees of freedom: cells - 1 for a test of fit, (rows - 1)*(columns - 1) for a table",
       Accepts::positive_whole, DESIGN, {Test::chisq}},
      {"--effects", "E1,...,EK", "the effect of each group (twoway: of each level of the factor tested), with --sd",
       Accepts::effects, EFFECT, variance},
      {"--range", "R", "range over which the group means are spread evenly, with --sd", Accepts::positive, EFFECT,
       variance, true},
      {"--cell-means", "M11,M12,...", "the A*B cell means row by row (level 1 of A at B's levels 1 to B, then "
       "level 2 of A, ...), with --sd: the interaction's effect", Accepts::cell_means, EFFECT, {Test::twoway}},
      {"--sd", "S", "within-cell standard deviation, with --effects or --range", Accepts::positive, EFFECT,
       one_way},
      {"--sd", "S", "within-cell standard deviation, with --effects, --range or --cell-means", Accepts::positive,
       EFFECT, {Test::twoway}},
      {"--delta", "D", "average squared effect divided by the error variance", Accepts::positive, EFFECT, variance,
       true},
      {"--f", "F", "Cohen's f, the square root of D", Accepts::positive, EFFECT, variance, true},
      {"--difference", "D", "expected mean of the differences, with --sd", Accepts::nonzero, EFFECT,
       {Test::paired}, true},
      {"--sd", "S", "standard deviation of the differences, with --difference", Accepts::positive, EFFECT,
       {Test::paired}},
      {"--d", "D", "Cohen's d of the differences: their mean over their standard deviation", Accepts::nonzero,
       EFFECT, {Test::paired}, true},
      {"--difference", "D", "difference between the means of group 2 and group 1, with --sd", Accepts::nonzero,
       EFFECT, {Test::ttest}, true},
      {"--sd", "S", "standard deviation within each group, with --difference", Accepts::positive, EFFECT,
       {Test::ttest}},
      {"--d", "D", "Cohen's d: the difference between the means over the standard deviation within each group",
       Accepts::nonzero, EFFECT, {Test::ttest}, true},
      {"--difference", "D", "difference between the mean and its value under the null hypothesis, with --sd",
       Accepts::nonzero, EFFECT, {Test::onesample}, true},
      {"--sd", "S", "standard deviation of the observations, with --difference", Accepts::positive, EFFECT,
       {Test::onesample}},
      {"--d", "D", "Cohen's d: the difference from the null value over the standard deviation", Accepts::nonzero,
       EFFECT, {Test::onesample}, true},
      {"--f2", "F2", "Cohen's f2 of the predictors tested: R2/(1 - R2) when all are tested", Accepts::positive,
       EFFECT, {Test::regression}, true},
      {"--r2", "R2", "R2 of the P predictors, the test of R2 = 0 (not with --tested)", Accepts::fraction, EFFECT,
       {Test::regression}, true},
      {"--r2-full", "R2", "R2 of the full model, with --tested and --r2-reduced", Accepts::fraction, EFFECT,
       {Test::regression}, true},
      {"--r2-reduced", "R2", "R2 of the reduced model, without the Q predictors tested, with --r2-full",
       Accepts::from_zero, EFFECT, {Test::regression}},
      {"--w", "W", "Cohen's w: the square root of the sum over the cells of (P1 - P0)^2/P0, P0 the null "
       "hypothesis's proportion of a cell and P1 the alternative's", Accepts::positive, EFFECT, {Test::chisq}, true},
      {"--c", "C", "noncentrality per unit sample size: the noncentrality is C*N", Accepts::positive, EFFECT,
       {Test::ftest}, true},
      {"--rho", "R", "correlation at the alternative", Accepts::correlation, EFFECT, {Test::correlation}, true},
      {"--p2", "P", "proportion in group 2, other than P1", Accepts::fraction, EFFECT, {Test::proportions}, true},
      {"--plot", "FILE", "write the power curves to FILE as an SVG picture; with --power or --sizes one curve per "
       "effect value against the sample size, the table still going to standard output", Accepts::file, PLOT, {}},
      {"--force", "", "replace FILE when it exists", Accepts::flag, PLOT, {}, false,
       "an existing file is kept when left out"},
      {"--plot-against", "effect", "plot power against the effect measure over --effect-range instead, one curve "
       "per --size; nothing goes to standard output", Accepts::plot_against, PLOT, {}},
      {"--effect-range", "LO:HI", "the span of the effect measure along the plot of --plot-against",
       Accepts::effect_range, PLOT, {}},
  };
  return table;
}

// "anova, twoway, ... or proportions"
std::string test_names() {
  std::string names;
  const std::span<const TestDescriptor> tests = catalogue();
  for (std::size_t i = 0; i < tests.size(); ++i) {
    names += (i == 0 ? "" : i + 1 == tests.size() ? " or " : ", ") + std::string(tests[i].name);
  }
  return names;
}

std::string accepts_text(const OptionEntry& entry) {
  switch (entry.accepts) {
    case Accepts::test:
      return "one of " + test_names();
    case Accepts::format:
      return "text, csv or json";
    case Accepts::solve:
      return "effect, size or level";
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
      return "effect (the measure the test takes as one number: f, d, c, rho, p2, f2 or w), or delta for anova, "
             "twoway and blocks";
    case Accepts::effect_range:
      return "LO:HI, 0 < LO < HI, both values the measure plotted takes";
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

bool applies(const OptionEntry& entry, std::optional<Test> test) {
  if (entry.tests.empty()) return true;
  if (!test) return false;
  for (const Test t : entry.tests) {
    if (t == *test) return true;
  }
  return false;
}

const OptionEntry& option_entry(std::string_view name, Test test) {
  for (const OptionEntry& entry : option_table()) {
    if (entry.name == name && applies(entry, test)) return entry;
  }
  throw std::logic_error("no option " + std::string(name));
}

// The tests that take the option `name`, as "a, b"; empty when none does.
std::string tests_taking(std::string_view name) {
  std::string names;
  for (const OptionEntry& entry : option_table()) {
    if (entry.name != name) continue;
    for (const Test test : entry.tests) names += (names.empty() ? "" : ", ") + std::string(test_name(test));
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

// The help of a test besides its title (TestDescriptor::title).
struct TestHelp {
  Test test;
  std::string_view notes;
  std::string_view examples;
};

const std::vector<TestHelp>& test_helps() {
  static const std::vector<TestHelp> helps = {
      {Test::anova,
       "The effect, one way: --effects with --sd, --range with --sd, --delta or --f.\n"
       "--solve effect gives lambda1 (noncentrality per unit sample size), D =\n"
       "lambda1/K and f = sqrt(D). --plot-against effect plots power against f,\n"
       "--plot-against delta against D.",
       "quorvan --test anova --groups 3 --delta 0.1 --power 0.8\n"
       "quorvan --test anova --groups 4 --effects 1,-1,0.5,0 --sd 2 --sizes 5:30:5\n"
       "quorvan --test anova --groups 3 --solve effect --size 20 --power 0.8\n"
       "quorvan --test anova --groups 4 --f 0.2,0.25,0.4 --power 0.8 --plot n.svg\n"
       "quorvan --test anova --groups 4 --plot-against effect --effect-range 0.1:0.6 \\\n"
       "        --size 20,40 --plot f.svg"},
      {Test::twoway,
       "--effect a (the default) tests the main effect of factor A, --effect b that\n"
       "of factor B, --effect interaction the A x B interaction (with --interactions).\n"
       "The effect of a factor, one way: --effects (one per level) with --sd, --range\n"
       "with --sd, --delta or --f; lambda1 of a cell is the other factor's levels\n"
       "times that of a level. The interaction's effect: --cell-means (A*B means,\n"
       "row by row) with --sd, or --delta or --f of the cells.\n"
       "--solve effect gives lambda1 of a cell, D = lambda1/(B*A) and f = sqrt(D).\n"
       "--plot-against effect plots power against f, --plot-against delta against D.",
       "quorvan --test twoway --levels-a 3 --levels-b 2 --delta 0.1 --power 0.8\n"
       "quorvan --test twoway --levels-a 3 --levels-b 2 --interactions \\\n"
       "        --range 1 --sd 2 --sizes 10:40:10\n"
       "quorvan --test twoway --levels-a 2 --levels-b 3 --interactions \\\n"
       "        --effect interaction --cell-means 1,2,3,2,2,2 --sd 2 --power 0.8"},
      {Test::blocks,
       "The effect, one way: --effects with --sd, --range with --sd, --delta or --f.\n"
       "--solve effect gives lambda1, D = lambda1/K and f = sqrt(D).\n"
       "--plot-against effect plots power against f, --plot-against delta against D.",
       "quorvan --test blocks --treatments 5 --delta 0.2 --sizes 10:25:4\n"
       "quorvan --test blocks --treatments 4 --f 0.25,0.4 --power 0.9"},
      {Test::paired,
       "The effect, one way: --difference with --sd, or --d. --alternative greater\n"
       "or less tests one side (the t test); two-sided is the default.\n"
       "--solve effect gives d, the mean difference over its standard deviation.\n"
       "--plot-against effect plots power against d.",
       "quorvan --test paired --difference 1 --sd 2 --power 0.8\n"
       "quorvan --test paired --alternative greater --d 0.4 --solve size --power 0.9\n"
       "quorvan --test paired --d 0.3,0.5 --sizes 10:50:10 --format csv\n"
       "quorvan --test paired --plot-against effect --effect-range 0.1:1 \\\n"
       "        --size 20,40,80 --plot d.svg"},
      {Test::ftest,
       "--solve effect gives C. --plot-against effect plots power against C.",
       "quorvan --test ftest --df1 2 --c1 3 --c0 -2 --c 0.37 --sizes 10:20:5"},
      {Test::correlation,
       "Sizes start at 3 pairs. --alternative greater or less tests one side;\n"
       "two-sided is the default. --solve effect gives |rho| (with one side rho,\n"
       "negative for less). --plot-against effect plots power against rho, from\n"
       "LO > 0 to HI < 1.",
       "quorvan --test correlation --rho 0.3 --power 0.8\n"
       "quorvan --test correlation --alternative greater --rho 0.3 --solve size \\\n"
       "        --power 0.8\n"
       "quorvan --test correlation --solve effect --size 50 --power 0.8"},
      {Test::proportions,
       "Rows show both group sizes: N1 and N2 = R*N1 rounded up.\n"
       "--solve effect gives the P2 above P1 and the P2 below P1.\n"
       "--plot-against effect plots power against P2 (P2 = P1 itself is left out).",
       "quorvan --test proportions --p1 0.5 --p2 0.7 --power 0.8\n"
       "quorvan --test proportions --p1 0.5 --ratio 2 --p2 0.6,0.7 --sizes 20:100:20"},
      {Test::ttest,
       "Rows show both group sizes: N1 and N2 = R*N1 rounded up.\n"
       "The effect, one way: --d, or --difference with --sd. --alternative greater\n"
       "or less tests one side; two-sided is the default.\n"
       "--solve effect gives d (negative for less). --plot-against effect plots\n"
       "power against d.",
       "quorvan --test ttest --d 0.5 --power 0.8\n"
       "quorvan --test ttest --alternative greater --d 0.5 --solve size --power 0.95\n"
       "quorvan --test ttest --ratio 2 --difference 3 --sd 5 --sizes 20:60:10"},
      {Test::onesample,
       "The effect, one way: --d, or --difference (from the null value) with --sd.\n"
       "--alternative greater or less tests one side; two-sided is the default.\n"
       "--solve effect gives d (negative for less). --plot-against effect plots\n"
       "power against d.",
       "quorvan --test onesample --d 0.3 --power 0.9\n"
       "quorvan --test onesample --alternative less --difference -2 --sd 6 \\\n"
       "        --sizes 20:100:20"},
      {Test::regression,
       "The test of R2 = 0 of P predictors: --f2, or --r2. The test of Q predictors\n"
       "added to P - Q (--tested Q): --f2 of those Q, or --r2-full with --r2-reduced,\n"
       "f2 = (R2 full - R2 reduced)/(1 - R2 full). N counts all the observations.\n"
       "--solve effect gives f2 and r2 = f2/(1 + f2). --plot-against effect plots\n"
       "power against f2.",
       "quorvan --test regression --predictors 5 --f2 0.15 --solve size --power 0.95\n"
       "quorvan --test regression --predictors 5 --r2 0.1,0.2 --sizes 40:120:20\n"
       "quorvan --test regression --predictors 6 --tested 2 --r2-full 0.3 \\\n"
       "        --r2-reduced 0.2 --power 0.8"},
      {Test::chisq,
       "The effect: --w, Cohen's w; N counts all the observations.\n"
       "--solve effect gives w. --plot-against effect plots power against w.",
       "quorvan --test chisq --df 5 --w 0.3 --sizes 100:200:50\n"
       "quorvan --test chisq --df 2 --w 0.2 --solve size --power 0.8"},
  };
  return helps;
}

const TestHelp& help_of(Test test) {
  for (const TestHelp& help : test_helps()) {
    if (help.test == test) return help;
  }
  throw std::logic_error("no help");
}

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
    "The file is written whole or not at all, and an existing one only with --force.";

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
           "       quorvan --test TEST --help\n"
           "       quorvan [transcript-name]      (the question-and-answer dialogue)\n";
  }
  const bool designed = !descriptor(*test).parameters.empty();
  const std::string start = "quorvan --test " + std::string(test_name(*test)) + (designed ? " DESIGN" : "");
  return "Usage: " + start + " EFFECT\n" +
         "         (--power P | --sizes START:LARGEST[:INCREMENT])\n"
         "         [--level A] [--format text|csv|json] [--plot FILE.svg [--force]]\n"
         "       " + start + " --solve effect --size N --power P\n"
         "         [--level A] [--format text|csv|json]\n"
         "       " + start + " EFFECT --solve size --power P\n"
         "         [--level A] [--format text|csv|json]\n"
         "       " + start + " EFFECT --solve level --size N --power P\n"
         "         [--format text|csv|json]\n"
         "       " + start + " --plot-against effect\n"
         "         --effect-range LO:HI --size N[,N...] --plot FILE.svg\n"
         "         [--force] [--level A]\n";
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
  for (const TestHelp& help : test_helps()) {
    std::string name(test_name(help.test));
    name.resize(13, ' ');
    tests += "  " + name + descriptor(help.test).title + "\n";
  }
  return tests + "\n" + COMMON_NOTES + "\n\nExample:\n" + indented(help_of(Test::anova).examples) + "\n";
}

std::string test_footer(Test test) {
  const TestHelp& help = help_of(test);
  return std::string(help.notes) + "\n\n" + COMMON_NOTES + "\n\nExamples:\n" + indented(help.examples) + "\n";
}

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
  app->set_help_flag("-h,--help", "this help; with --test TEST, that test's options")->group(std::string(COMMON));
  app->set_version_flag("--version", std::string("quorvan ") + QUORVAN_VERSION)
      ->description("the program's version")
      ->group(std::string(COMMON));
  app->allow_extras();
  for (const OptionEntry& entry : option_table()) {
    if (!applies(entry, test)) continue;
    const std::string name(entry.name);
    CLI::Option* option = entry.accepts == Accepts::flag ? app->add_flag(name) : app->add_option(name);
    if (for_help) option->description(description(entry))->group(std::string(entry.group));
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
    for (const OptionEntry& entry : option_table()) {
      if (entry.accepts == Accepts::flag && argument.rfind(std::string(entry.name) + "=", 0) == 0) {
        throw UsageError(std::string(entry.name) + ": takes no value");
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
  for (const OptionEntry& entry : option_table()) {
    if (entry.name == name && applies(entry, test)) return &entry;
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
  for (const OptionEntry& entry : option_table()) {
    if (!applies(entry, test)) continue;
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

bool option_accepts(const OptionTexts& texts, std::string_view option, double value) {
  return within(option_entry(option, texts.test), value);
}

std::string accepted_values(const OptionTexts& texts, std::string_view option) {
  return accepts_text(option_entry(option, texts.test));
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

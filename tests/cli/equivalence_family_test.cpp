// The equivalence, non-inferiority and exact tests as the command line offers
// them: the published cases, the sawtooth's two sizes in json, the
// detectable range fed back as a table, and the refusals (status 2, one line
// naming the option).
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/table_lines.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

using Arguments = std::vector<std::string>;

// The power of the one csv row of `arguments` at `size`.
double csv_power(const Arguments& arguments, int size) {
  const std::string n = std::to_string(size);
  // Sizing the table as n:n gives exactly one data row, and csv output puts the column names in
  // its first line.
  const RunResult run = run_options(with(arguments, {"--sizes", n + ":" + n, "--format", "csv"}));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = split_lines(run.out, "\n");
  // With no data row the failure is recorded and -1 is returned; no power lies near -1, so the
  // caller's EXPECT_NEAR fails as well.
  if (lines.size() < 2) {
    ADD_FAILURE() << run.out;
    return -1;
  }
  const std::vector<std::string> header = split_lines(lines[0], ",");
  const std::vector<std::string> fields = split_lines(lines[1], ",");
  // The column is found by its header name, so the power is read wherever the columns fall. If
  // "power" is absent, column equals header.size() and fields.at throws instead of reading past
  // the row.
  const auto column = std::find(header.begin(), header.end(), "power") - header.begin();
  return std::stod(fields.at(static_cast<std::size_t>(column)));
}

// The shared crossover design on the log scale, with limits 0.8 to 1.25 and cv 0.2. Each use adds
// its own true ratio and question.
const Arguments CROSSOVER = {"--test", "equivalence", "--design", "crossover", "--log", "--lower", "0.8",
                             "--upper", "1.25", "--cv", "0.2"};

// Each tolerance is half a unit of the last published digit: 0.834680 has six decimals, giving
// 5e-7; 0.69339 gives 5e-6; 0.4114489 gives 5e-8.
TEST(EquivalenceFamilyCommandLine, PublishedCases) {
  // 2×2 crossover, ratio scale: 10 per sequence (20 in all), power 0.834680.
  EXPECT_NEAR(csv_power(with(CROSSOVER, {"--ratio-true", "0.95"}), 10), 0.834680, 5e-7);
  // Searching for target 0.8 must land on the same 10 whose table power is 0.834680. The text
  // shows that power with no leading zero and to five digits.
  const RunResult size = run_options(with(CROSSOVER, {"--ratio-true", "0.95", "--solve", "size", "--power", "0.8"}));
  EXPECT_EQ(size.status, 0) << size.err;
  EXPECT_NE(size.out.find("smallest size: 10 subjects (power .83468"), std::string::npos) << size.out;
  // Parallel groups, additive: Δ = −4, σ = 18, bounds ±19.2, 15 per group: 0.69339.
  EXPECT_NEAR(csv_power({"--test", "equivalence", "--lower", "-19.2", "--upper", "19.2", "--sigma", "18",
                         "--difference", "-4"},
                        15),
              0.69339, 5e-6);
  // Exact binomial, π0 = 0.65, π1 = 0.80, N = 20, one-sided 0.05: 0.4114489.
  EXPECT_NEAR(csv_power({"--test", "binomial", "--p0", "0.65", "--p1", "0.8", "--alternative", "greater"}, 20),
              0.4114489, 5e-8);
}

// The first size reaching the target and the sustained one (exact
// enumeration: tests/reference/exact_tests_reference.py; Fisher's from the
// engine's own scan, checked in tests/power/fisher_exact_test.cpp), checked
// up to twice the first; the table's rows go on to the sustained size, those
// after the first that fall short marked; --solve size states the same.
TEST(EquivalenceFamilyCommandLine, SawtoothSizesInJson) {
  // For each case: the options, the first size reaching the target, the size from which every
  // larger one reaches it, and the sizes between those two that fall below it.
  const struct {
    Arguments arguments;
    int first;
    int sustained;
    std::vector<int> short_again;
  } cases[] = {
      {{"--test", "binomial", "--p0", "0.65", "--p1", "0.8", "--alternative", "greater"}, 55, 62,
       {56, 57, 58, 60, 61}},
      {{"--test", "binomial", "--p0", "0.5", "--p1", "0.7", "--power", "0.9"}, 65, 70, {66, 69}},
      {{"--test", "fisher", "--p1", "0.6", "--p2", "0.4"}, 102, 108, {103, 104, 105, 106, 107}},
  };
  for (const auto& c : cases) {
    Arguments arguments = with(c.arguments, {"--format", "json"});
    // --power 0.8 is added only when absent, so the second case keeps its own 0.9.
    if (std::find(arguments.begin(), arguments.end(), "--power") == arguments.end()) {
      arguments = with(arguments, {"--power", "0.8"});
    }
    const RunResult run = run_options(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    // Only the first table of the json output is examined.
    const nlohmann::json table = nlohmann::json::parse(run.out)["tables"][0];
    EXPECT_EQ(table["reached_size"], c.first) << run.out;
    EXPECT_EQ(table["sustained_size"], c.sustained) << run.out;
    // The bound checked is twice the first size, for example 55 gives 110.
    EXPECT_EQ(table["checked_size"], 2 * c.first) << run.out;
    // The size column is named n1 or n depending on the test. The name is taken from the first row
    // and reused for rows and the solution.
    const std::string n = table["rows"][0].contains("n1") ? "n1" : "n";
    // The table stops at the sustained size, so its last row must hold it.
    EXPECT_EQ(table["rows"].back()[n], c.sustained) << run.out;
    std::vector<int> short_again;
    // Flagged sizes are collected in row order and compared as a whole list. In the first case, 59
    // is missing from 56–61 because it reaches the target.
    for (const auto& row : table["rows"]) {
      if (row["short_again"].get<bool>()) short_again.push_back(row[n].get<int>());
    }
    EXPECT_EQ(short_again, c.short_again) << run.out;

    // The same options with --solve size must report the first size as the answer, with the same
    // sustained and checked sizes.
    const RunResult solved = run_options(with(arguments, {"--solve", "size"}));
    ASSERT_EQ(solved.status, 0) << solved.err;
    const nlohmann::json solution = nlohmann::json::parse(solved.out)["solutions"][0];
    EXPECT_EQ(solution[n], c.first) << solved.out;
    EXPECT_EQ(solution["sustained_size"], c.sustained) << solved.out;
    EXPECT_EQ(solution["checked_size"], 2 * c.first) << solved.out;
  }
}

// The text of --solve size and of the table say what the sawtooth does and
// how far it was checked.
TEST(EquivalenceFamilyCommandLine, SawtoothStatedInText) {
  // This is the first sawtooth case with its target spelled out, so the table and the search read
  // the same design.
  const Arguments binomial = {"--test", "binomial", "--p0", "0.65", "--p1", "0.8", "--alternative", "greater",
                              "--power", "0.8"};
  // The sentence repeats 55 and 62 from the json test, and 110 = 2·55 as the largest size checked.
  const std::string sentence =
      "The power is not monotone in N: 55 reaches the target first and some larger sizes fall short of it again; "
      "every size from 62 up to 110, the largest checked, reaches it.";
  const RunResult solved = run_options(with(binomial, {"--solve", "size"}));
  // .80320 is 0.8031953… rounded to five digits and printed without its zero.
  EXPECT_NE(solved.out.find("smallest size: 55 in all (power .80320;"), std::string::npos) << solved.out;
  // In the solve output the sentence must stand on its own line with a two-space indent. In the
  // table output, only its presence is checked.
  EXPECT_NE(solved.out.find("\n  " + sentence + "\n"), std::string::npos) << solved.out;
  const RunResult table = run_options(binomial);
  // Row 56, at .78297, falls below 0.8 and carries the "short again" mark. Row 59, at .81244,
  // reaches it and carries no mark. The exact spacing makes the column widths part of the check.
  EXPECT_NE(table.out.find("      56     .78297   attained_level 0.04057412825445833   short again\n"),
            std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("      59     .81244   attained_level 0.04357695420777821\n"), std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find(sentence), std::string::npos) << table.out;
  const RunResult csv = run_options(with(binomial, {"--solve", "size", "--format", "csv"}));
  // The second csv line is compared whole, so any change in field order or digits fails it.
  EXPECT_EQ(split_lines(csv.out, "\n").at(1), "0.8,55,0.8031953211226103,62,110,42,0.04891162695743513");
}

// McNemar's design by the discordant share and the odds ratio: πD = 0.2 and
// ψ = 3 are p12 = 0.15, p21 = 0.05 (exact enumeration: 0.24118855539253006 at 50 pairs).
TEST(EquivalenceFamilyCommandLine, McNemarByOddsRatioIsTheSameDesign) {
  // Both ways of stating the design must give the same exact power to 1e-13, so the conversion to
  // p12 and p21 adds no visible rounding.
  EXPECT_NEAR(csv_power({"--test", "mcnemar", "--p-discordant", "0.2", "--odds-ratio", "3"}, 50),
              0.24118855539253006, 1e-13);
  EXPECT_NEAR(csv_power({"--test", "mcnemar", "--p12", "0.15", "--p21", "0.05"}, 50), 0.24118855539253006, 1e-13);
}

// Each bad design must end with status 2, and stderr must begin with the program name and the
// option at fault.
TEST(EquivalenceFamilyCommandLine, RefusesBadDesigns) {
  const struct {
    Arguments arguments;
    // Only the start of stderr is fixed; the rest of the message may change.
    const char* starts;
  } cases[] = {
      {{"--test", "equivalence", "--lower", "0.1", "--upper", "2", "--sigma", "1", "--difference", "0.5"},
       "quorvan: --lower"},
      {{"--test", "equivalence", "--log", "--lower", "0.8", "--upper", "1.25", "--cv", "0.2", "--difference",
        "0.1"},
       "quorvan: --difference"},
      {{"--test", "equivalence", "--level", "0.6", "--lower", "-1", "--upper", "1", "--sigma", "1", "--difference",
        "0"},
       "quorvan: --level"},
      {{"--test", "binomial", "--p0", "0.65", "--p1", "0.65"}, "quorvan: --p1"},
      {{"--test", "binomial", "--p0", "1.5", "--p1", "0.65"}, "quorvan: --p0"},
      {{"--test", "mcnemar", "--p12", "0.6", "--p21", "0.5"}, "quorvan: --p12"},
      {{"--test", "mcnemar", "--p12", "0.1", "--p-discordant", "0.5"}, "quorvan: --p"},
      {{"--test", "mcnemar", "--p-discordant", "0.5", "--odds-ratio", "1"}, "quorvan: --odds-ratio"},
      {{"--test", "fisher", "--p1", "0.4", "--p2", "0.4"}, "quorvan: --p2"},
      {{"--test", "noninferiority-proportions", "--p1", "0.5", "--margin", "1.5", "--p2", "0.5"},
       "quorvan: --margin"},
  };
  for (const auto& c : cases) {
    // Every case gets the same target, so the cases differ only in their designs.
    const RunResult run = run_options(with(c.arguments, {"--power", "0.8"}));
    EXPECT_EQ(run.status, 2) << run.out;
    // rfind(prefix, 0) can match only at position 0, so this tests whether err starts with the
    // prefix.
    EXPECT_EQ(run.err.rfind(c.starts, 0), 0U) << run.err;
  }
}

// A power target no size reaches, with its reason, refused before any
// search; a table of sizes of the same design is shown.
TEST(EquivalenceFamilyCommandLine, RefusesTargetsNoSizeReaches) {
  // Every message ends with this same tail, newline included, so stderr is compared in full.
  const std::string never = ": the power stays at most the level at every size\n";
  // A true value on a bound counts as outside: -0.2 with bounds ±0.2. A margin of 5 is stated as
  // difference -5, or +5 under --superiority.
  const struct {
    Arguments arguments;
    std::string message;
  } cases[] = {
      {{"--test", "equivalence", "--lower", "-0.2", "--upper", "0.2", "--sigma", "1", "--difference", "0.25"},
       "the true difference 0.25 lies outside the equivalence bounds (-0.2, 0.2)"},
      {{"--test", "equivalence", "--lower", "-0.2", "--upper", "0.2", "--sigma", "1", "--difference", "-0.2"},
       "the true difference -0.2 lies outside the equivalence bounds (-0.2, 0.2)"},
      {{"--test", "equivalence", "--log", "--lower", "0.8", "--upper", "1.25", "--cv", "0.2", "--ratio-true", "1.3"},
       "the true ratio 1.3 lies outside the equivalence limits (0.8, 1.25)"},
      {{"--test", "noninferiority", "--margin", "5", "--sigma", "12", "--difference", "-6"},
       "the true difference -6 lies on the null hypothesis's side of the margin (difference -5)"},
      {{"--test", "noninferiority", "--margin", "5", "--superiority", "--sigma", "12", "--difference", "4"},
       "the true difference 4 lies on the null hypothesis's side of the margin (difference 5)"},
      {{"--test", "noninferiority", "--log", "--margin", "0.8", "--cv", "0.2", "--ratio-true", "0.75"},
       "the true ratio 0.75 lies on the null hypothesis's side of the margin (ratio 0.8)"},
      {{"--test", "noninferiority-proportions", "--p1", "0.5", "--margin", "0.1", "--p2", "0.38"},
       "p2 = 0.38 lies on the null hypothesis's side of the margin (the difference bound -0.1, p1 = 0.5)"},
      {{"--test", "binomial", "--p0", "0.65", "--p1", "0.5", "--alternative", "greater"},
       "p1 = 0.5: the alternative greater needs p1 above p0"},
      {{"--test", "fisher", "--p1", "0.5", "--p2", "0.3", "--alternative", "greater"},
       "p2 = 0.3: the alternative greater needs p2 above p1"},
      {{"--test", "mcnemar", "--p-discordant", "0.2", "--odds-ratio", "0.5", "--alternative", "greater"},
       "odds-ratio = 0.5: the alternative greater needs p12 above p21"},
  };
  for (const auto& c : cases) {
    // Both a table with a target and --solve size must be refused with the same message.
    for (const Arguments& question : {Arguments{"--power", "0.8"}, Arguments{"--solve", "size", "--power", "0.8"}}) {
      const RunResult run = run_options(with(c.arguments, question));
      EXPECT_EQ(run.status, 2) << run.out;
      EXPECT_EQ(run.err, "quorvan: " + c.message + never);
    }
    // The same design asked for a table of sizes 10:12 without a target still runs, so only the
    // target is refused.
    EXPECT_EQ(run_options(with(c.arguments, {"--sizes", "10:12"})).status, 0);
  }
}

}  // namespace
}  // namespace quorvan::testing

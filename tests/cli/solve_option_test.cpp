// The smallest detectable effect, read back through the command line's own
// effect options: a table at the size with the effect a little larger
// reaches the power, with it a little smaller does not. The measures of the
// analysis-of-variance designs agree with each other, and a size at which no
// effect can reach the power says so in every format.
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "support/table_lines.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

// The search's tolerance is 1e-6 relative or better: these margins lie well outside it.
constexpr double ABOVE = 1 + 1e-5;
constexpr double BELOW = 1 - 1e-5;

std::string text_of(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {buffer, result.ptr};
}

double number(const std::string& text) { return std::stod(text); }

// The csv header and line of a command line, as name → field.
std::vector<std::pair<std::string, std::string>> csv_record(const std::vector<std::string>& arguments) {
  const RunResult run = run_quorvan("", make_temp_dir(), with(arguments, {"--format", "csv"}));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = split_lines(run.out, "\n");
  EXPECT_EQ(lines.size(), 2U) << run.out;
  if (lines.size() != 2) return {};
  const std::vector<std::string> names = split_lines(lines[0] + ",", ",");
  const std::vector<std::string> fields = split_lines(lines[1] + ",", ",");
  EXPECT_EQ(names.size(), fields.size()) << run.out;
  std::vector<std::pair<std::string, std::string>> record;
  for (std::size_t i = 0; i < names.size() && i < fields.size(); ++i) record.emplace_back(names[i], fields[i]);
  return record;
}

std::string field(const std::vector<std::pair<std::string, std::string>>& record, const std::string& name) {
  for (const auto& [key, value] : record) {
    if (key == name) return value;
  }
  ADD_FAILURE() << "no field " << name;
  return "";
}

struct SolveCase {
  const char* name;
  std::vector<std::string> design;  // the test and its design options
  std::string size;
  double power;
  // The measures to read back: the csv name and the effect option taking it
  // (with the other options that go with it).
  std::vector<std::pair<std::string, std::vector<std::string>>> readbacks;
  double p1 = 0;  // proportions: the effect is read back as a distance from P1
};

void PrintTo(const SolveCase& c, std::ostream* out) { *out << c.name; }

// The power of the table at the case's size with `effect` given to `option`.
double power_with(const SolveCase& c, const std::vector<std::string>& option, double effect) {
  std::vector<std::string> arguments = with(c.design, option);
  arguments.push_back(text_of(effect));
  arguments = with(arguments, {"--sizes", c.size + ":" + c.size, "--format", "csv"});
  const RunResult run = run_quorvan("", make_temp_dir(), arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = split_lines(run.out, "\n");
  if (lines.size() != 2) {
    ADD_FAILURE() << run.out;
    return 0;
  }
  return number(lines[1].substr(lines[1].rfind(',') + 1));
}

class SmallestDetectableEffect : public ::testing::TestWithParam<SolveCase> {};

TEST_P(SmallestDetectableEffect, JustReachesThePowerWhenReadBack) {
  const SolveCase& c = GetParam();
  const auto record =
      csv_record(with(c.design, {"--solve", "effect", "--size", c.size, "--power", text_of(c.power)}));
  EXPECT_EQ(field(record, "n"), c.size);
  for (const auto& [measure, option] : c.readbacks) {
    const std::string solved_text = field(record, measure);
    ASSERT_FALSE(solved_text.empty()) << measure;
    const double solved = number(solved_text);
    // Proportions: the distance from P1 is what grows the power.
    const auto scaled = [&](double factor) { return c.p1 + (solved - c.p1) * factor; };
    EXPECT_GE(power_with(c, option, scaled(ABOVE)), c.power) << measure << " = " << solved_text;
    EXPECT_LT(power_with(c, option, scaled(BELOW)), c.power) << measure << " = " << solved_text;
  }
}

const std::pair<std::string, std::vector<std::string>> DELTA = {"delta", {"--delta"}};
const std::pair<std::string, std::vector<std::string>> F = {"f", {"--f"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, SmallestDetectableEffect,
    ::testing::Values(
        SolveCase{"anova", {"--test", "anova", "--groups", "3"}, "20", 0.8, {DELTA, F}},
        SolveCase{"twoway_interactions",
                  {"--test", "twoway", "--levels-a", "3", "--levels-b", "2", "--interactions"}, "10", 0.9, {DELTA, F}},
        SolveCase{"blocks_level_01", {"--test", "blocks", "--treatments", "4", "--level", "0.01"}, "12", 0.8,
                  {DELTA}},
        SolveCase{"paired", {"--test", "paired"}, "30", 0.8, {{"d", {"--d"}}}},
        SolveCase{"ftest", {"--test", "ftest", "--df1", "2", "--c1", "3", "--c0", "-2"}, "10", 0.7, {{"c", {"--c"}}}},
        SolveCase{"correlation", {"--test", "correlation"}, "50", 0.8, {{"rho", {"--rho"}}}},
        SolveCase{"proportions",
                  {"--test", "proportions", "--p1", "0.4", "--ratio", "2"},
                  "60",
                  0.8,
                  {{"p2_above", {"--p2"}}, {"p2_below", {"--p2"}}},
                  0.4},
        SolveCase{"paired_greater", {"--test", "paired", "--alternative", "greater"}, "15", 0.8, {{"d", {"--d"}}}},
        SolveCase{"two_sample_greater_ratio", {"--test", "ttest", "--alternative", "greater", "--ratio", "2"}, "20",
                  0.8, {{"d", {"--d"}}}},
        SolveCase{"one_sample_less", {"--test", "onesample", "--alternative", "less"}, "25", 0.9, {{"d", {"--d"}}}},
        SolveCase{"correlation_less", {"--test", "correlation", "--alternative", "less"}, "40", 0.9,
                  {{"rho", {"--rho"}}}},
        SolveCase{"regression", {"--test", "regression", "--predictors", "4"}, "60", 0.8,
                  {{"f2", {"--f2"}}, {"r2", {"--r2"}}}},
        SolveCase{"regression_tested", {"--test", "regression", "--predictors", "6", "--tested", "2"}, "60", 0.8,
                  {{"f2", {"--f2"}}}},
        SolveCase{"chisq", {"--test", "chisq", "--df", "3"}, "100", 0.8, {{"w", {"--w"}}}},
        SolveCase{"twoway_b", {"--test", "twoway", "--levels-a", "3", "--levels-b", "4", "--effect", "b"}, "6", 0.8,
                  {DELTA, F}},
        SolveCase{"twoway_interaction",
                  {"--test", "twoway", "--levels-a", "2", "--levels-b", "3", "--interactions", "--effect",
                   "interaction"},
                  "5", 0.8, {DELTA, F}}),
    [](const ::testing::TestParamInfo<SolveCase>& info) { return std::string(info.param.name); });

// lambda1 of a cell is B·A·D in the two-way design, K·D in the others; f = √D.
TEST(SmallestDetectableEffect, MeasuresOfTheVarianceDesignsAgree) {
  const std::vector<std::pair<std::vector<std::string>, double>> designs = {
      {{"--test", "anova", "--groups", "4"}, 4},
      {{"--test", "blocks", "--treatments", "3"}, 3},
      {{"--test", "twoway", "--levels-a", "3", "--levels-b", "5"}, 15}};
  for (const auto& [design, cells] : designs) {
    const auto record = csv_record(with(design, {"--solve", "effect", "--size", "8", "--power", "0.8"}));
    const double lambda = number(field(record, "lambda1"));
    const double delta = number(field(record, "delta"));
    EXPECT_DOUBLE_EQ(lambda, delta * cells) << design[1];
    EXPECT_DOUBLE_EQ(number(field(record, "f")), std::sqrt(delta)) << design[1];
  }
}

// One pair per cell leaves no degrees of freedom for the error: no effect is detectable.
TEST(SmallestDetectableEffect, NoneAtASizeWithoutATest) {
  const std::vector<std::string> arguments = {"--test", "anova", "--groups", "3", "--solve", "effect",
                                              "--size", "1", "--power", "0.8"};
  const auto record = csv_record(arguments);
  for (const char* measure : {"lambda1", "delta", "f"}) EXPECT_EQ(field(record, measure), "") << measure;

  const RunResult json = run_quorvan("", make_temp_dir(), with(arguments, {"--format", "json"}));
  EXPECT_EQ(json.status, 0);
  const nlohmann::json parsed = nlohmann::json::parse(json.out);
  EXPECT_TRUE(parsed.at("effect").at("delta").is_null());
  EXPECT_EQ(parsed.at("solve").at("size"), 1);

  const RunResult text = run_quorvan("", make_temp_dir(), arguments);
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("none"), std::string::npos) << text.out;
}

TEST(SmallestDetectableEffect, TextAndJsonCarryEveryMeasure) {
  const std::vector<std::string> arguments = {"--test", "proportions", "--p1", "0.5", "--solve", "effect",
                                              "--size", "100", "--power", "0.8"};
  const auto record = csv_record(arguments);
  const RunResult json = run_quorvan("", make_temp_dir(), with(arguments, {"--format", "json"}));
  const nlohmann::json effect = nlohmann::json::parse(json.out).at("effect");
  const RunResult text = run_quorvan("", make_temp_dir(), arguments);
  for (const char* measure : {"p2_above", "p2_below"}) {
    const double value = number(field(record, measure));
    EXPECT_EQ(effect.at(measure).get<double>(), value) << measure;
    EXPECT_NE(text.out.find(measure), std::string::npos) << text.out;
  }
  EXPECT_GT(number(field(record, "p2_above")), 0.5);
  EXPECT_LT(number(field(record, "p2_below")), 0.5);
}

// The one-sided correlation's smallest size, read back as a one-row table:
// that size reaches the power, one pair fewer does not; on the wrong side of
// ρ = 0 no size does, and the search is refused with that reason.
TEST(SmallestSize, OneSidedCorrelation) {
  const std::vector<std::string> design = {"--test", "correlation", "--alternative", "less", "--rho"};
  const auto record = csv_record(with(design, {"-0.3", "--solve", "size", "--power", "0.8"}));
  const std::int32_t size = std::stoi(field(record, "n"));
  EXPECT_NEAR(size, 67, 2);  // Fisher's z: ((z(0.95) + z(0.8))/atanh 0.3)² + 3 = 67.5
  const auto power_at = [&](std::int32_t n) {
    const std::string sizes = std::to_string(n) + ":" + std::to_string(n);
    return number(field(csv_record(with(design, {"-0.3", "--sizes", sizes})), "power"));
  };
  EXPECT_GE(power_at(size), 0.8);
  EXPECT_LT(power_at(size - 1), 0.8);

  const RunResult wrong_side =
      run_quorvan("", make_temp_dir(), with(design, {"0.3", "--solve", "size", "--power", "0.8"}));
  EXPECT_EQ(wrong_side.status, 2);
  EXPECT_EQ(wrong_side.err, "quorvan: rho = 0.3 with --alternative less: the power never exceeds the level\n");
}

// A search in text ends with one line: the size found with what it counts,
// its power as the table's row shows it, and the size just below with its
// power, short of the target; then the method and the level. --solve size
// writes the same line.
TEST(SmallestSize, TextEndsWithTheSizeFoundAndTheSizeBelow) {
  struct Case {
    std::vector<std::string> design;
    const char* counted;  // what follows the size
    const char* below;    // what follows the size below
  };
  for (const Case& c : {Case{{"--test", "correlation", "--rho", "0.3"}, " pairs", " pairs"},
                        Case{{"--test", "onesample", "--d", "0.4"}, " in all", " in all"},
                        Case{{"--test", "anova", "--groups", "3", "--f", "0.25"}, " per cell", " per cell"},
                        Case{{"--test", "ttest", "--d", "0.5", "--ratio", "2"}, " in group 1 and ", " and "}}) {
    const RunResult table = run_quorvan("", make_temp_dir(), with(c.design, {"--power", "0.8"}));
    ASSERT_EQ(table.status, 0) << table.err;
    std::vector<std::string> rows;
    std::string ending;
    for (const std::string& line : split_lines(table.out, "\n")) {
      if (is_table_row(line)) rows.push_back(line);
      if (line.rfind(" smallest size: ", 0) == 0) ending = line.substr(1);
    }
    ASSERT_FALSE(rows.empty()) << table.out;
    const std::string reached = rows.back();
    const std::string first_size = std::to_string(std::stoi(reached));
    const std::string power = reached.substr(reached.rfind(' ') + 1);
    EXPECT_EQ(ending.rfind("smallest size: " + first_size + c.counted, 0), 0U) << table.out;
    EXPECT_NE(ending.find("(power " + power + "; " + std::to_string(std::stoi(reached) - 1) + c.below),
              std::string::npos) << table.out;
    EXPECT_LT(number("0" + ending.substr(ending.rfind(": ") + 2)), 0.8) << ending;
    EXPECT_NE(table.out.find(" method: "), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("; level 0.05\n"), std::string::npos) << table.out;

    const RunResult solved = run_quorvan("", make_temp_dir(), with(c.design, {"--solve", "size", "--power", "0.8"}));
    ASSERT_EQ(solved.status, 0) << solved.err;
    EXPECT_NE(solved.out.find(": " + ending + "\n"), std::string::npos) << solved.out << ending;
  }
}

// With some predictors tested, the smallest detectable effect is f2 alone:
// R² = f2/(1 + f2) holds only when all the predictors are tested.
TEST(SmallestDetectableEffect, TestedPredictorsGiveF2Alone) {
  const std::vector<std::string> design = {"--test", "regression", "--predictors", "3", "--solve", "effect",
                                           "--size", "50", "--power", "0.8"};
  const auto record = csv_record(with(design, {"--tested", "2"}));
  ASSERT_EQ(record.size(), 3U);
  EXPECT_EQ(record[2].first, "f2");
  const auto all = csv_record(design);
  EXPECT_EQ(field(all, "r2"), text_of(number(field(all, "f2")) / (1 + number(field(all, "f2")))));
}

}  // namespace
}  // namespace quorvan::testing

// The two-sample and one-sample t tests, the one-sided paired test, the
// multiple regression, the chi-square test and the two-way design's effect
// of B and interaction, as the command line offers them, against independent
// values: the published worked examples of other power programs, and powers
// computed here from Boost.Math's noncentral t, F and chi-square
// distributions. --solve size and --solve level are read back the same way,
// and their outputs (text, csv, json) carry the same answer.
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <boost/math/distributions/non_central_f.hpp>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "support/table_lines.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

using Arguments = std::vector<std::string>;

std::vector<std::string> lines_of(const std::string& text) { return split_lines(text, "\n"); }

std::vector<std::string> fields_of(const std::string& line) { return split_lines(line + ",", ","); }

// The csv record (header name → field) of a command line that writes one line.
std::map<std::string, std::string> csv_record(const Arguments& arguments) {
  const RunResult run = run_options(with(arguments, {"--format", "csv"}));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = lines_of(run.out);
  EXPECT_EQ(lines.size(), 2U) << run.out;
  std::map<std::string, std::string> record;
  if (lines.size() != 2) return record;
  const std::vector<std::string> names = fields_of(lines[0]);
  const std::vector<std::string> fields = fields_of(lines[1]);
  for (std::size_t i = 0; i < names.size() && i < fields.size(); ++i) record[names[i]] = fields[i];
  return record;
}

// The power of the table row at `size` (the first group's for two groups).
double power_at_size(const Arguments& arguments, std::int64_t size) {
  const std::string n = std::to_string(size);
  const std::map<std::string, std::string> record = csv_record(with(arguments, {"--sizes", n + ":" + n}));
  const auto power = record.find("power");
  if (power == record.end() || power->second.empty()) {
    ADD_FAILURE() << "no power at " << n;
    return -1;
  }
  return std::stod(power->second);
}

// ---- Powers from Boost.Math.

enum class Side { two, greater, less };

double t_power(double df, double noncentrality, double level, Side side) {
  const boost::math::students_t central(df);
  const boost::math::non_central_t shifted(df, noncentrality);
  if (side == Side::greater) {
    return cdf(complement(shifted, quantile(complement(central, level))));
  }
  if (side == Side::less) return cdf(shifted, -quantile(complement(central, level)));
  const double critical = quantile(complement(central, level / 2));
  return cdf(complement(shifted, critical)) + cdf(shifted, -critical);
}

double f_power(double df1, double df2, double noncentrality, double level = 0.05) {
  const double critical = quantile(complement(boost::math::fisher_f(df1, df2), level));
  return cdf(complement(boost::math::non_central_f(df1, df2, noncentrality), critical));
}

double chi_square_power(double df, double noncentrality, double level = 0.05) {
  const double critical = quantile(complement(boost::math::chi_squared(df), level));
  return cdf(complement(boost::math::non_central_chi_squared(df, noncentrality), critical));
}

// The test at a size, with the power Boost gives for its design at that size
// and level.
struct ReferenceCase {
  const char* name;
  Arguments arguments;  // the test, its design and one effect value
  std::int64_t size;
  std::function<double(std::int64_t n, double level)> power;
  double level = 0.05;  // the level of the arguments
  // The F tests' powers agree to a few 1e-9 at these df (the critical
  // value's search finds it to about 1e-7 in the incomplete beta ratio);
  // the t and chi-square tails to 1e-12.
  double tolerance = 1e-9;
};

constexpr double F_TOLERANCE = 1e-7;

void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

// d·√N and N − 1 of one sample (or of the pairs' differences).
std::function<double(std::int64_t, double)> one_sample(double d, Side side) {
  return [=](std::int64_t n, double level) { return t_power(n - 1.0, d * std::sqrt(1.0 * n), level, side); };
}

// N2 = ⌈ratio·N1⌉, d·√(N1·N2/(N1 + N2)) and N1 + N2 − 2.
std::function<double(std::int64_t, double)> two_samples(double d, double ratio, Side side) {
  return [=](std::int64_t n1, double level) {
    const double n2 = std::ceil(ratio * n1);
    return t_power(n1 + n2 - 2, d * std::sqrt(n1 * n2 / (n1 + n2)), level, side);
  };
}

const std::vector<ReferenceCase>& reference_cases() {
  static const std::vector<ReferenceCase> cases = {
      {"one_sample_greater", {"--test", "onesample", "--alternative", "greater", "--d", "0.4"}, 30,
       one_sample(0.4, Side::greater)},
      {"one_sample_less_difference",
       {"--test", "onesample", "--alternative", "less", "--difference", "-1", "--sd", "4"}, 50,
       one_sample(-0.25, Side::less)},
      {"one_sample_two_sided", {"--test", "onesample", "--d", "-0.35"}, 40, one_sample(-0.35, Side::two)},
      {"paired_greater", {"--test", "paired", "--alternative", "greater", "--d", "0.3"}, 40,
       one_sample(0.3, Side::greater)},
      {"paired_less_level_01", {"--test", "paired", "--alternative", "less", "--d", "-0.3", "--level", "0.01"}, 40,
       one_sample(-0.3, Side::less), 0.01},
      {"two_sample_ratio_2", {"--test", "ttest", "--ratio", "2", "--d", "0.6"}, 20, two_samples(0.6, 2, Side::two)},
      {"two_sample_greater_ratio_rounded_up",
       {"--test", "ttest", "--ratio", "1.5", "--alternative", "greater", "--difference", "2", "--sd", "5"}, 25,
       two_samples(0.4, 1.5, Side::greater)},
      // B's main effect, f of B: df1 = B − 1, df2 = a·b·N − a − b + 1, noncentrality f²·a·b·N.
      {"twoway_b_main_effects", {"--test", "twoway", "--levels-a", "3", "--levels-b", "4", "--effect", "b", "--f",
                                 "0.25"},
       5, [](std::int64_t n, double level) { return f_power(3, 12.0 * n - 6, 0.0625 * 12 * n, level); },
       0.05, F_TOLERANCE},
      {"twoway_b_interactions",
       {"--test", "twoway", "--levels-a", "2", "--levels-b", "3", "--interactions", "--effect", "b", "--delta",
        "0.1"},
       6, [](std::int64_t n, double level) { return f_power(2, (n - 1.0) * 6, 0.1 * 6 * n, level); },
       0.05, F_TOLERANCE},
      // The interaction: df1 = (a − 1)(b − 1), df2 = (N − 1)·a·b. The cell
      // means 1,2,3 / 2,2,2 have interaction effects ∓0.5, 0, ±0.5: Σ(αβ)² = 1.
      {"twoway_interaction_cell_means",
       {"--test", "twoway", "--levels-a", "2", "--levels-b", "3", "--interactions", "--effect", "interaction",
        "--cell-means", "1,2,3,2,2,2", "--sd", "2"},
       10, [](std::int64_t n, double level) { return f_power(2, (n - 1.0) * 6, n * 1.0 / 4, level); },
       0.05, F_TOLERANCE},
      {"twoway_interaction_f",
       {"--test", "twoway", "--levels-a", "3", "--levels-b", "2", "--interactions", "--effect", "interaction", "--f",
        "0.3"},
       4, [](std::int64_t n, double level) { return f_power(2, (n - 1.0) * 6, 0.09 * 6 * n, level); },
       0.05, F_TOLERANCE},
      // R² of P predictors: F(Q, N − P − 1), noncentrality f²·N.
      {"regression_r2", {"--test", "regression", "--predictors", "3", "--r2", "0.2"}, 40,
       [](std::int64_t n, double level) { return f_power(3, n - 4.0, 0.25 * n, level); },
       0.05, F_TOLERANCE},
      {"regression_reduced_model",
       {"--test", "regression", "--predictors", "6", "--tested", "2", "--r2-full", "0.3", "--r2-reduced", "0.2"}, 50,
       [](std::int64_t n, double level) { return f_power(2, n - 7.0, 0.1 / 0.7 * n, level); },
       0.05, F_TOLERANCE},
      // Chi-square: noncentrality w²·N.
      {"chisq", {"--test", "chisq", "--df", "3", "--w", "0.25"}, 80,
       [](std::int64_t n, double level) { return chi_square_power(3, 0.0625 * n, level); }},
  };
  return cases;
}

class AgainstBoost : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(AgainstBoost, TableRowIsTheExactPower) {
  const ReferenceCase& c = GetParam();
  EXPECT_NEAR(power_at_size(c.arguments, c.size), c.power(c.size, c.level), c.tolerance);
}

// The smallest size: its power reaches the target, the size before it does not.
TEST_P(AgainstBoost, SolveSizeIsTheSmallestSizeReaching) {
  const ReferenceCase& c = GetParam();
  const std::string target_text = std::to_string(c.power(c.size, c.level) + 0.05);
  const double target = std::stod(target_text);
  std::map<std::string, std::string> record =
      csv_record(with(c.arguments, {"--solve", "size", "--power", target_text}));
  const std::string n = record.count("n1") != 0 ? record["n1"] : record["n"];
  ASSERT_FALSE(n.empty()) << c.name;
  const std::int64_t size = std::stoll(n);
  EXPECT_GT(size, c.size);
  EXPECT_GE(c.power(size, c.level), target);
  EXPECT_LT(c.power(size - 1, c.level), target);
  EXPECT_NEAR(std::stod(record["power"]), c.power(size, c.level), c.tolerance);
}

// The level at which the size reaches a power: Boost's power at that level is that power.
TEST_P(AgainstBoost, SolveLevelReachesThePowerAtTheSize) {
  const ReferenceCase& c = GetParam();
  Arguments arguments;
  for (std::size_t i = 0; i < c.arguments.size(); ++i) {
    if (c.arguments[i] == "--level") {
      ++i;  // --solve level finds the level
    } else {
      arguments.push_back(c.arguments[i]);
    }
  }
  const double target = 0.75;
  std::map<std::string, std::string> record = csv_record(
      with(arguments, {"--solve", "level", "--size", std::to_string(c.size), "--power", std::to_string(target)}));
  ASSERT_FALSE(record["level"].empty()) << c.name;
  const double level = std::stod(record["level"]);
  EXPECT_GT(level, 0);
  EXPECT_LT(level, 1);
  EXPECT_NEAR(c.power(c.size, level), target, std::max(c.tolerance, 1e-8)) << "level " << level;
}

INSTANTIATE_TEST_SUITE_P(Cases, AgainstBoost, ::testing::ValuesIn(reference_cases()),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- The published worked examples.

struct PublishedCase {
  const char* name;
  Arguments arguments;
  const char* field;  // the csv field read
  double expected;
  double tolerance;  // half a unit of the last digit published, or 0 for a size
};

void PrintTo(const PublishedCase& c, std::ostream* out) { *out << c.name; }

class PublishedExample : public ::testing::TestWithParam<PublishedCase> {};

TEST_P(PublishedExample, Agrees) {
  const PublishedCase& c = GetParam();
  std::map<std::string, std::string> record = csv_record(c.arguments);
  ASSERT_FALSE(record[c.field].empty()) << c.name;
  EXPECT_NEAR(std::stod(record[c.field]), c.expected, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PublishedExample,
    ::testing::Values(
        PublishedCase{"two_sample_one_sided_size",
                      {"--test", "ttest", "--alternative", "greater", "--d", "0.5", "--solve", "size", "--power",
                       "0.95"},
                      "n1", 88, 0},
        PublishedCase{"two_sample_one_sided_second_size",
                      {"--test", "ttest", "--alternative", "greater", "--d", "0.5", "--solve", "size", "--power",
                       "0.95"},
                      "n2", 88, 0},
        PublishedCase{"regression_five_predictors_size",
                      {"--test", "regression", "--predictors", "5", "--f2", "0.15", "--solve", "size", "--power",
                       "0.95"},
                      "n", 138, 0},
        PublishedCase{"two_sample_two_sided_power", {"--test", "ttest", "--d", "0.5", "--sizes", "64:64"}, "power",
                      0.80146, 5e-6},
        PublishedCase{"chisq_power", {"--test", "chisq", "--df", "5", "--w", "0.3", "--sizes", "100:100"}, "power",
                      0.62358, 5e-6}),
    [](const ::testing::TestParamInfo<PublishedCase>& info) { return std::string(info.param.name); });

// ---- The outputs of --solve size and --solve level.

// The two-sided paired test stays the F test of d², digit for digit, when
// its alternative is named.
TEST(NewTests, PairedTwoSidedNamedIsTheFTest) {
  const Arguments paired = {"--test", "paired", "--d", "0.4", "--sizes", "5:60:5"};
  const RunResult plain = run_options(paired);
  const RunResult named = run_options(with(paired, {"--alternative", "two-sided"}));
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(named.out, plain.out);
  EXPECT_NE(plain.out.find("Non-centrality parameter"), std::string::npos) << plain.out;
}

TEST(NewTests, SolveSizeInEveryFormat) {
  const Arguments arguments = {"--test", "ttest", "--ratio", "1.5", "--d", "0.5,1e-6", "--solve", "size", "--power",
                               "0.8"};
  const RunResult csv = run_options(with(arguments, {"--format", "csv"}));
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::vector<std::string> lines = lines_of(csv.out);
  ASSERT_EQ(lines.size(), 3U) << csv.out;
  EXPECT_EQ(lines[0], "d,n1,n2,power");
  const std::vector<std::string> found = fields_of(lines[1]);
  ASSERT_EQ(found.size(), 4U);
  EXPECT_EQ(found[2], std::to_string(static_cast<int>(std::ceil(1.5 * std::stoi(found[1])))));
  // d = 1e-6 needs more than the largest size: no size, no power.
  EXPECT_EQ(lines[2], "1e-06,,,");

  const RunResult json = run_options(with(arguments, {"--format", "json"}));
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json parsed = nlohmann::json::parse(json.out);
  EXPECT_EQ(parsed.at("design").at("ratio"), 1.5);
  EXPECT_EQ(parsed.at("design").at("alternative"), "two-sided");
  EXPECT_EQ(parsed.at("solve").at("find"), "size");
  const nlohmann::json& solutions = parsed.at("solutions");
  ASSERT_EQ(solutions.size(), 2U);
  EXPECT_EQ(solutions[0].at("n1").get<int>(), std::stoi(found[1]));
  EXPECT_EQ(solutions[0].at("n2").get<int>(), std::stoi(found[2]));
  EXPECT_EQ(solutions[0].at("power").get<double>(), std::stod(found[3]));
  EXPECT_TRUE(solutions[1].at("n1").is_null());

  const RunResult text = run_options(arguments);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find(found[1] + " in group 1 and " + found[2] + " in group 2 (power"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("d = 1e-06: no size"), std::string::npos) << text.out;
}

TEST(NewTests, SolveLevelInEveryFormat) {
  const Arguments arguments = {"--test", "chisq", "--df", "2", "--w", "0.3", "--solve", "level", "--size", "60",
                               "--power", "0.7"};
  std::map<std::string, std::string> record = csv_record(arguments);
  const double level = std::stod(record["level"]);
  EXPECT_NEAR(chi_square_power(2, 0.09 * 60, level), 0.7, 1e-7);

  const RunResult json = run_options(with(arguments, {"--format", "json"}));
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json parsed = nlohmann::json::parse(json.out);
  EXPECT_FALSE(parsed.contains("level"));  // the level is the answer
  EXPECT_EQ(parsed.at("design").at("df"), 2);
  EXPECT_EQ(parsed.at("solutions").at(0).at("level").get<double>(), level);
  EXPECT_EQ(parsed.at("solutions").at(0).at("n"), 60);

  const RunResult text = run_options(arguments);
  EXPECT_NE(text.out.find("w = 0.3: level "), std::string::npos) << text.out;
}

// The design as the test understands it: --tested left out is all the
// predictors; the two-way effect and the alternative are named.
TEST(NewTests, JsonCarriesTheDesignAsUnderstood) {
  const auto design = [](const Arguments& arguments) {
    const RunResult run = run_options(with(arguments, {"--power", "0.8", "--format", "json"}));
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out).at("design");
  };
  const nlohmann::json regression = design({"--test", "regression", "--predictors", "5", "--f2", "0.15"});
  EXPECT_EQ(regression.at("predictors"), 5);
  EXPECT_EQ(regression.at("tested"), 5);
  const nlohmann::json twoway = design({"--test", "twoway", "--levels-a", "2", "--levels-b", "3", "--interactions",
                                        "--effect", "interaction", "--f", "0.3"});
  EXPECT_EQ(twoway.at("effect"), "interaction");
  EXPECT_EQ(twoway.at("interactions"), true);
  const nlohmann::json onesample = design({"--test", "onesample", "--alternative", "less", "--d", "-0.3"});
  EXPECT_EQ(onesample.at("alternative"), "less");
}

}  // namespace
}  // namespace quorvan::testing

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
  const RunResult run = run_options(with(arguments, {"--sizes", n + ":" + n, "--format", "csv"}));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = split_lines(run.out, "\n");
  if (lines.size() < 2) {
    ADD_FAILURE() << run.out;
    return -1;
  }
  const std::vector<std::string> header = split_lines(lines[0], ",");
  const std::vector<std::string> fields = split_lines(lines[1], ",");
  const auto column = std::find(header.begin(), header.end(), "power") - header.begin();
  return std::stod(fields.at(static_cast<std::size_t>(column)));
}

const Arguments CROSSOVER = {"--test", "equivalence", "--design", "crossover", "--log", "--lower", "0.8",
                             "--upper", "1.25", "--cv", "0.2"};

TEST(EquivalenceFamilyCommandLine, PublishedCases) {
  // 2×2 crossover, ratio scale: 10 per sequence (20 in all), power 0.834680.
  EXPECT_NEAR(csv_power(with(CROSSOVER, {"--ratio-true", "0.95"}), 10), 0.834680, 5e-7);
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
// engine's own scan, checked in tests/power/fisher_exact_test.cpp).
TEST(EquivalenceFamilyCommandLine, SawtoothSizesInJson) {
  const struct {
    Arguments arguments;
    int first;
    int sustained;
  } cases[] = {
      {{"--test", "binomial", "--p0", "0.65", "--p1", "0.8", "--alternative", "greater"}, 55, 62},
      {{"--test", "binomial", "--p0", "0.5", "--p1", "0.7", "--power", "0.9"}, 65, 70},
      {{"--test", "fisher", "--p1", "0.6", "--p2", "0.4"}, 102, 108},
  };
  for (const auto& c : cases) {
    Arguments arguments = with(c.arguments, {"--format", "json"});
    if (std::find(arguments.begin(), arguments.end(), "--power") == arguments.end()) {
      arguments = with(arguments, {"--power", "0.8"});
    }
    const RunResult run = run_options(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json table = nlohmann::json::parse(run.out)["tables"][0];
    EXPECT_EQ(table["reached_size"], c.first) << run.out;
    EXPECT_EQ(table["sustained_size"], c.sustained) << run.out;
  }
}

// McNemar's design by the discordant share and the odds ratio: πD = 0.2 and
// ψ = 3 are p12 = 0.15, p21 = 0.05 (exact enumeration: 0.24118855539253006 at 50 pairs).
TEST(EquivalenceFamilyCommandLine, McNemarByOddsRatioIsTheSameDesign) {
  EXPECT_NEAR(csv_power({"--test", "mcnemar", "--p-discordant", "0.2", "--odds-ratio", "3"}, 50),
              0.24118855539253006, 1e-13);
  EXPECT_NEAR(csv_power({"--test", "mcnemar", "--p12", "0.15", "--p21", "0.05"}, 50), 0.24118855539253006, 1e-13);
}

TEST(EquivalenceFamilyCommandLine, RefusesBadDesigns) {
  const struct {
    Arguments arguments;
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
    const RunResult run = run_options(with(c.arguments, {"--power", "0.8"}));
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(run.err.rfind(c.starts, 0), 0U) << run.err;
  }
}

}  // namespace
}  // namespace quorvan::testing

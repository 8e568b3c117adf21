// The repeated-measures analysis of variance and the analysis of covariance
// as the command line offers them: the published cases, the readings of one
// partial eta squared, cell means against the f they stand for, and the
// refusals (one line naming the option, status 2).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/table_lines.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

using Arguments = std::vector<std::string>;

// The one csv record (header name -> field) of a command line.
std::map<std::string, std::string> csv_record(const Arguments& arguments) {
  const RunResult run = run_options(with(arguments, {"--format", "csv"}));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = split_lines(run.out, "\n");
  std::map<std::string, std::string> record;
  if (lines.size() != 2) {
    ADD_FAILURE() << run.out;
    return record;
  }
  const std::vector<std::string> names = split_lines(lines[0] + ",", ",");
  const std::vector<std::string> fields = split_lines(lines[1] + ",", ",");
  for (std::size_t i = 0; i < names.size() && i < fields.size(); ++i) record[names[i]] = fields[i];
  return record;
}

const Arguments WITHIN_TWO = {"--test", "rmanova", "--measures", "2", "--rho", "0.5"};
const Arguments WITHIN_THREE = {"--test", "rmanova", "--measures", "3", "--rho", "0.5"};

TEST(RepeatedMeasuresCommandLine, PublishedCases) {
  // f = 0.1, two measures, rho = 0.5: N = 199 with power 0.8016910 (lambda = 7.96).
  const auto size = csv_record(with(WITHIN_TWO, {"--f", "0.1", "--solve", "size", "--power", "0.8"}));
  EXPECT_EQ(size.at("n"), "199");
  EXPECT_NEAR(std::stod(size.at("power")), 0.8016910240370654, 1e-12);  // 40-digit reference
  // The interaction of 2 groups x 2 measures, 150 subjects, power 0.95: f = 0.1481313.
  const auto effect = csv_record({"--test", "rmanova", "--groups", "2", "--measures", "2", "--rho", "0.5",
                                  "--effect", "interaction", "--solve", "effect", "--size", "150", "--power", "0.95"});
  EXPECT_NEAR(std::stod(effect.at("f")), 0.1481313, 5e-7);
  // eta^2 = 0.1, three measures, 20 subjects: 0.8913.
  const auto power = csv_record(with(WITHIN_THREE, {"--eta2", "0.1", "--sizes", "20:20"}));
  EXPECT_NEAR(std::stod(power.at("power")), 0.8913027075779115, 1e-12);  // 40-digit reference
}

// One number, 0.05, three measures, rho = 0.5, power 0.8: 33 subjects as the
// population's eta^2, 94 as the partial eta^2 an analysis reports (scipy's
// noncentral F over N with lambda = f^2 N M/(1 - rho) and f^2 N (M - 1)).
TEST(RepeatedMeasuresCommandLine, EtaSquaredReadTwoWays) {
  EXPECT_EQ(csv_record(with(WITHIN_THREE, {"--eta2", "0.05", "--solve", "size", "--power", "0.8"})).at("n"), "33");
  EXPECT_EQ(csv_record(with(WITHIN_THREE, {"--partial-eta2", "0.05", "--solve", "size", "--power", "0.8"})).at("n"),
            "94");
}

// Cell means of 2 groups x 3 measures with sd 2 (worked by hand): the within
// effect's f is sqrt(8/3/4), the interaction's sqrt(4/6/4).
TEST(RepeatedMeasuresCommandLine, CellMeansGiveTheirF) {
  const Arguments design = {"--test", "rmanova", "--groups", "2", "--measures", "3", "--rho", "0.3", "--sizes", "12:12"};
  const struct {
    const char* effect;
    const char* f;
  } cases[] = {{"within", "0.816496580927726"}, {"interaction", "0.408248290463863"}};
  for (const auto& c : cases) {
    const auto means = csv_record(with(design, {"--effect", c.effect, "--cell-means", "10,11,12,10,13,16", "--sd", "2"}));
    const auto f = csv_record(with(design, {"--effect", c.effect, "--f", c.f}));
    EXPECT_NEAR(std::stod(means.at("power")), std::stod(f.at("power")), 1e-13) << c.effect;
  }
}

TEST(RepeatedMeasuresCommandLine, AncovaSize) {
  // Three groups, two covariates, f = 0.25, power 0.8: 158 subjects (scipy's
  // noncentral F with lambda = f^2 N, df1 = 2, df2 = N - 5: 0.80209 at 158).
  const auto size = csv_record({"--test", "ancova", "--groups", "3", "--covariates", "2", "--f", "0.25", "--solve",
                                "size", "--power", "0.8"});
  EXPECT_EQ(size.at("n"), "158");
  EXPECT_NEAR(std::stod(size.at("power")), 0.8020933109105154, 1e-12);
}

TEST(RepeatedMeasuresCommandLine, Refusals) {
  const struct {
    Arguments arguments;
    const char* message;
  } cases[] = {
      {{"--test", "rmanova", "--measures", "3", "--rho", "-0.6", "--f", "0.1", "--sizes", "20:20"},
       "quorvan: --rho: expects a number strictly between -1/(--measures - 1) and 1\n"},
      {with(WITHIN_THREE, {"--epsilon", "0.4", "--f", "0.1", "--sizes", "20:20"}),
       "quorvan: --epsilon: expects a number from 1/(--measures - 1) to 1\n"},
      {with(WITHIN_THREE, {"--effect", "between", "--f", "0.1", "--sizes", "20:20"}),
       "quorvan: --groups: expects 2 groups or more for the between effect and the interaction\n"},
      {with(WITHIN_THREE, {"--groups", "2", "--cell-means", "1,2,3,4,5", "--sd", "1", "--sizes", "20:20"}),
       "quorvan: --cell-means: expects 6 numbers separated by commas (--groups times --measures), row by row\n"},
      {with(WITHIN_THREE, {"--groups", "2", "--effect", "interaction", "--cell-means", "1,2,3,1,2,3", "--sd", "1",
                           "--sizes", "20:20"}),
       "quorvan: --cell-means: the means have no interaction effect\n"},
  };
  for (const auto& c : cases) {
    const RunResult run = run_options(c.arguments);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(run.err, c.message);
  }
}

}  // namespace
}  // namespace quorvan::testing

// Mixed designs as the command line offers them: every effect's univariate
// powers against the analysis of variance of exact data (the engine's
// reference designs), the multivariate test routed to Pillai's trace, the
// searches for N and for the scale of the means, and the refusals (one line
// naming the option, status 2).
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "power/mixed_design.h"
#include "support/mixed_exact_data.h"
#include "support/table_lines.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

using Arguments = std::vector<std::string>;


template <typename Number>
std::string joined(const std::vector<Number>& values) {
  std::string text;
  for (const Number value : values) {
    std::array<char, 32> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    text += (text.empty() ? "" : ",") + std::string(buffer.data(), end);
  }
  return text;
}

// The options of a design, as a user would type them.
Arguments design_options(const MixedDesign& d) {
  Arguments a = {"--test", "mixed", "--within", joined(d.within_levels), "--cell-means", joined(d.cell_means),
                 "--sd", joined(d.sd), "--level", joined(std::vector<double>{d.level})};
  if (!d.between_levels.empty()) a.insert(a.end(), {"--between", joined(d.between_levels)});
  if (d.correlation.empty()) {
    a.insert(a.end(), {"--rho", joined(std::vector<double>{d.rho})});
  } else {
    a.insert(a.end(), {"--correlation", joined(d.correlation)});
  }
  return a;
}

// The power the csv table states for one size.
double power_at_size(const Arguments& arguments, std::int32_t n) {
  const std::string size = std::to_string(n) + ":" + std::to_string(n);
  const RunResult run = run_options(with(arguments, {"--sizes", size, "--format", "csv"}));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = split_lines(run.out, "\n");
  if (lines.size() != 2) {
    ADD_FAILURE() << run.out;
    return NAN;
  }
  return std::stod(lines[1].substr(lines[1].rfind(',') + 1));
}

TEST(MixedCommandLine, UnivariatePowersMatchExactData) {
  for (const ExactDataEffect& r : EXACT_DATA_EFFECTS) {
    const ExactDataDesign& d = EXACT_DATA_DESIGNS[r.design];
    const Arguments design = with(design_options(d.design), {"--effect", r.name, "--scale", "1"});
    const std::string where = std::to_string(r.design) + " " + r.name;
    EXPECT_NEAR(power_at_size(with(design, {"--correction", "uncorrected"}), d.subjects), r.uncorrected, 1e-9)
        << where;
    EXPECT_NEAR(power_at_size(with(design, {"--correction", "gg"}), d.subjects), r.greenhouse_geisser, 1e-9) << where;
    EXPECT_NEAR(power_at_size(with(design, {"--correction", "hf"}), d.subjects), r.huynh_feldt, 1e-9) << where;
  }
}

// Pillai's trace is the engine's approximation; the command line must show
// that test's power, which differs from the univariate ones here.
TEST(MixedCommandLine, PillaiChoosesTheMultivariateTest) {
  const ExactDataDesign& d = EXACT_DATA_DESIGNS[0];
  const std::vector<MixedEffect> effects = mixed_effects(d.design);
  const MixedEffect& interaction = effects[5];
  ASSERT_EQ(interaction.name, "W1:W2");
  const double pillai = mixed_power(0.05, interaction, MixedTest::pillai, mixed_groups(d.design), d.subjects);
  const Arguments design = with(design_options(d.design), {"--effect", "W1:W2", "--scale", "1"});
  const double shown = power_at_size(with(design, {"--correction", "pillai"}), d.subjects);
  EXPECT_NEAR(shown, pillai, 1e-12);
  EXPECT_GT(std::abs(shown - power_at_size(design, d.subjects)), 0.01);
}

// A 2 x 3 design's interaction: the least N reaching 0.8 and the least scale
// of the means reaching 0.8 at N = 40 each give back their power.
TEST(MixedCommandLine, SearchesGiveBackTheirPower) {
  const Arguments design = {"--test", "mixed", "--between", "2", "--within", "3", "--cell-means", "0,0.3,0.6,0,0,0",
                            "--sd", "1", "--rho", "0.5", "--effect", "B1:W1", "--correction", "hf"};
  const RunResult size = run_options(with(design, {"--scale", "1", "--solve", "size", "--power", "0.8", "--format",
                                                   "csv"}));
  ASSERT_EQ(size.status, 0) << size.err;
  const std::vector<std::string> found = split_lines(split_lines(size.out, "\n").at(1) + ",", ",");
  const std::int32_t n = std::stoi(found.at(1));
  EXPECT_GE(power_at_size(with(design, {"--scale", "1"}), n), 0.8);
  EXPECT_LT(power_at_size(with(design, {"--scale", "1"}), n - 1), 0.8);

  const RunResult effect = run_options(with(design, {"--solve", "effect", "--size", "40", "--power", "0.8",
                                                     "--format", "csv"}));
  ASSERT_EQ(effect.status, 0) << effect.err;
  const std::string record = split_lines(effect.out, "\n").at(1);
  const std::string scale = record.substr(record.rfind(',') + 1);
  EXPECT_NEAR(power_at_size(with(design, {"--scale", scale}), 40), 0.8, 1e-6);
}

TEST(MixedCommandLine, Refusals) {
  const Arguments two_by_three = {"--test", "mixed", "--between", "2", "--within", "3", "--sd", "1",
                                  "--scale", "1", "--sizes", "20:20"};
  const Arguments means = with(two_by_three, {"--cell-means", "0,0.3,0.6,0,0,0"});
  const struct {
    Arguments arguments;
    std::string message;
  } cases[] = {
      {with(means, {"--correlation", "1,0.9,0,0.9,1,0.9,0,0.9,1"}),
       "quorvan: --correlation: expects a positive definite matrix\n"},
      {with(two_by_three, {"--cell-means", "0,0.3,0.6,0,0", "--rho", "0.5"}),
       "quorvan: --cell-means: expects 6 numbers (between cells times within cells), in the factors' order\n"},
      {with(means, {"--rho", "0.5", "--effect", "W2"}),
       "quorvan: --effect 'W2': expects an effect of the design: B1, W1, B1:W1\n"},
      {means, "quorvan: --rho: missing; give --rho (compound symmetry) or --correlation (the whole matrix)\n"},
      {with(means, {"--rho", "0.5", "--correlation", "1,0,0,0,1,0,0,0,1"}),
       "quorvan: --correlation: not with --rho; give one of them\n"},
      {with(means, {"--rho", "-0.6"}),
       "quorvan: --rho: expects a number strictly between -1/(W - 1) and 1, W the within cells\n"},
      {with(means, {"--rho", "0.5", "--correction", "gh"}),
       "quorvan: --correction 'gh': expects uncorrected, gg, hf or pillai\n"},
  };
  for (const auto& c : cases) {
    const RunResult run = run_options(c.arguments);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(run.err, c.message);
  }
}

// Below the design's least N (G + W - 1 = 4 here) the test has no power:
// a table starts at that N, and neither a scale of the means nor a level
// reaches a power.
TEST(MixedCommandLine, BelowTheLeastSize) {
  const Arguments design = {"--test", "mixed", "--between", "2", "--within", "3", "--cell-means", "0,0.3,0.6,0,0,0",
                            "--sd", "1", "--rho", "0.5", "--format", "csv"};
  const RunResult table = run_options(with(design, {"--scale", "1", "--sizes", "2:5"}));
  ASSERT_EQ(table.status, 0) << table.err;
  const std::vector<std::string> lines = split_lines(table.out, "\n");
  ASSERT_EQ(lines.size(), 3u) << table.out;
  EXPECT_EQ(lines[1].substr(0, 4), "1,4,");
  const RunResult effect = run_options(with(design, {"--solve", "effect", "--size", "3", "--power", "0.8"}));
  ASSERT_EQ(effect.status, 0) << effect.err;
  EXPECT_EQ(split_lines(effect.out, "\n").at(1), "3,0.8,") << effect.out;  // no scale
  const RunResult level =
      run_options(with(design, {"--scale", "1", "--solve", "level", "--size", "3", "--power", "0.8"}));
  ASSERT_EQ(level.status, 0) << level.err;
  EXPECT_EQ(split_lines(level.out, "\n").at(1), "1,3,,") << level.out;  // no level, no power
}

}  // namespace
}  // namespace quorvan::testing

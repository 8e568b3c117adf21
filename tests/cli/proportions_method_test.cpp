// The command line takes the proportions test's method from the catalogue:
// --method corrected|uncorrected|arcsine, --no-correction as before, and
// refuses an unknown method or the flag with arcsine. Powers from the closed
// forms at 50 digits (mpmath): p1 0.5, p2 0.7, 40 per group, two-sided 0.05.
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quorvan::testing {
namespace {

const std::vector<std::string> DESIGN = {"--test", "proportions", "--p1", "0.5", "--p2", "0.7", "--sizes", "40:40",
                                         "--format", "csv"};

double csv_power(const std::string& out) {
  const std::string last = out.substr(out.rfind(',', out.size() - 2) + 1);
  return std::stod(last);
}

TEST(ProportionsMethodOption, EachMethodsPower) {
  const struct {
    std::vector<std::string> options;
    double power;
  } cases[] = {
      {{}, 0.35560364209489167},
      {{"--method", "corrected"}, 0.35560364209489167},
      {{"--method", "uncorrected"}, 0.44547233760522191},
      {{"--no-correction"}, 0.44547233760522191},
      {{"--method", "arcsine"}, 0.45239814773971315},
  };
  for (const auto& c : cases) {
    const RunResult run = run_options(with(DESIGN, c.options));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NEAR(csv_power(run.out), c.power, 1e-14) << run.out;
  }
}

TEST(ProportionsMethodOption, RefusesWhatItCannotCompute) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--method", "exact"}, {"--method", "arcsine", "--no-correction"}}) {
    const RunResult run = run_options(with(DESIGN, options));
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.err.find(options.back() == "exact" ? "--method" : "--no-correction"), std::string::npos) << run.err;
  }
}

// The sizes' csv gives Fisher's power beside the approximations' (last
// field), empty beyond its bound with one comment that says why.
TEST(ProportionsMethodOption, SolvedSizesCsvWithFishersPower) {
  const RunResult run = run_options({"--test", "proportions", "--p1", "0.5", "--p2", "0.505,0.6", "--solve", "size",
                                     "--power", "0.8", "--format", "csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> expected = {
      "p2,n1,n2,power,power_corrected,power_uncorrected,power_arcsine,power_fisher",
      "0.505,157373,157373,", "0.6,408,408,", "# power_fisher = not computed: "};
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < run.out.size();) {
    const std::size_t end = run.out.find('\n', at);
    lines.push_back(run.out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), expected.size()) << run.out;
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
  EXPECT_EQ(lines[1].back(), ',') << "no power_fisher beyond the bound";
  const RunResult fisher = run_options(
      {"--test", "fisher", "--p1", "0.5", "--p2", "0.6", "--sizes", "408:408", "--format", "csv"});
  ASSERT_EQ(fisher.status, 0) << fisher.err;
  const std::string fisher_row = fisher.out.substr(fisher.out.find("0.6,408,408,"));
  EXPECT_EQ(lines[2].substr(lines[2].rfind(',') + 1), fisher_row.substr(12, fisher_row.find(',', 12) - 12));
  EXPECT_NE(lines[3].find("not computed above N1 + N2 = 100000"), std::string::npos) << lines[3];
}

}  // namespace
}  // namespace quorvan::testing

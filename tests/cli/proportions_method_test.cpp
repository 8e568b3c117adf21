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

}  // namespace
}  // namespace quorvan::testing

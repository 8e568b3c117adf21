// The correlation table's guards for searches that cannot end: the estimate
// that sends a target needing more than 2147483647 pairs straight to the
// out-of-reach record, the doubling that stops before passing the largest
// size, and the progress line that a long search shows at a terminal. The
// worked tables are in the session fixtures corr_*.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogue/core/answers.h"
#include "power/correlation_power.h"
#include "dialogue/dialogue.h"
#include "power/plan.h"
#include "support/terminal_stderr.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

constexpr double LEVEL = 0.05000000074505806;  // 0.05 in single precision, the initial level
constexpr double POWER = 0.800000011920929;    // 0.8 in single precision, the initial power

TEST(CorrelationTargetBeyondReach, OnlyTargetsThatSurelyNeedMoreThanTheLargestSize) {
  // By Fisher's z, power 0.8 at level 0.05 needs about ((1.95996 + 0.84162)/atanh ρ)² + 3
  // pairs; the lower bound used replaces 0.84162 by z(0.775) = 0.75541.
  struct Case {
    double target, rho;
    bool beyond;
  };
  const Case cases[] = {
      {POWER, 1e-5, true},      // about 7.8e10 pairs
      {POWER, -1e-9, true},     // about 7.8e18
      {POWER, 1e-300, true},    // an infinite bound
      {POWER, 1e-4, false},     // about 7.8e8: a search can reach it
      // About 3.1e9 pairs (beyond the range), but the bound, 2.95e9, is within
      // four times the largest size: the margin leaves it to the search.
      {POWER, 5e-5, false},
      {POWER, 2.5e-5, true},    // bound 1.18e10
      // Targets at or below the level are met by a few pairs whatever ρ is.
      {LEVEL, 1e-300, false},
      {0.04, 1e-300, false},
      // Just above the level: the power rises only with the square of atanh ρ·√n.
      {0.0501, 1e-9, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(correlation_target_beyond_reach(LEVEL, c.target, c.rho), c.beyond)
        << "target " << c.target << ", rho " << c.rho;
  }
}

// Runs the correlation table in a child process with `answers` as its input and
// the sample-size ceiling lowered to `ceiling`; returns its standard output.
std::string table_output(const std::string& answers, std::int32_t ceiling) {
  const std::string path = make_temp_dir() + "/stdout";
  EXPECT_EXIT(
      {
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        set_line_source(make_string_source(answers));
        RoundSettings settings;
        settings.mode = 6;
        try {
          ask_correlation_test(settings, WorkLimits{ceiling});
        } catch (const ProgramEnd& end) {
          std::_Exit(end.status);
        }
        std::_Exit(255);
      },
      ::testing::ExitedWithCode(0), "");
  return read_file(path);
}

TEST(CorrelationSearch, DoublingThatWouldPassTheLargestSizeEndsWithOneRecord) {
  // With the largest size lowered to 100, ρ = 0.3 and power 0.8 (which needs
  // 84) cannot double past 64: one record, then the continue question.
  // Powers from the quadrature of the exact density of r, as in corr_reference_test.
  const std::string expected =
      "\nEnter the correlation coefficient\n   at the alternative [ .000]:  "
      "\n\n    SAMPLE\n     SIZE     POWER\n  (per cell)\n\n"
      "       3     .05477\n       4     .06358\n       8     .10904\n"
      "      16     .20568\n      32     .39275\n      64     .68307\n"
      "The required power needs a sample size beyond 2147483647; no table is shown.\n"
      "\n\n\nDo you wish to continue?  [Y]:   \n";
  EXPECT_EQ(table_output(".3\nn\n", 100), expected);
  // With the ceiling at 128 the same search ends as usual, with 84.
  EXPECT_NE(table_output(".3\nn\n", 128).find("      84     .80034\n"), std::string::npos);
}

TEST(CorrelationSearch, LongSearchShowsItsProgressOnlyAtATerminal) {
  // ρ = 0.005 needs about 314 000 pairs: a search whose bisection shows no
  // rows. The line appears without the usual second's wait, so that the
  // search shows it however fast it runs.
  const std::string input = "N\n6\n\n\n.005\nn\n";
  ::setenv("QUORVAN_PROGRESS_DELAY_MS", "0", 1);
  const TerminalRun at_terminal = run_with_terminal_stderr(input);
  ::unsetenv("QUORVAN_PROGRESS_DELAY_MS");
  ASSERT_EQ(at_terminal.status, 0);

  // Each showing rewrites the line in place ("\r" + text); each clearing
  // blanks it out ("\r" + blanks + "\r"), the blanks covering every text
  // shown since the last clearing. The line ends cleared.
  const std::string& terminal = at_terminal.terminal;
  const std::string text = "Computing the power at a sample size of ";
  ASSERT_GE(terminal.size(), 2U);
  ASSERT_EQ(terminal.front(), '\r');
  ASSERT_EQ(terminal.back(), '\r');
  std::size_t longest = 0;  // the longest text shown since the last clearing
  std::size_t showings = 0;
  std::string last;
  for (std::size_t start = 1; start < terminal.size();) {
    const std::size_t end = terminal.find('\r', start);
    const std::string piece = terminal.substr(start, end - start);
    start = end + 1;
    last = piece;
    if (piece.empty()) continue;  // between a clearing's last "\r" and the next showing
    if (piece.find_first_not_of(' ') == std::string::npos) {
      EXPECT_EQ(piece.size(), longest) << "blanks that do not cover the text shown";
      longest = 0;
      continue;
    }
    ++showings;
    const std::size_t digits_end = piece.find_first_not_of("0123456789", text.size());
    EXPECT_EQ(piece.compare(0, text.size(), text), 0) << piece;
    EXPECT_GT(digits_end, text.size()) << piece;
    EXPECT_EQ(piece.find_first_not_of(' ', digits_end), std::string::npos) << piece;
    longest = std::max(longest, piece.size());
  }
  EXPECT_GT(showings, 0U);
  EXPECT_EQ(last.find_first_not_of(' '), std::string::npos) << "the line is left shown";
  EXPECT_EQ(longest, 0U);

  // Standard output is the same as with no terminal, and with no terminal
  // standard error stays empty.
  const RunResult piped = run_quorvan(input, make_temp_dir());
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out, at_terminal.out);
  // The Fisher z estimate of the size: ((1.95996 + 0.84162)/atanh(0.005))² + 3 = 313951.8.
  EXPECT_NE(piped.out.find("  313952     .80000\n"), std::string::npos) << piped.out;
}

}  // namespace
}  // namespace quorvan::testing

// The progress line at a terminal for a single slow row, shown without the
// usual second's wait (QUORVAN_PROGRESS_DELAY_MS), so that the interrupt comes
// as soon as it appears.
#include <csignal>
#include <cstdlib>
#include <string>

#include "support/terminal_stderr.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

TEST(ProgressLine, SlowRowShowsItsSizeAndIsClearedOnInterrupt) {
  // The correlation at 200 million pairs: its one row takes seconds.
  const std::string shown = "\rComputing the power at a sample size of 200000000";
  ::setenv("QUORVAN_PROGRESS_DELAY_MS", "0", 1);
  const TerminalRun run = run_with_terminal_stderr("N\n6\n\n200000000\n200000000\n1\n0.5\nn\n", shown);
  ::unsetenv("QUORVAN_PROGRESS_DELAY_MS");
  EXPECT_EQ(run.status, 128 + SIGINT);
  ASSERT_EQ(run.terminal.rfind(shown, 0), 0U) << run.terminal;
  // The interrupt blanks the line out before the program ends.
  const std::size_t text_length = shown.size() - 1;
  ASSERT_GE(run.terminal.size(), shown.size() + text_length + 2) << run.terminal;
  EXPECT_EQ(run.terminal.substr(run.terminal.size() - text_length - 2), "\r" + std::string(text_length, ' ') + "\r");
  // The row being computed never reached the console.
  EXPECT_NE(run.out.find("(per cell)\n\n"), std::string::npos);
  EXPECT_EQ(run.out.find("******** "), std::string::npos);
}

}  // namespace
}  // namespace quorvan::testing

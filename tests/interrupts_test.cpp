// SIGINT, SIGTERM and SIGHUP end the program at once with status 128 + the
// signal number: in the middle of a table that would run for 2147483647 rows,
// and while a prompt waits for its answer. The console line is closed, and
// the transcript holds every table line the console showed.
#include <signal.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "support/child_process.h"
#include "support/table_lines.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

const std::string SAVED = "y\ntranscript.txt\n";
// Mode 7 over every first-group size from 1 to 2147483647: cheap rows, without end.
const std::string ENDLESS_TABLE = SAVED + "7\n\n1\n2147483647\n1\n0.5\n0.7\n1\n";

std::size_t rows_shown(const std::string& console) {
  std::size_t rows = 0;
  for (const std::string& line : split_lines(console, "\n")) rows += is_table_row(line) ? 1 : 0;
  return rows;
}

// The peak resident memory of a running process, in kB (VmHWM of /proc/<pid>/status).
long peak_memory_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

class Interrupt : public ::testing::TestWithParam<int> {};

TEST_P(Interrupt, EndsAnEndlessTableWithTheTranscriptComplete) {
  const int signal_number = GetParam();
  const std::string workdir = make_temp_dir();
  ChildProcess quorvan(workdir);
  ASSERT_TRUE(quorvan.started());
  quorvan.type(ENDLESS_TABLE);

  // Enough rows to be sure the walk holds no memory per row.
  ASSERT_TRUE(quorvan.read_output_until([](const std::string& out) { return rows_shown(out) >= 20000; }, 60))
      << rows_shown(quorvan.output()) << " rows after 60 s";
  EXPECT_LT(peak_memory_kb(quorvan.pid()), 200 * 1024);
  ::kill(quorvan.pid(), signal_number);
  EXPECT_EQ(quorvan.wait_for_exit(5), 128 + signal_number);

  const std::string& console = quorvan.output();
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back(), '\n');
  EXPECT_EQ(quorvan.errors(), "");
  const std::vector<std::string> shown = console_table_lines(console);
  EXPECT_EQ(transcript_table_lines(read_file(workdir + "/transcript.txt")), shown);
  EXPECT_EQ(shown.back(), console.substr(console.rfind('\n', console.size() - 2) + 1, 31))
      << "the last line shown is a whole row";
}

TEST_P(Interrupt, ClosesTheLineOfAWaitingPrompt) {
  const int signal_number = GetParam();
  const std::string workdir = make_temp_dir();
  ChildProcess quorvan(workdir);
  ASSERT_TRUE(quorvan.started());
  quorvan.type(SAVED + "7\n");
  const std::string prompt = "Enter the level of the test [ .050]:  ";
  ASSERT_TRUE(quorvan.read_output_until(
      [&](const std::string& out) { return out.size() >= prompt.size() && out.compare(out.size() - prompt.size(), prompt.size(), prompt) == 0; },
      20));
  ::kill(quorvan.pid(), signal_number);
  EXPECT_EQ(quorvan.wait_for_exit(5), 128 + signal_number);
  EXPECT_EQ(quorvan.output().substr(quorvan.output().size() - prompt.size() - 1), prompt + "\n");
  // The prompt was copied before it was shown; it waits in the transcript for its echo.
  const std::string transcript = read_file(workdir + "/transcript.txt");
  EXPECT_EQ(transcript.substr(transcript.size() - prompt.size() - 1), " " + prompt);
}

// Tables that run for minutes: size ranges of some two thousand million rows,
// their rows streaming out as they are computed. The program stays
// responsive: an interrupt ends it at once, with the console line closed and
// every table line shown also in the transcript.
struct LongComputation {
  const char* name;
  std::string input;
};

class Long : public ::testing::TestWithParam<LongComputation> {};

TEST_P(Long, EndsPromptlyOnInterrupt) {
  const std::string workdir = make_temp_dir();
  ChildProcess quorvan(workdir);
  ASSERT_TRUE(quorvan.started());
  quorvan.type(SAVED + GetParam().input);
  ASSERT_TRUE(quorvan.read_output_until(
      [](const std::string& out) { return out.find("Non-centrality parameter:") != std::string::npos; }, 20));
  quorvan.read_output_until([](const std::string&) { return false; }, 1.5);  // well into the computation
  ::kill(quorvan.pid(), SIGINT);
  EXPECT_EQ(quorvan.wait_for_exit(5), 128 + SIGINT) << "ended before the interrupt, or not at it";
  const std::string& console = quorvan.output();
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back(), '\n');
  EXPECT_EQ(transcript_table_lines(read_file(workdir + "/transcript.txt")), console_table_lines(console));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Long,
    ::testing::Values(LongComputation{"one_way_rows_to_2147483647", "1\n\n2\n2147483647\n1\n3\n3\n0.1\nn\n"},
                      LongComputation{"generic_f_rows_to_2147483647", "5\n\n2\n2147483647\n1\n2\n3\n1\n0.01\nn\n"},
                      LongComputation{"paired_rows_to_2147483647", "4\n0.001\n2\n2147483647\n1\n1\n30\nn\n"}),
    [](const ::testing::TestParamInfo<LongComputation>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Signals, Interrupt, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace quorvan::testing

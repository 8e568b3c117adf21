// Runs every recorded session in tests/sessions over a pipe and compares the
// program's standard output, transcript and exit status byte for byte.
//
// A session NAME is made of:
//   NAME.in          the typed answers (standard input)
//   NAME.out         the exact standard output
//   NAME.transcript  the exact transcript, saved as "transcript.txt" (absent:
//                    the session must create no file)
//   NAME.status      the exit status (absent: 0)
//   NAME.args        command-line arguments, one per line (optional)
//   NAME.existing    a file "transcript.txt" that exists before the run (optional)
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quorvan::testing {
namespace {

const std::string SESSIONS = QUORVAN_SESSIONS_DIR;

std::vector<std::string> session_names() {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(SESSIONS.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string file = entry->d_name;
      if (file.size() > 3 && file.compare(file.size() - 3, 3, ".in") == 0) names.push_back(file.substr(0, file.size() - 3));
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

class Session : public ::testing::TestWithParam<std::string> {};

TEST_P(Session, MatchesRecordedBytes) {
  const std::string base = SESSIONS + "/" + GetParam();
  const std::string workdir = make_temp_dir();
  const std::string transcript = workdir + "/transcript.txt";
  if (file_exists(base + ".existing")) write_file(transcript, read_file(base + ".existing"));
  const std::vector<std::string> args = file_exists(base + ".args") ? lines_of(read_file(base + ".args")) : std::vector<std::string>{};

  const RunResult run = run_quorvan(read_file(base + ".in"), workdir, args);

  ASSERT_FALSE(run.timed_out);
  const int expected_status = file_exists(base + ".status") ? std::stoi(read_file(base + ".status")) : 0;
  EXPECT_EQ(run.status, expected_status) << run.err;
  EXPECT_EQ(run.out, read_file(base + ".out"));
  if (file_exists(base + ".transcript")) {
    EXPECT_EQ(read_file(transcript), read_file(base + ".transcript"));
  } else {
    EXPECT_FALSE(file_exists(transcript)) << "the session created a transcript";
  }
  if (expected_status == 1) {
    EXPECT_EQ(lines_of(run.err).size(), 1U) << run.err;
    EXPECT_EQ(run.err.rfind("quorvan: ", 0), 0U) << run.err;
  } else {
    EXPECT_EQ(run.err, "");
  }
  std::remove(transcript.c_str());
  ::rmdir(workdir.c_str());
}

INSTANTIATE_TEST_SUITE_P(Recorded, Session, ::testing::ValuesIn(session_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Session);

}  // namespace
}  // namespace quorvan::testing

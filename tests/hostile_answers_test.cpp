// Hostile answers, end to end: values at the edges of the double and 32-bit
// ranges, parameters that make the noncentrality overflow or vanish, control
// bytes and overlong lines, and the end of input at every question of every
// mode. Whatever is typed, the program must end in time with the expected
// status, its standard output must end with a complete line, and the
// transcript must hold exactly the table lines the console showed.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/table_lines.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

// Answers that turn the transcript on, named as the session fixtures name it.
const std::string SAVED = "y\ntranscript.txt\n";

struct HostileCase {
  const char* name;
  std::string input;  // everything typed after the transcript answers
  int status;
  double seconds;  // the time the run may take
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

std::string repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

const std::vector<HostileCase>& hostile_cases() {
  static const std::vector<HostileCase> cases = {
      // λ₁ overflows: the sum of squared effects, or 1/σ² for a tiny σ.
      {"effects_of_plus_and_minus_1e300", "1\n\n\n2\n1\n1e300\n-1e300\n1\nn\n", 0, 20},
      {"effects_of_1e300_over_a_size_range", "1\n\n5\n7\n1\n3\n1\n1e300\n-1e300\n1e300\n1\nn\n", 0, 20},
      {"standard_deviation_of_1e-300", "1\n\n\n3\n2\n1\n1e-300\nn\n", 0, 20},
      {"paired_sd_of_1e-300", "4\n\n\n1\n1e-300\nn\n", 0, 20},
      // λ₁ underflows or is so small that the estimate passes 2147483647.
      {"effect_ratio_of_1e-300", "3\n\n\n3\n3\n1e-300\nn\n", 0, 20},
      {"effect_ratio_of_1e-300_over_a_size_range", "3\n\n10\n12\n1\n3\n3\n1e-300\nn\n", 0, 20},
      {"generic_c_of_1e-300", "5\n\n\n2\n10\n0\n1e-300\nn\n", 0, 20},
      {"subnormal_expected_difference", "4\n\n\n1e-320\n1\nn\n", 0, 20},
      // Levels beyond the classic chi-square routines: the search still starts and ends.
      {"level_1e-7_with_a_power_target", "4\n1e-7\n\n1\n2\nn\n", 0, 20},
      {"level_1e-7_with_a_size_range", "4\n1e-7\n10\n12\n1\n1\n2\nn\n", 0, 20},
      {"level_0.999999_with_a_power_target", "4\n0.999999\n\n1\n2\nn\n", 0, 20},
      {"level_1e-300_with_a_power_target", "4\n1e-300\n\n1\n2\nn\n", 0, 20},
      // A starting size of 1 kept from mode 7 reaches the correlation table.
      {"start_of_1_kept_into_mode_6", "7\n\n1\n3\n1\n0.5\n0.7\n1\ny\n6\n\n\n3\n1\n0.3\n", 50, 20},
      // Correlations next to 1 and next to 0.
      {"rho_0.999999_power_target", "6\n\n\n0.999999\nn\n", 0, 20},
      {"rho_minus_0.999999_size_range", "6\n\n3\n10\n1\n-0.999999\nn\n", 0, 20},
      {"rho_1e-9_power_target", "6\n\n\n1e-9\nn\n", 0, 20},
      {"rho_1e-9_size_range", "6\n\n10\n20\n5\n1e-9\nn\n", 0, 20},
      // Proportions next to 0 and 1, and ratios far from 1.
      {"proportions_1e-12_and_0.999999999999", "7\n\n\n1e-12\n0.999999999999\n1\nn\n", 0, 20},
      {"proportions_1e-12_and_0.999999999999_range", "7\n\n1\n5\n1\n1e-12\n0.999999999999\n\nn\n", 0, 20},
      {"proportions_1e-12_and_2e-12", "7\n\n\n1e-12\n2e-12\n1\nn\n", 0, 20},
      {"ratio_1e300", "7\n\n\n0.5\n0.7\n1e300\nn\n", 0, 20},
      {"ratio_1e300_size_range", "7\n\n10\n12\n1\n0.5\n0.7\n1e300\nn\n", 0, 20},
      {"ratio_1e-300", "7\n\n\n0.5\n0.7\n1e-300\nn\n", 0, 20},
      {"ratio_1e-300_size_range", "7\n\n10\n12\n1\n0.5\n0.7\n1e-300\nn\n", 0, 20},
      // Fifty effects is the most method 1 takes; 51 groups must use another method.
      {"fifty_effects", "1\n\n\n50\n1\n1\n" + repeated("0\n", 49) + "1\nn\n", 0, 20},
      {"fifty_one_groups", "1\n\n\n51\n1\n3\n0.1\nn\n", 0, 20},
      // Counts and sizes at the top of the 32-bit range; one past it is refused.
      {"groups_2147483647_size_range", "1\n\n10\n12\n1\n2147483647\n3\n1\nn\n", 0, 20},
      {"levels_2147483647_with_interactions", "2\n\n2\n3\n2147483647\n2147483647\ny\n3\n1\nn\n", 0, 60},
      {"generic_f_c0_past_the_32_bit_range", "5\n\n2\n3\n1\n1\n-2147483649\n2147483647\n1\nn\n", 0, 20},
      {"largest_and_increment_2147483647", "7\n\n1\n2147483647\n2147483647\n0.5\n0.7\n1\nn\n", 0, 20},
      {"single_row_at_2147483647", "4\n\n2147483647\n2147483647\n1\n2\nn\n", 0, 60},
      {"largest_size_past_the_32_bit_range", "7\n\n5\n2147483648\n6\n0.5\n0.7\n1\nn\n", 0, 20},
      // Bytes no keyboard sends, overlong lines, CR LF line ends, no last line end.
      {"control_bytes_and_odd_numbers",
       std::string(1, '\0') + "\n\x1b[A\ninf\nnan\n0x10\n1e308\n2147483648\n4,9\r\n5D-2\r\n1.5-3\n1e-320\n1\nn\n", 0, 20},
      {"overlong_lines", repeated("7", 100000) + "\n7\n" + repeated(" ", 5000) + "\n\n0.5" + repeated("x", 70000) +
                             "\n0.5\n0.7\n" + repeated("9", 30) + "\nn\n",
       0, 20},
      {"no_line_end_after_the_last_answer", "7\n\n\n0.5\n0.7\n1\nn", 0, 20},
  };
  return cases;
}

// The checks every run must pass, whatever was typed: a complete last line,
// and a transcript holding exactly the table lines shown.
void expect_sound_ending(const RunResult& run, const std::string& transcript) {
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.back(), '\n') << "standard output ends inside a line";
  EXPECT_EQ(transcript_table_lines(transcript), console_table_lines(run.out));
}

// The content of the one file the session left in `workdir` ("" if none);
// removes the files and the directory.
std::string take_transcript(const std::string& workdir) {
  std::string transcript;
  int files = 0;
  if (DIR* dir = ::opendir(workdir.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      transcript = read_file(workdir + "/" + name);
      std::remove((workdir + "/" + name).c_str());
      ++files;
    }
    ::closedir(dir);
  }
  ::rmdir(workdir.c_str());
  EXPECT_LE(files, 1) << "more than one file created";
  return transcript;
}

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, EndsInTimeWithItsStatusAndAFullTranscript) {
  const HostileCase& c = GetParam();
  const std::string workdir = make_temp_dir();
  const RunResult run = run_quorvan(SAVED + c.input, workdir, {}, c.seconds);
  ASSERT_FALSE(run.timed_out) << "still running after " << c.seconds << " s";
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string transcript = take_transcript(workdir);
  ASSERT_TRUE(transcript.rfind("\r\n\r\n", 0) == 0) << "the transcript does not start with the banner";
  expect_sound_ending(run, transcript);
  const std::string last_line = c.status == 0 ? " \n" : "Return code " + std::to_string(c.status) + "\n";
  EXPECT_TRUE(run.out.size() >= last_line.size() && run.out.compare(run.out.size() - last_line.size(), last_line.size(), last_line) == 0)
      << "the last line is not " << last_line;
}

INSTANTIATE_TEST_SUITE_P(Answers, Hostile, ::testing::ValuesIn(hostile_cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '.', '_');
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// Whole sessions of every mode and table kind, one answer a line, ending with
// the answer that ends the program.
const std::vector<std::pair<const char*, std::string>> COMPLETE_SESSIONS = {
    {"mode1_effects", SAVED + "1\n\n\n3\n1\n-1\n0\n1\n2\nn\n"},
    {"mode1_range_size_range", SAVED + "1\n\n20\n30\n5\n4\n2\n3\n1\nn\n"},
    {"mode2_ratio", SAVED + "2\n\n\n3\n4\nn\n3\n0.5\nn\n"},
    {"mode3_ratio", SAVED + "3\n\n\n5\n3\n0.2\nn\n"},
    {"mode4", SAVED + "4\n\n\n1\n2\nn\n"},
    {"mode5", SAVED + "5\n\n\n2\n3\n-2\n0.37\nn\n"},
    {"mode6_target", SAVED + "6\n\n\n0.3\nn\n"},
    {"mode6_size_range", SAVED + "6\n\n10\n30\n10\n0.5\nn\n"},
    {"mode7_target", SAVED + "7\n\n\n0.5\n0.7\n1\nn\n"},
    {"mode7_size_range", SAVED + "7\n\n90\n100\n5\n0.5\n0.7\n1.5\nn\n"},
    {"blank_name_then_unit_prompt", "y\n   \nt.txt\n7\n\n\n0.1\n0.2\n0.5\nn\n"},
};

std::vector<std::string> answer_lines(const std::string& input) { return split_lines(input, "\n"); }

// The end of input in place of each answer in turn: the program ends with
// status 1 and one message, its last line complete and its transcript whole.
TEST(HostileEndOfInput, AtEveryQuestionOfEveryMode) {
  for (const auto& [name, session] : COMPLETE_SESSIONS) {
    const std::vector<std::string> lines = answer_lines(session);
    std::string typed;
    for (std::size_t answered = 0; answered < lines.size(); ++answered) {
      SCOPED_TRACE(std::string(name) + ", end of input after " + std::to_string(answered) + " answers");
      const std::string workdir = make_temp_dir();
      const RunResult run = run_quorvan(typed, workdir, {}, 60);
      ASSERT_FALSE(run.timed_out);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(split_lines(run.err, "\n").size(), 1U) << run.err;
      EXPECT_EQ(run.err.rfind("quorvan: ", 0), 0U) << run.err;
      expect_sound_ending(run, take_transcript(workdir));
      typed += lines[answered] + "\n";
    }
  }
}

}  // namespace
}  // namespace quorvan::testing

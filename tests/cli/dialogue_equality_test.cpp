// The command line computes the very tables the dialogue shows: each case runs
// the built program once with options and once as a dialogue with the same
// answers piped in, and compares the table lines of both outputs (the F tests'
// heading with the level and the noncentrality, the column heading, every row
// and the ending's record).
//
// The command line's column heading says what the size counts, from the
// catalogue ("(pairs)" for the paired and correlation tests), where the
// dialogue's says "(per cell)" for all its modes.
//
// The dialogue's level is always typed: its first default is 0.05 in single
// precision, while the command line's default is the decimal 0.05, which the
// cases that leave --level out check against a typed "0.05".
#include <ostream>
#include <string>
#include <vector>

#include "power/catalogue.h"
#include "support/table_lines.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

struct EqualityCase {
  const char* name;
  std::vector<std::string> options;
  // The dialogue's answers after the transcript question and before the last
  // continue question: mode, level, power or start (largest and increment),
  // then the mode's own questions; a round's continue answer before the next.
  std::vector<std::string> answers;
};

void PrintTo(const EqualityCase& c, std::ostream* out) { *out << c.name; }

std::string piped(const std::vector<std::string>& answers) {
  std::string input = "n\n";
  for (const std::string& answer : answers) input += answer + "\n";
  return input + "n\n";
}

std::vector<std::string> rows_of(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    if (is_table_row(line)) rows.push_back(line);
  }
  return rows;
}

class DialogueEquality : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(DialogueEquality, SameTableLines) {
  const EqualityCase& c = GetParam();
  const std::string workdir = make_temp_dir();
  const RunResult options = run_quorvan("", workdir, c.options);
  const RunResult dialogue = run_quorvan(piped(c.answers), workdir);
  ASSERT_EQ(options.status, 0) << options.err;
  ASSERT_EQ(dialogue.status, 0) << dialogue.err;
  EXPECT_EQ(options.err, "");

  std::vector<std::string> expected = console_table_lines(dialogue.out);
  ASSERT_FALSE(expected.empty()) << dialogue.out;
  const TestDescriptor* test = descriptor_named(c.options.at(1));
  ASSERT_NE(test, nullptr);
  for (std::string& line : expected) {
    if (line == "(per cell)") line = size_words(test->size_counts).heading;
  }
  EXPECT_EQ(console_table_lines(options.out), expected) << options.out;
  // Without the dialogue's prompts in the way, the rows are whole lines of
  // the command line's output, in the same order.
  EXPECT_EQ(rows_of(split_lines(options.out, "\n")), rows_of(expected));
}

const std::vector<std::string> ANOVA = {"--test", "anova"};

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogueEquality,
    ::testing::Values(
        EqualityCase{"anova_effects_target",
                     with(ANOVA, {"--groups", "3", "--effects", "1,-1,0.5", "--sd", "2", "--power", "0.8"}),
                     {"1", "0.05", "0.8", "3", "1", "1", "-1", "0.5", "2"}},
        EqualityCase{"anova_range_sizes",
                     with(ANOVA, {"--groups", "4", "--range", "2", "--sd", "1.5", "--sizes", "5:30:5"}),
                     {"1", "0.05", "5", "30", "5", "4", "2", "2", "1.5"}},
        EqualityCase{"anova_delta_level_01",
                     with(ANOVA, {"--groups", "3", "--delta", "0.1", "--power", "0.9", "--level", "0.01"}),
                     {"1", "0.01", "0.9", "3", "3", "0.1"}},
        // f = 0.25 is D = 0.0625 exactly.
        EqualityCase{"anova_f", with(ANOVA, {"--groups", "4", "--f", "0.25", "--power", "0.8"}),
                     {"1", "0.05", "0.8", "4", "3", "0.0625"}},
        // Two values, two tables: the dialogue needs two rounds.
        EqualityCase{"anova_delta_list", with(ANOVA, {"--groups", "3", "--delta", "0.1,0.25", "--sizes", "8:20:4"}),
                     {"1", "0.05", "8", "20", "4", "3", "3", "0.1", "", "1", "0.05", "8", "20", "4", "3", "3",
                      "0.25"}},
        EqualityCase{"twoway_effects_interactions",
                     {"--test", "twoway", "--levels-a", "3", "--levels-b", "2", "--interactions", "--effects",
                      "1,0,-1", "--sd", "2", "--power", "0.8"},
                     {"2", "0.05", "0.8", "3", "2", "Y", "1", "1", "0", "-1", "2"}},
        EqualityCase{"twoway_delta_main_effects",
                     {"--test", "twoway", "--levels-a", "3", "--levels-b", "2", "--delta", "0.1", "--power", "0.8"},
                     {"2", "0.05", "0.8", "3", "2", "N", "3", "0.1"}},
        EqualityCase{"twoway_range_sizes",
                     {"--test", "twoway", "--levels-a", "4", "--levels-b", "3", "--range", "1", "--sd", "2",
                      "--sizes", "10:40:10"},
                     {"2", "0.05", "10", "40", "10", "4", "3", "N", "2", "1", "2"}},
        EqualityCase{"twoway_f", {"--test", "twoway", "--levels-a", "2", "--levels-b", "4", "--f", "0.5", "--power",
                                  "0.95", "--level", "0.1"},
                     {"2", "0.1", "0.95", "2", "4", "N", "3", "0.25"}},
        EqualityCase{"blocks_delta_sizes",
                     {"--test", "blocks", "--treatments", "5", "--delta", "0.2", "--sizes", "10:25:4"},
                     {"3", "0.05", "10", "25", "4", "5", "3", "0.2"}},
        EqualityCase{"blocks_effects_target",
                     {"--test", "blocks", "--treatments", "4", "--effects", "0,0,1,2", "--sd", "1.5", "--power",
                      "0.9"},
                     {"3", "0.05", "0.9", "4", "1", "0", "0", "1", "2", "1.5"}},
        EqualityCase{"blocks_range", {"--test", "blocks", "--treatments", "3", "--range", "1.2", "--sd", "1",
                                      "--sizes", "3:4"},
                     {"3", "0.05", "3", "4", "3", "2", "1.2", "1"}},
        EqualityCase{"paired_difference_target",
                     {"--test", "paired", "--difference", "1", "--sd", "2", "--power", "0.8"},
                     {"4", "0.05", "0.8", "1", "2"}},
        // d is the difference over a standard deviation of 1.
        EqualityCase{"paired_d_sizes", {"--test", "paired", "--d", "-0.5", "--sizes", "10:50:10"},
                     {"4", "0.05", "10", "50", "10", "-0.5", "1"}},
        EqualityCase{"ftest_sizes",
                     {"--test", "ftest", "--df1", "2", "--c1", "3", "--c0", "-2", "--c", "0.37", "--sizes", "10:20:5"},
                     {"5", "0.05", "10", "20", "5", "2", "3", "-2", "0.37"}},
        EqualityCase{"ftest_target",
                     {"--test", "ftest", "--df1", "3", "--c1", "4", "--c0", "4", "--c", "0.1", "--power", "0.8"},
                     {"5", "0.05", "0.8", "3", "4", "4", "0.1"}},
        EqualityCase{"correlation_target", {"--test", "correlation", "--rho", "0.3", "--power", "0.8"},
                     {"6", "0.05", "0.8", "0.3"}},
        EqualityCase{"correlation_sizes", {"--test", "correlation", "--rho", "-0.5", "--sizes", "10:30:10"},
                     {"6", "0.05", "10", "30", "10", "-0.5"}},
        EqualityCase{"proportions_target", {"--test", "proportions", "--p1", "0.5", "--p2", "0.7", "--power", "0.8"},
                     {"7", "0.05", "0.8", "0.5", "0.7", "1"}},
        EqualityCase{"proportions_ratio_sizes",
                     {"--test", "proportions", "--p1", "0.3", "--p2", "0.2", "--ratio", "2.5", "--sizes", "20:100:20"},
                     {"7", "0.05", "20", "100", "20", "0.3", "0.2", "2.5"}},
        // Endings without a table.
        EqualityCase{"blocks_out_of_reach", {"--test", "blocks", "--treatments", "3", "--delta", "1e-300", "--power",
                                             "0.8"},
                     {"3", "0.05", "0.8", "3", "3", "1e-300"}},
        EqualityCase{"correlation_out_of_reach", {"--test", "correlation", "--rho", "1e-9", "--power", "0.8"},
                     {"6", "0.05", "0.8", "1e-9"}},
        EqualityCase{"proportions_out_of_reach",
                     {"--test", "proportions", "--p1", "0.5", "--p2", "0.500000005", "--power", "0.8"},
                     {"7", "0.05", "0.8", "0.5", "0.500000005", "1"}},
        EqualityCase{"paired_noncentrality_unusable",
                     {"--test", "paired", "--difference", "1e300", "--sd", "1e-300", "--power", "0.8"},
                     {"4", "0.05", "0.8", "1e300", "1e-300"}}),
    [](const ::testing::TestParamInfo<EqualityCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvan::testing

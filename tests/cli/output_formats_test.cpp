// The command line's three outputs carry the same table: csv powers read back
// as the doubles the text rows show, json parses with its rows and endings,
// and the endings without a table, a numerical routine's failure, help,
// version, rows written as they come, an interrupt and a write error behave
// as the program's other front end does.
#include <fcntl.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "power/catalogue.h"
#include "render/table_records.h"
#include "support/child_process.h"
#include "support/table_lines.h"
#include "support/test_support.h"

namespace quorvan::testing {
namespace {

std::vector<std::string> lines_of(const std::string& text) { return split_lines(text, "\n"); }

// Runs the command in its default text format and keeps only the lines is_table_row accepts. These
// lines are the reference that the csv and json rows are rebuilt and compared against.
std::vector<std::string> text_rows(const std::vector<std::string>& arguments) {
  const RunResult text = run_options(arguments);
  EXPECT_EQ(text.status, 0) << text.err;
  std::vector<std::string> rows;
  for (const std::string& line : lines_of(text.out)) {
    if (is_table_row(line)) rows.push_back(line);
  }
  return rows;
}

// A comma is appended before splitting, so a row such as "0.3,10,0.56" is split as "0.3,10,0.56,".
// The field counts asserted below (3, or 4 with two groups) are what this split must give.
std::vector<std::string> fields_of(const std::string& line) { return split_lines(line + ",", ","); }

// Reads a csv field as a double. If strtod stops before the end, as on "0.5x", the check on *end
// fails the test, though the value read so far is still returned.
double number(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  EXPECT_EQ(*end, '\0') << text;
  return value;
}

// Each case must begin with "--test" and the test's name, because the json check compares
// c.arguments[1] with the "test" key. header is the exact first csv line.
struct FormatCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* header;
  std::vector<std::string> values;  // the effect values, one table each
};

// googletest prints a parameter with this in failure messages and test listings, so only the
// case's name is shown.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

// A header with an "n2" column means each row carries two sizes. This one flag picks 4 csv fields
// over 3, the json keys "n1"/"n2" over "n", and group_row over power_row.
bool two_groups(const FormatCase& c) { return std::string(c.header).find("n2") != std::string::npos; }

// The text row of a size (and second size) and power, as the console shows
// it: the record from its second character.
std::string shown_row(const FormatCase& c, std::int32_t size, std::optional<std::int32_t> second, double power) {
  const PowerRow row{size, power, second};
  // The row is rebuilt from the parsed numbers through the same formatter the console uses.
  // Equality with the text rows therefore shows that the csv or json values print to the same
  // shown digits.
  return (two_groups(c) ? group_row(row) : power_row(row)).substr(1);
}

class Formats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formats, CsvPowersReadBackAsTheTextRows) {
  const FormatCase& c = GetParam();
  const std::vector<std::string> expected = text_rows(c.arguments);
  const RunResult csv = run_options(with(c.arguments, {"--format", "csv"}));
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::vector<std::string> lines = lines_of(csv.out);
  // There is exactly one csv line per text row plus the header, so csv carries no blank lines or
  // comment lines between tables.
  ASSERT_EQ(lines.size(), expected.size() + 1) << csv.out;
  EXPECT_EQ(lines[0], c.header);

  std::vector<std::string> shown;
  std::vector<std::string> values_seen;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = fields_of(lines[i]);
    ASSERT_EQ(fields.size(), two_groups(c) ? 4U : 3U) << lines[i];
    // Collects first-column values each time they change. For paired_list, rows for 0.3 then 0.5
    // give {"0.3", "0.5"}. A value that came back after another would be recorded twice and fail
    // the comparison at the end.
    if (values_seen.empty() || values_seen.back() != fields[0]) values_seen.push_back(fields[0]);
    // Sizes are written as whole numbers, so "20" reads as 20.0 and casts exactly to 20.
    const auto size = static_cast<std::int32_t>(number(fields[1]));
    const std::optional<std::int32_t> second =
        two_groups(c) ? std::optional<std::int32_t>(static_cast<std::int32_t>(number(fields[2]))) : std::nullopt;
    // The power is always the last field, whether the row has one size or two.
    shown.push_back(shown_row(c, size, second, number(fields.back())));
    // Full precision: 17 significant digits at most, and more than the 5 decimals shown.
    EXPECT_GT(fields.back().size(), 7U) << lines[i];
  }
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(values_seen, c.values);
}

TEST_P(Formats, JsonParsesWithItsRowsAndEndings) {
  const FormatCase& c = GetParam();
  const std::vector<std::string> expected = text_rows(c.arguments);
  const RunResult run = run_options(with(c.arguments, {"--format", "json"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  // The test name sits at index 1 because every case starts with "--test".
  EXPECT_EQ(json.at("test"), c.arguments[1]);
  // No case passes --level, so the json must report the default level.
  EXPECT_EQ(json.at("level"), 0.05);
  const nlohmann::json& tables = json.at("tables");
  // There is one json table per effect value, in the same order the csv first column lists them.
  ASSERT_EQ(tables.size(), c.values.size());

  std::vector<std::string> shown;
  for (const nlohmann::json& table : tables) {
    const nlohmann::json& rows = table.at("rows");
    ASSERT_FALSE(rows.empty());
    for (const nlohmann::json& row : rows) {
      const std::int32_t size = row.at(two_groups(c) ? "n1" : "n");
      const std::optional<std::int32_t> second =
          two_groups(c) ? std::optional<std::int32_t>(row.at("n2").get<std::int32_t>()) : std::nullopt;
      shown.push_back(shown_row(c, size, second, row.at("power")));
    }
    const std::string ending = table.at("ending");
    // A plan with a target power ends each table "reached", and reached_size must equal the last
    // row's size. So the search stops at the first size that reaches the target. Cases given
    // --sizes instead run the whole list and end "complete".
    if (json.at("plan").contains("power")) {
      EXPECT_EQ(ending, "reached");
      EXPECT_EQ(table.at("reached_size"), rows.back().at(two_groups(c) ? "n1" : "n"));
    } else {
      EXPECT_EQ(ending, "complete");
    }
  }
  EXPECT_EQ(shown, expected);
}

// The lambda turns each case's name into the test's name, so names must be unique and use only
// letters, digits and underscores. Several numbers in one effect, as in "0,1,-0.5", appear in the
// csv first column joined by ';'.
INSTANTIATE_TEST_SUITE_P(
    Cases, Formats,
    ::testing::Values(
        FormatCase{"anova_target", {"--test", "anova", "--groups", "3", "--delta", "0.1", "--power", "0.8"},
                   "delta,n,power", {"0.1"}},
        FormatCase{"paired_list", {"--test", "paired", "--d", "0.3,0.5", "--sizes", "10:50:10"}, "d,n,power",
                   {"0.3", "0.5"}},
        FormatCase{"blocks_effects",
                   {"--test", "blocks", "--treatments", "3", "--effects", "0,1,-0.5", "--sd", "1", "--sizes", "4:12:4"},
                   "effects,n,power", {"0;1;-0.5"}},
        FormatCase{"correlation_target", {"--test", "correlation", "--rho", "0.4", "--power", "0.9"}, "rho,n,power",
                   {"0.4"}},
        FormatCase{"correlation_one_sided_target",
                   {"--test", "correlation", "--alternative", "greater", "--rho", "0.3", "--power", "0.8"},
                   "rho,n,power", {"0.3"}},
        FormatCase{"proportions_ratio",
                   {"--test", "proportions", "--p1", "0.5", "--p2", "0.6,0.7", "--ratio", "1.5", "--sizes", "50:150:50"},
                   "p2,n1,n2,power", {"0.6", "0.7"}},
        FormatCase{"two_sample_ratio_one_sided",
                   {"--test", "ttest", "--ratio", "1.5", "--alternative", "less", "--d", "-0.4,-0.6", "--sizes",
                    "10:40:10"},
                   "d,n1,n2,power", {"-0.4", "-0.6"}},
        FormatCase{"one_sample_target", {"--test", "onesample", "--difference", "1", "--sd", "3", "--power", "0.9"},
                   "difference,n,power", {"1"}},
        FormatCase{"regression_reduced_model",
                   {"--test", "regression", "--predictors", "6", "--tested", "2", "--r2-full", "0.3",
                    "--r2-reduced", "0.2", "--power", "0.8"},
                   "r2-full,n,power", {"0.3"}},
        FormatCase{"chisq_sizes", {"--test", "chisq", "--df", "5", "--w", "0.3,0.4", "--sizes", "50:150:50"},
                   "w,n,power", {"0.3", "0.4"}},
        FormatCase{"twoway_cell_means",
                   {"--test", "twoway", "--levels-a", "2", "--levels-b", "3", "--interactions", "--effect",
                    "interaction", "--cell-means", "1,2,3,2,2,2", "--sd", "2", "--sizes", "5:25:5"},
                   "cell-means,n,power", {"1;2;3;2;2;2"}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// Endings without a table: the text shows the dialogue's record, csv a comment
// line, json the ending's name; the status is 0.
struct EndingCase {
  const char* name;
  std::vector<std::string> arguments;
  // The ending's name as the json "ending" key gives it.
  const char* ending;
  // A fragment that both the text output and the csv comment line must contain.
  const char* record;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class EndingWithoutTable : public ::testing::TestWithParam<EndingCase> {};

TEST_P(EndingWithoutTable, InEveryFormat) {
  const EndingCase& c = GetParam();
  const RunResult text = run_options(c.arguments);
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find(c.record), std::string::npos) << text.out;

  const RunResult csv = run_options(with(c.arguments, {"--format", "csv"}));
  EXPECT_EQ(csv.status, 0);
  const std::vector<std::string> lines = lines_of(csv.out);
  // The csv holds just the header and one line, and that line must start with "# ".
  ASSERT_EQ(lines.size(), 2U) << csv.out;
  EXPECT_EQ(lines[1].rfind("# ", 0), 0U);
  EXPECT_NE(lines[1].find(c.record), std::string::npos);

  const RunResult json = run_options(with(c.arguments, {"--format", "json"}));
  EXPECT_EQ(json.status, 0);
  // Only the first table is checked, and it must have no rows.
  const nlohmann::json table = nlohmann::json::parse(json.out).at("tables").at(0);
  EXPECT_EQ(table.at("ending"), c.ending);
  EXPECT_TRUE(table.at("rows").empty());
}

// With rho 1e-9 the required size passes the int32 limit 2147483647. The paired case's
// standardized difference, 1e300 / 1e-300 = 1e600, is beyond the range of a double.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndingWithoutTable,
    ::testing::Values(EndingCase{"out_of_reach", {"--test", "correlation", "--rho", "1e-9", "--power", "0.8"},
                                 "out_of_reach", "needs a sample size beyond 2147483647"},
                      EndingCase{"noncentrality_unusable",
                                 {"--test", "paired", "--difference", "1e300", "--sd", "1e-300", "--power", "0.8"},
                                 "noncentrality_unusable", "cannot be computed from these values"}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

TEST(CommandLine, LevelsBelowTheChiSquareRoutinesStillAnswer) {
  // Below the classic chi-square routines' range the search still starts.
  const RunResult tiny = run_options({"--test", "paired", "--d", "0.5", "--power", "0.8", "--level", "1e-7"});
  EXPECT_EQ(tiny.status, 0) << tiny.err;
  // Only the appearance of "167" somewhere in the output is checked.
  EXPECT_NE(tiny.out.find("167"), std::string::npos) << tiny.out;  // 166 pairs: .79922, 167: .80483
}

// The words of `text` with every run of spaces and line ends made one space.
std::string one_line(const std::string& text) {
  // Collapses runs of spaces and line ends into one space. For example, "a \n  b" becomes "a b".
  // Leading blanks are dropped because nothing is added while joined is empty, and a single
  // trailing space can remain.
  std::string joined;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\n';
    if (!space || (!joined.empty() && joined.back() != ' ')) joined += space ? ' ' : c;
  }
  return joined;
}

TEST(CommandLine, HelpOfEveryTestFitsIn80ColumnsWithAnExample) {
  // Each pair is a test name and an option its help must show. The empty name stands for the
  // general help, which is asked for with --help alone.
  const std::vector<std::pair<std::string, std::string>> tests = {
      {"", "--test TEST"},           {"anova", "--groups K"},     {"twoway", "--levels-a A"},
      {"blocks", "--treatments K"},  {"paired", "--difference D"}, {"ftest", "--df1 N"},
      {"correlation", "--rho R"},    {"proportions", "--p2 P"},   {"ttest", "--alternative H1"},
      {"onesample", "--d D"},        {"regression", "--r2-reduced R2"}, {"chisq", "--w W"}};
  for (const auto& [test, option] : tests) {
    const RunResult run = run_options(test.empty() ? std::vector<std::string>{"--help"}
                                                   : std::vector<std::string>{"--test", test, "--help"});
    EXPECT_EQ(run.status, 0) << test;
    EXPECT_EQ(run.err, "") << test;
    EXPECT_NE(run.out.find(option), std::string::npos) << test;
    EXPECT_NE(run.out.find("\nExample"), std::string::npos) << test;
    // Every help line, not only the first, must be at most 80 characters.
    for (const std::string& line : lines_of(run.out)) EXPECT_LE(line.size(), 80U) << test << ": " << line;
    // The options and notes every test shares are in the general help only;
    // a test's help points to it.
    const bool general = test.empty();
    EXPECT_EQ(run.out.find("relative tolerance of 1e-6") != std::string::npos, general) << test;
    EXPECT_EQ(run.out.find("--format FORMAT") != std::string::npos, general) << test;
    if (!general) {
      // Each test's own help must point to the general help with this exact line.
      EXPECT_NE(run.out.find("quorvan --help\n"), std::string::npos) << test;
    }
  }
  // A test's help lists its own options only.
  EXPECT_EQ(run_options({"--test", "anova", "--help"}).out.find("--rho"), std::string::npos);
  // Every test's help, long names and examples included, fits in 80 columns
  // and says what --plot-against plots against.
  for (const TestDescriptor& d : catalogue()) {
    const RunResult run = run_options({"--test", std::string(d.name), "--help"});
    EXPECT_EQ(run.status, 0) << d.name;
    // Flattened first because the sentence may wrap across help lines.
    EXPECT_NE(one_line(run.out).find("--plot-against effect plots power against"), std::string::npos) << d.name;
    for (const std::string& line : lines_of(run.out)) EXPECT_LE(line.size(), 80U) << d.name << ": " << line;
  }
}

TEST(CommandLine, GeneralHelpNamesEveryTestWholeAndEveryMeasureToPlotAgainst) {
  const std::string help = run_options({"--help"}).out;
  // The text from the --plot-against entry up to the next option, --effect-range, is flattened
  // into one line. If --effect-range were missing, substr would take the rest of the help.
  const std::size_t entry = help.find("  --plot-against");
  ASSERT_NE(entry, std::string::npos);
  const std::string against = one_line(help.substr(entry, help.find("\n  --effect-range", entry) - entry));
  // The measures follow "as one number: ", which is 15 characters (hence the +15), and run up to
  // the next ')'.
  const std::size_t list = against.find("as one number: ");
  ASSERT_NE(list, std::string::npos) << against;
  std::vector<std::string> measures;
  for (const std::string& word : split_lines(against.substr(list + 15, against.find(')', list) - list - 15), ", ")) {
    // Only the last item of the list is joined by " or ". For example, "d, rho or w" yields d, rho
    // and w.
    const std::size_t last = word.find(" or ");
    if (last == std::string::npos) {
      measures.push_back(word);
    } else {
      measures.push_back(word.substr(0, last));
      measures.push_back(word.substr(last + 4));
    }
  }
  for (const TestDescriptor& d : catalogue()) {
    const std::string name(d.name);
    // In the list of tests, the whole name begins a line (a long one on a line of its own).
    EXPECT_TRUE(help.find("\n  " + name + " ") != std::string::npos ||
                help.find("\n  " + name + "\n") != std::string::npos) << name;
    // Each test's single measure, by its effect_way name, must be among the listed measures.
    const std::string measure = effect_way(d.single_measure).name;
    EXPECT_NE(std::find(measures.begin(), measures.end(), measure), measures.end()) << name << ": " << against;
  }
}

TEST(CommandLine, Version) {
  const RunResult run = run_options({"--version"});
  EXPECT_EQ(run.status, 0);
  // The version output must be exactly one line beginning "quorvan 2.".
  EXPECT_EQ(run.out.rfind("quorvan 2.", 0), 0U) << run.out;
  EXPECT_EQ(lines_of(run.out).size(), 1U);
}

// A search that runs for minutes beyond 10^6 pairs: its rows are on standard
// output while it works, and an interrupt ends it at once.
TEST(CommandLine, RowsComeAsComputedAndAnInterruptEndsTheWork) {
  // Both formats must stream their rows while the search is still running.
  for (const char* format : {"text", "csv"}) {
    ChildProcess quorvan(make_temp_dir(), {}, -1, -1,
                         {"--test", "correlation", "--rho", "0.001", "--power", "0.8", "--format", format});
    ASSERT_TRUE(quorvan.started());
    // "1048576" in the output shows the search is past 10^6 pairs while still running.
    ASSERT_TRUE(quorvan.read_output_until(
        [](const std::string& out) { return out.find("1048576") != std::string::npos; }, 120))
        << format << ": " << quorvan.output();
    // A result of -1 means the program had not exited yet, so the rows were written before the end
    // of the search.
    EXPECT_EQ(quorvan.wait_for_exit(0.2), -1) << format << ": the search ended";
    ::kill(quorvan.pid(), SIGINT);
    // Status 130 is 128 plus SIGINT's number 2, the usual status for an interrupted program.
    EXPECT_EQ(quorvan.wait_for_exit(5), 130) << format;
    // The output ends with a line end, so the interrupt left no half-written row.
    EXPECT_EQ(quorvan.output().back(), '\n') << format;
    EXPECT_EQ(quorvan.errors(), "") << format;
  }
}

// At a terminal, standard error shows the size being computed once the work
// has gone on for a second; the interrupt clears that line.
TEST(CommandLine, ProgressAtATerminal) {
  // Opens a pseudo-terminal. Its other side, named by ptsname, is what the program sees as a
  // terminal on standard error.
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const std::string side = ::ptsname(terminal);
  const auto error_to_terminal = [&side] {
    const int fd = ::open(side.c_str(), O_RDWR | O_NOCTTY);
    ::dup2(fd, STDERR_FILENO);
  };
  ChildProcess quorvan(make_temp_dir(), error_to_terminal, -1, -1,
                       {"--test", "correlation", "--rho", "0.5", "--sizes", "200000000:200000000", "--format", "csv"});
  ASSERT_TRUE(quorvan.started());
  std::string shown;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (shown.find("Computing the power at a sample size of") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd ready{terminal, POLLIN, 0};
    // Waits at most 100 ms per poll, so the 120-second deadline is rechecked even while nothing is
    // shown.
    if (::poll(&ready, 1, 100) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(terminal, chunk, sizeof chunk);
    if (n > 0) shown.append(chunk, static_cast<std::size_t>(n));
  }
  // The progress text starts with a carriage return, so each update rewrites the same terminal
  // line.
  EXPECT_NE(shown.find("\rComputing the power at a sample size of"), std::string::npos) << shown;
  ::kill(quorvan.pid(), SIGINT);
  EXPECT_EQ(quorvan.wait_for_exit(5), 130);
  // Nothing of it reaches standard output.
  EXPECT_EQ(quorvan.output().find("Computing"), std::string::npos);
  ::close(terminal);
}

TEST(CommandLine, WriteErrorEndsWithOneMessageAndStatusOne) {
  // Every write to /dev/full fails with ENOSPC ("No space left on device"), so the program's first
  // write to standard output fails.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  ChildProcess quorvan(make_temp_dir(), {}, full, -1,
                       {"--test", "proportions", "--p1", "0.5", "--p2", "0.7", "--sizes", "1:100"});
  ::close(full);
  ASSERT_TRUE(quorvan.started());
  EXPECT_EQ(quorvan.wait_for_exit(20), 1);
  // Exactly one line appears on standard error, naming the stream and the system's error text.
  EXPECT_EQ(quorvan.errors(), "quorvan: cannot write to standard output: No space left on device\n");
}

TEST(CommandLine, DefaultLevelIsTheDecimalOneTwentieth) {
  const RunResult run = run_options({"--test", "correlation", "--rho", "0.5", "--sizes", "10:10", "--format", "json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out).at("level").get<double>(), 0.05);
  // The float 0.05 widened to double differs from the double 0.05. Matching 0.05 above therefore
  // shows the level was not taken from a float.
  EXPECT_NE(0.05, static_cast<double>(0.05F));  // the dialogue's first default, which differs
}

}  // namespace
}  // namespace quorvan::testing

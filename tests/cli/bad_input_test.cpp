// A command line that cannot be carried out is refused before anything is
// computed: one line on standard error naming the option and what it
// accepts, exit status 2, and nothing on standard output.
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quorvan::testing {
namespace {

// One refused command line: its name labels the test, its arguments go to the program as they
// stand, and named must appear somewhere in the error line, so it can be just the option or a
// longer piece of the message such as "--power: missing value".
struct BadInput {
  const char* name;
  std::vector<std::string> arguments;
  const char* named;  // the option (or text) the message must name
};

// Lets googletest show a failing case by its name rather than by the bytes of the struct.
void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }

// Arguments for the anova test with three groups, followed by more in the given order; no effect
// or plan is added, so cases that need one must pass it in more.
std::vector<std::string> anova(const std::vector<std::string>& more) {
  std::vector<std::string> arguments = {"--test", "anova", "--groups", "3"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

std::vector<std::string> anova_delta(const std::vector<std::string>& more) {
  std::vector<std::string> arguments = anova({"--delta", "0.1"});
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// For any test name, with no design options; the case supplies all of them, which lets it leave
// one out on purpose.
std::vector<std::string> test_with(const char* test, const std::vector<std::string>& more) {
  std::vector<std::string> arguments = {"--test", test};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Each BadInput in the list below becomes one test of this suite.
class Refused : public ::testing::TestWithParam<BadInput> {};

TEST_P(Refused, OneLineNamingTheOptionStatusTwoNoOutput) {
  const BadInput& c = GetParam();
  // Standard input is empty, so only the arguments decide the outcome.
  const RunResult run = run_quorvan("", make_temp_dir(), c.arguments, 20);
  // Status 2 together with an empty standard output shows the refusal came before any table was
  // written.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // Must stop here on an empty message: find('\n') on an empty string gives npos, and size() - 1
  // wraps to the same value, so the next check would pass.
  ASSERT_FALSE(run.err.empty());
  // The first newline being the last character means exactly one line ending in a newline; e.g.
  // "quorvan: x\n" has size 11 and its newline at index 10.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  // rfind with start 0 can only match at position 0, so this checks that the message begins with
  // the program's prefix.
  EXPECT_EQ(run.err.rfind("quorvan: ", 0), 0U) << run.err;
  // A substring check, so the message may say more around the named option or value.
  EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
}

// The cases are grouped by what makes them fail: malformed values, values out of range, group
// effects, options and tests, plans, solving for an effect, a size or a level, one-sided
// alternatives, regression, chi-square and two-way effects. The final lambda names each test after
// its case, so every name must be unique and made only of letters, digits and underscores. Cases
// such as "--power=" and "--interactions=no" pass the value in the same argument as the option.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(
        // Values that are missing or not numbers.
        BadInput{"value_missing_at_the_end", anova_delta({"--power"}), "--power: missing value"},
        BadInput{"value_missing_before_an_option", anova_delta({"--level", "--power", "0.8"}), "--level: missing"},
        BadInput{"empty_value", anova_delta({"--power="}), "--power"},
        BadInput{"not_a_number", anova_delta({"--power", "high"}), "--power 'high'"},
        BadInput{"infinity", anova({"--delta", "inf", "--power", "0.8"}), "--delta 'inf'"},
        BadInput{"not_a_number_nan", test_with("correlation", {"--rho", "nan", "--power", "0.8"}), "--rho 'nan'"},
        BadInput{"hexadecimal", test_with("ftest", {"--df1", "2", "--c1", "3", "--c0", "0", "--c", "0x1p-3",
                                                    "--power", "0.8"}),
                 "--c '0x1p-3'"},
        BadInput{"blanks_around", anova_delta({"--power", " 0.8"}), "--power ' 0.8'"},
        BadInput{"beyond_double_precision", anova({"--delta", "1e400", "--power", "0.8"}), "--delta '1e400'"},
        BadInput{"empty_list_item", anova({"--delta", "0.1,,0.2", "--power", "0.8"}), "--delta ''"},
        // Values out of their range.
        BadInput{"level_zero", anova_delta({"--power", "0.8", "--level", "0"}), "--level '0'"},
        BadInput{"level_one", anova_delta({"--power", "0.8", "--level", "1"}), "--level '1'"},
        BadInput{"power_one", anova_delta({"--power", "1"}), "--power '1'"},
        BadInput{"power_negative", anova_delta({"--power", "-0.5"}), "--power '-0.5'"},
        BadInput{"proportion_zero", test_with("proportions", {"--p1", "0", "--p2", "0.5", "--power", "0.8"}),
                 "--p1 '0'"},
        BadInput{"proportion_one", test_with("proportions", {"--p1", "0.5", "--p2", "1", "--power", "0.8"}),
                 "--p2 '1'"},
        BadInput{"equal_proportions",
                 test_with("proportions", {"--p1", "0.5", "--p2", "0.7,0.5", "--power", "0.8"}), "--p2 '0.5'"},
        BadInput{"ratio_zero",
                 test_with("proportions", {"--p1", "0.5", "--p2", "0.7", "--ratio", "0", "--power", "0.8"}),
                 "--ratio '0'"},
        BadInput{"correlation_one", test_with("correlation", {"--rho", "-1", "--power", "0.8"}), "--rho '-1'"},
        BadInput{"correlation_zero", test_with("correlation", {"--rho", "0.2,0", "--power", "0.8"}), "--rho '0'"},
        BadInput{"one_group", {"--test", "anova", "--groups", "1", "--delta", "0.1", "--power", "0.8"},
                 "--groups '1'"},
        BadInput{"fractional_count", {"--test", "anova", "--groups", "2.5", "--delta", "0.1", "--power", "0.8"},
                 "--groups '2.5'"},
        BadInput{"one_level_of_b", test_with("twoway", {"--levels-a", "3", "--levels-b", "1", "--delta", "0.1",
                                                        "--power", "0.8"}),
                 "--levels-b '1'"},
        BadInput{"one_treatment", test_with("blocks", {"--treatments", "1", "--delta", "0.1", "--power", "0.8"}),
                 "--treatments '1'"},
        BadInput{"no_numerator_df", test_with("ftest", {"--df1", "0", "--c1", "3", "--c0", "0", "--c", "1",
                                                        "--power", "0.8"}),
                 "--df1 '0'"},
        BadInput{"sd_zero", anova({"--range", "1", "--sd", "0", "--power", "0.8"}), "--sd '0'"},
        BadInput{"sd_negative", test_with("paired", {"--difference", "1", "--sd", "-2", "--power", "0.8"}),
                 "--sd '-2'"},
        BadInput{"difference_zero", test_with("paired", {"--difference", "0", "--sd", "2", "--power", "0.8"}),
                 "--difference '0'"},
        // The effects of the groups.
        BadInput{"effects_fewer_than_groups", anova({"--effects", "1,2", "--sd", "1", "--power", "0.8"}),
                 "--effects '1,2'"},
        BadInput{"effects_all_equal", anova({"--effects", "2,2,2", "--sd", "1", "--power", "0.8"}),
                 "--effects: the effects are all equal"},
        BadInput{"effects_beyond_fifty",
                 {"--test", "blocks", "--treatments", "51", "--effects", "1,2", "--sd", "1", "--power", "0.8"},
                 "--effects: at most 50"},
        BadInput{"effects_without_sd", anova({"--effects", "1,2,3", "--power", "0.8"}), "--sd: missing"},
        BadInput{"sd_with_delta", anova_delta({"--sd", "1", "--power", "0.8"}), "--sd: not with --delta"},
        // Options and tests.
        BadInput{"unknown_option", anova_delta({"--power", "0.8", "--alpha", "0.05"}), "--alpha: unknown option"},
        BadInput{"unknown_short_option", anova_delta({"--power", "0.8", "-p", "0.8"}), "-p: unknown option"},
        BadInput{"unknown_test", {"--test", "chisquare", "--power", "0.8"}, "--test 'chisquare'"},
        BadInput{"no_test", {"--groups", "3", "--delta", "0.1", "--power", "0.8"}, "--test: missing"},
        BadInput{"test_given_twice", {"--test", "anova", "--test", "correlation", "--rho", "0.3", "--power", "0.8"},
                 "--test: given more"},
        BadInput{"option_of_another_test", anova_delta({"--power", "0.8", "--rho", "0.3"}),
                 "--rho: not an option of the test anova"},
        BadInput{"design_option_missing", test_with("twoway", {"--levels-a", "3", "--delta", "0.1", "--power",
                                                               "0.8"}),
                 "--levels-b: missing"},
        BadInput{"two_ways_of_giving_the_effect", anova({"--delta", "0.1", "--f", "0.3", "--power", "0.8"}),
                 "--delta or --f"},
        BadInput{"effect_missing", anova({"--power", "0.8"}), "--effects, --range, --delta or --f"},
        BadInput{"option_given_twice", anova_delta({"--power", "0.8", "--power", "0.9"}), "--power: given more"},
        BadInput{"flag_with_a_value", test_with("twoway", {"--levels-a", "3", "--levels-b", "2", "--interactions=no",
                                                           "--delta", "0.1", "--power", "0.8"}),
                 "--interactions: takes no value"},
        BadInput{"stray_argument", anova_delta({"--power", "0.8", "twice"}), "'twice'"},
        BadInput{"unknown_format", anova_delta({"--power", "0.8", "--format", "xml"}), "--format 'xml'"},
        // Plans.
        BadInput{"power_and_sizes", anova_delta({"--power", "0.8", "--sizes", "1:10"}), "--power and --sizes"},
        BadInput{"neither_power_nor_sizes", anova_delta({}), "--power or --sizes"},
        BadInput{"sizes_start_above_largest", anova_delta({"--sizes", "20:10"}), "--sizes '20:10'"},
        BadInput{"sizes_increment_zero", anova_delta({"--sizes", "10:20:0"}), "--sizes '10:20:0'"},
        BadInput{"sizes_start_zero", anova_delta({"--sizes", "0:20"}), "--sizes '0:20'"},
        BadInput{"sizes_beyond_the_largest", anova_delta({"--sizes", "1:2147483648"}), "--sizes '1:2147483648'"},
        BadInput{"sizes_one_number", anova_delta({"--sizes", "10"}), "--sizes '10'"},
        BadInput{"sizes_four_numbers", anova_delta({"--sizes", "1:10:2:3"}), "--sizes '1:10:2:3'"},
        BadInput{"correlation_below_three_pairs", test_with("correlation", {"--rho", "0.3", "--sizes", "2:10"}),
                 "--sizes '2:10'"},
        BadInput{"size_without_solve", anova_delta({"--power", "0.8", "--size", "10"}), "--size: only with --solve"},
        // The smallest detectable effect.
        BadInput{"solve_what", anova({"--solve", "sample", "--size", "10", "--power", "0.8"}), "--solve 'sample'"},
        BadInput{"solve_with_an_effect", anova_delta({"--solve", "effect", "--size", "10", "--power", "0.8"}),
                 "--delta: not with --solve"},
        BadInput{"solve_with_sizes", anova({"--solve", "effect", "--sizes", "1:10", "--power", "0.8"}),
                 "--sizes: not with --solve"},
        BadInput{"solve_without_size", anova({"--solve", "effect", "--power", "0.8"}), "--size: missing"},
        BadInput{"solve_size_beyond_the_largest",
                 anova({"--solve", "effect", "--size", "2147483648", "--power", "0.8"}), "--size '2147483648'"},
        BadInput{"solve_without_first_proportion",
                 test_with("proportions", {"--solve", "effect", "--size", "10", "--power", "0.8"}), "--p1: missing"},
        // The smallest size and the level.
        BadInput{"solve_size_with_a_size", anova_delta({"--solve", "size", "--size", "10", "--power", "0.8"}),
                 "--size: not with --solve size"},
        BadInput{"solve_size_without_power", anova_delta({"--solve", "size"}), "--power: missing"},
        BadInput{"solve_size_without_effect", anova({"--solve", "size", "--power", "0.8"}), "effect missing"},
        BadInput{"solve_size_with_sizes", anova_delta({"--solve", "size", "--power", "0.8", "--sizes", "2:9"}),
                 "--sizes: not with --solve size"},
        BadInput{"solve_level_with_a_level",
                 anova_delta({"--solve", "level", "--size", "10", "--power", "0.8", "--level", "0.01"}),
                 "--level: not with --solve level"},
        BadInput{"solve_level_without_size", anova_delta({"--solve", "level", "--power", "0.8"}), "--size: missing"},
        BadInput{"solve_level_without_error_df",
                 test_with("regression", {"--predictors", "5", "--f2", "0.1", "--solve", "level", "--size", "6",
                                          "--power", "0.8"}),
                 "--size '6'"},
        BadInput{"solve_size_with_a_plot",
                 anova_delta({"--solve", "size", "--power", "0.8", "--plot", "p.svg"}), "--plot: not with --solve"},
        // The t tests.
        BadInput{"alternative_sideways", test_with("ttest", {"--d", "0.5", "--alternative", "sideways", "--power",
                                                            "0.8"}),
                 "--alternative 'sideways'"},
        // An effect on the side a one-sided alternative excludes: no size reaches the power.
        BadInput{"effect_against_less",
                 test_with("onesample", {"--d", "0.3", "--alternative", "less", "--power", "0.8"}),
                 "quorvan: d = 0.3 with --alternative less: the power never exceeds the level"},
        BadInput{"correlation_against_greater",
                 test_with("correlation", {"--alternative", "greater", "--rho", "-0.25", "--solve", "size", "--power",
                                           "0.8"}),
                 "rho = -0.25 with --alternative greater: the power never exceeds the level"},
        BadInput{"difference_against_greater",
                 test_with("paired", {"--alternative", "greater", "--difference", "-1", "--sd", "2", "--power", "0.8"}),
                 "difference = -1 with --alternative greater"},
        BadInput{"p2_below_p1_against_greater",
                 test_with("proportions", {"--p1", "0.5", "--alternative", "greater", "--p2", "0.4", "--solve", "size",
                                           "--power", "0.8"}),
                 "p2 = 0.4 with --alternative greater"},
        BadInput{"alternative_of_anova", anova_delta({"--power", "0.8", "--alternative", "greater"}),
                 "--alternative: not an option of the test anova"},
        BadInput{"t_d_zero", test_with("onesample", {"--d", "0", "--power", "0.8"}), "--d '0'"},
        BadInput{"t_difference_without_sd", test_with("ttest", {"--difference", "2", "--power", "0.8"}),
                 "--sd: missing"},
        BadInput{"t_sd_with_d", test_with("onesample", {"--d", "0.5", "--sd", "2", "--power", "0.8"}),
                 "--sd: not with --d"},
        BadInput{"t_ratio_negative", test_with("ttest", {"--d", "0.5", "--ratio", "-1", "--power", "0.8"}),
                 "--ratio '-1'"},
        BadInput{"t_below_two", test_with("ttest", {"--d", "0.5", "--sizes", "1:10"}), "--sizes '1:10'"},
        // Regression.
        BadInput{"predictors_missing", test_with("regression", {"--f2", "0.15", "--power", "0.8"}),
                 "--predictors: missing"},
        BadInput{"tested_above_predictors",
                 test_with("regression", {"--predictors", "3", "--tested", "4", "--f2", "0.1", "--power", "0.8"}),
                 "--tested '4'"},
        BadInput{"r2_full_without_reduced",
                 test_with("regression", {"--predictors", "5", "--tested", "2", "--r2-full", "0.3", "--power",
                                          "0.8"}),
                 "--r2-reduced: missing"},
        BadInput{"r2_full_without_tested",
                 test_with("regression", {"--predictors", "5", "--r2-full", "0.3", "--r2-reduced", "0.1", "--power",
                                          "0.8"}),
                 "--tested: missing"},
        BadInput{"r2_reduced_not_below_full",
                 test_with("regression", {"--predictors", "5", "--tested", "2", "--r2-full", "0.4,0.3",
                                          "--r2-reduced", "0.3", "--power", "0.8"}),
                 "--r2-reduced '0.3'"},
        BadInput{"r2_reduced_alone",
                 test_with("regression", {"--predictors", "5", "--f2", "0.1", "--r2-reduced", "0.1", "--power",
                                          "0.8"}),
                 "--r2-reduced: only with --r2-full"},
        BadInput{"r2_with_tested",
                 test_with("regression", {"--predictors", "5", "--tested", "2", "--r2", "0.2", "--power", "0.8"}),
                 "--r2: not with --tested"},
        BadInput{"r2_one", test_with("regression", {"--predictors", "5", "--r2", "1", "--power", "0.8"}),
                 "--r2 '1'"},
        // Chi-square.
        BadInput{"df_missing", test_with("chisq", {"--w", "0.3", "--power", "0.8"}), "--df: missing"},
        BadInput{"df_fractional", test_with("chisq", {"--df", "2.5", "--w", "0.3", "--power", "0.8"}),
                 "--df '2.5'"},
        BadInput{"w_zero", test_with("chisq", {"--df", "2", "--w", "0", "--power", "0.8"}), "--w '0'"},
        // The effects of a two-way design.
        BadInput{"effect_unknown", test_with("twoway", {"--levels-a", "2", "--levels-b", "3", "--effect", "c",
                                                        "--f", "0.2", "--power", "0.8"}),
                 "--effect 'c'"},
        BadInput{"interaction_without_interactions",
                 test_with("twoway", {"--levels-a", "2", "--levels-b", "3", "--effect", "interaction", "--f", "0.2",
                                      "--power", "0.8"}),
                 "--effect interaction"},
        BadInput{"cell_means_wrong_count",
                 test_with("twoway", {"--levels-a", "2", "--levels-b", "3", "--interactions", "--effect",
                                      "interaction", "--cell-means", "1,2,3,4", "--sd", "1", "--power", "0.8"}),
                 "--cell-means '1,2,3,4'"},
        BadInput{"cell_means_without_interaction",
                 test_with("twoway", {"--levels-a", "2", "--levels-b", "2", "--interactions", "--effect",
                                      "interaction", "--cell-means", "1,2,3,4", "--sd", "1", "--power", "0.8"}),
                 "--cell-means: the means have no interaction"},
        BadInput{"cell_means_of_a_main_effect",
                 test_with("twoway", {"--levels-a", "2", "--levels-b", "2", "--interactions", "--cell-means",
                                      "1,2,3,5", "--sd", "1", "--power", "0.8"}),
                 "--cell-means: cell means give the interaction"},
        BadInput{"effects_of_the_interaction",
                 test_with("twoway", {"--levels-a", "2", "--levels-b", "2", "--interactions", "--effect",
                                      "interaction", "--effects", "1,2", "--sd", "1", "--power", "0.8"}),
                 "--effects: the interaction"},
        BadInput{"effects_of_b_count",
                 test_with("twoway", {"--levels-a", "2", "--levels-b", "3", "--effect", "b", "--effects", "1,2",
                                      "--sd", "1", "--power", "0.8"}),
                 "--effects '1,2': expects 3"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvan::testing

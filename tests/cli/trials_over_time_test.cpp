// The log-rank test and group-sequential designs through the command line:
// the published event count, and maximum sizes that are published fixed
// sizes times published inflation factors (Jennison and Turnbull, 2000,
// ch. 2: O'Brien-Fleming K = 3, power 0.9: 1.016; Pocock K = 5, power 0.8:
// 1.229); bad designs refused with status 2 naming the option.
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quorvan::testing {
namespace {

using Arguments = std::vector<std::string>;

// The size --solve size finds, read from the json output.
std::int64_t solved_size(const Arguments& arguments) {
  // Reads the json output rather than the text so the size comes from a named field; the trailing
  // group of options from `with` adds the format to whatever design the case gives.
  const RunResult run = run_options(with(arguments, {"--format", "json"}));
  EXPECT_EQ(run.status, 0) << run.err;
  // Parsing with exceptions off turns malformed output into a discarded value, so a bad run
  // records a failure and returns -1, which no expected size equals, instead of aborting the test.
  const auto json = nlohmann::json::parse(run.out, nullptr, false);
  if (json.is_discarded() || !json.contains("solutions")) {
    ADD_FAILURE() << run.out;
    return -1;
  }
  const auto& solution = json["solutions"][0];
  // Two-group designs report the first group as n1, the others a single n; the expected sizes
  // below are therefore per first group for the t test and events for the log-rank endpoint.
  return solution.contains("n1") ? solution["n1"].get<std::int64_t>() : solution["n"].get<std::int64_t>();
}

TEST(TrialsOverTime, PublishedSizes) {
  struct Case {
    Arguments arguments;
    std::int64_t expected;
    const char* source;
  };
  // Each expected maximum is the fixed size times the inflation factor, rounded up:
  // ceil(235·1.016) = ceil(238.76) = 239, ceil(64·1.229) = ceil(78.656) = 79, ceil(331·1.016) =
  // ceil(336.296) = 337.
  const Case cases[] = {
      {{"--test", "survival", "--hazard-ratio", "0.7", "--alternative", "less", "--level", "0.025",
        "--event-probability", "0.6", "--solve", "size", "--power", "0.9"},
       331, "Schoenfeld's formula: 331 events"},
      // 235 per group for the fixed t test (d = 0.3, power 0.9), times 1.016.
      {{"--test", "sequential", "--d", "0.3", "--looks", "3", "--design-power", "0.9", "--solve", "size",
        "--power", "0.9"},
       static_cast<std::int64_t>(std::ceil(235 * 1.016)), "O'Brien-Fleming, 3 looks"},
      // The power target is the design's power: --design-power need not repeat it.
      {{"--test", "sequential", "--d", "0.3", "--looks", "3", "--solve", "size", "--power", "0.9"},
       static_cast<std::int64_t>(std::ceil(235 * 1.016)), "O'Brien-Fleming, 3 looks, power from --power"},
      // 64 per group (d = 0.5, power 0.8), times 1.229.
      {{"--test", "sequential", "--d", "0.5", "--looks", "5", "--boundary", "pocock", "--solve", "size", "--power",
        "0.8"},
       static_cast<std::int64_t>(std::ceil(64 * 1.229)), "Pocock, 5 looks"},
      // 331 events, times 1.016.
      {{"--test", "sequential", "--endpoint", "survival", "--hazard-ratio", "0.7", "--alternative", "less",
        "--level", "0.025", "--looks", "3", "--solve", "size", "--power", "0.9"},
       static_cast<std::int64_t>(std::ceil(331 * 1.016)), "O'Brien-Fleming on 331 events"},
  };
  // Exact equality: the solver's size must match the rounded-up product, not merely come near it.
  for (const Case& c : cases) EXPECT_EQ(solved_size(c.arguments), c.expected) << c.source;
}

TEST(TrialsOverTime, RefusesBadDesigns) {
  struct Case {
    Arguments arguments;
    const char* option;
  };
  const Case cases[] = {
      {{"--test", "sequential", "--d", "0.3", "--looks", "21", "--power", "0.8"}, "--looks"},
      {{"--test", "sequential", "--d", "0.3", "--timing", "0.5,0.4,1", "--power", "0.8"}, "--timing"},
      {{"--test", "sequential", "--d", "0.3", "--timing", "0.5,1.2,1", "--power", "0.8"}, "--timing"},
      {{"--test", "sequential", "--d", "0.3", "--timing", "0.3,0.6", "--power", "0.8"}, "--timing"},
      {{"--test", "sequential", "--d", "0.3", "--spending", "hsd", "--gamma", "50", "--power", "0.8"}, "--gamma"},
      {{"--test", "sequential", "--d", "0.3", "--boundary", "wt", "--delta", "0.7", "--power", "0.8"}, "--delta"},
      {{"--test", "sequential", "--p2", "0.3", "--power", "0.8"}, "--p2"},
      {{"--test", "survival", "--hazard-ratio", "1", "--event-probability", "0.5", "--power", "0.8"},
       "--hazard-ratio"},
      {{"--test", "survival", "--hazard-ratio", "0.7", "--median-control", "10", "--follow-up", "0", "--power",
        "0.8"},
       "--follow-up"},
      {{"--test", "survival", "--hazard-ratio", "0.7", "--power", "0.8"}, "--event-probability"},
  };
  // Only the status and the presence of the option's name in standard error are checked, so a
  // message may change its wording as long as it still names the option.
  for (const Case& c : cases) {
    const RunResult run = run_options(c.arguments);
    EXPECT_EQ(run.status, 2) << c.option;
    EXPECT_NE(run.err.find(c.option), std::string::npos) << run.err;
  }
}

// A sequential design on the log-rank test counts events, as the log-rank
// test does; on the t test, the first group.
TEST(TrialsOverTime, SizesCountWhatTheEndpointCounts) {
  // The same design as the last published case, so its size is the 337 events worked out above.
  const Arguments survival = {"--test", "sequential", "--endpoint", "survival", "--hazard-ratio", "0.7",
                              "--alternative", "less", "--level", "0.025", "--solve", "size", "--power", "0.9"};
  const RunResult text = run_options(survival);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("smallest size: 337 events (power"), std::string::npos) << text.out;
  // No mention of groups anywhere in the text output: the log-rank endpoint counts events only.
  EXPECT_EQ(text.out.find("group"), std::string::npos) << text.out;
  const RunResult json = run_options(with(survival, {"--format", "json"}));
  EXPECT_EQ(nlohmann::json::parse(json.out)["size_counts"], "events");
  const RunResult csv = run_options({"--test", "sequential", "--endpoint", "survival", "--hazard-ratio", "0.7",
                                     "--sizes", "300:301", "--format", "csv"});
  // With --sizes and no --solve the csv is a table whose header shows one n column for the
  // survival endpoint.
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "hazard-ratio,n,power");
  const RunResult groups = run_options({"--test", "sequential", "--d", "0.3", "--sizes", "300:301", "--format", "csv"});
  // Only the first 11 characters are compared, so the header must start with two group columns
  // after d, whatever follows the power column's name.
  EXPECT_EQ(groups.out.substr(0, groups.out.find('\n')).substr(0, 11), "d,n1,n2,pow");
}

TEST(TrialsOverTime, BoundariesPlot) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/boundaries.svg";
  // No effect size or power is given: a boundary plot against information needs only the looks,
  // the spending functions and the level.
  const RunResult run = run_options({"--test", "sequential", "--looks", "4", "--spending", "ld-obf", "--futility",
                                     "ld-obf", "--alternative", "greater", "--level", "0.025", "--plot-against",
                                     "information", "--plot", path});
  ASSERT_EQ(run.status, 0) << run.err;
  // With --plot the figure goes to the file and nothing is written to standard output.
  EXPECT_EQ(run.out, "");
  const std::string svg = read_file(path);
  EXPECT_NE(svg.find("Boundaries of 4 looks, one-sided"), std::string::npos);
  EXPECT_NE(svg.find("id=\"legend-1\""), std::string::npos);  // the futility bounds

  struct Case {
    Arguments arguments;
    const char* message;
  };
  // Each refused design is run with the same --plot-against and --plot options added at the call
  // below; the messages are matched as substrings of standard error.
  const Case refused[] = {
      {{"--test", "sequential", "--d", "0.3"}, "--d: not with --plot-against"},
      {{"--test", "sequential", "--sizes", "10:20"}, "--sizes: not with --plot-against"},
      {{"--test", "sequential", "--power", "0.9", "--design-power", "0.8"}, "--design-power '0.8': differs"},
      {{"--test", "ttest"}, "only for a design with several looks"},
  };
  for (const Case& c : refused) {
    // Every refused run writes to the same x.svg path; its contents are never read, only the
    // status and message.
    const RunResult bad = run_options(with(c.arguments, {"--plot-against", "information", "--plot", dir + "/x.svg"}));
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
  }
}

}  // namespace
}  // namespace quorvan::testing

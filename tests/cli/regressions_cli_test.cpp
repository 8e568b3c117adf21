// The cluster trial, the RMSEA fit tests, the test of ρ = ρ0 and the rank
// tests as the command line offers them: the published examples, a 30-digit reference,
// and the bad input each refuses with status 2 and one line.
#include <gtest/gtest.h>

#include <cstdio>
#include <numbers>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quorvan::testing {
namespace {

using Arguments = std::vector<std::string>;

nlohmann::json json_of(const Arguments& arguments) {
  const RunResult run = run_options(with(arguments, {"--format", "json"}));
  EXPECT_EQ(run.status, 0) << run.err;
  return nlohmann::json::parse(run.out);
}

double power_of(const Arguments& arguments, const std::string& size) {
  const nlohmann::json answer = json_of(with(arguments, {"--sizes", size + ":" + size}));
  return answer["tables"][0]["rows"][0]["power"].get<double>();
}

// A number in 17 significant digits, as an option's value.
std::string digits(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

TEST(RegressionsCommandLine, PublishedExamples) {
  // Two independent correlations, 0.75 with 51 pairs and 0.88 with 260: 0.726352.
  const nlohmann::json two = json_of({"--test", "correlations", "--rho1", "0.75", "--rho2", "0.88", "--ratio",
                                      "5.098", "--sizes", "51:51"});
  EXPECT_EQ(two["tables"][0]["rows"][0]["n2"].get<int>(), 260);
  EXPECT_NEAR(two["tables"][0]["rows"][0]["power"].get<double>(), 0.726352, 5e-7);
  // 10 clusters of 20, ICC 0.1, d = 0.6: 0.5901684.
  EXPECT_NEAR(power_of({"--test", "cluster", "--cluster-size", "20", "--icc", "0.1", "--d", "0.6"}, "10"), 0.5901684,
              5e-8);
  // Close fit, df 40, 200 observations, 0.05 against 0.08: mpmath's Poisson mixture at 30 digits.
  EXPECT_NEAR(power_of({"--test", "rmsea", "--df", "40", "--rmsea0", "0.05", "--rmsea1", "0.08"}, "200"),
              0.6884720630265301631, 1e-10);
  // ρ = 0.65 against ρ0 = 0.60, two-sided 0.05, power 0.95: 1928 pairs.
  const nlohmann::json size = json_of({"--test", "correlation", "--rho0", "0.6", "--rho", "0.65", "--solve", "size",
                                       "--power", "0.95"});
  EXPECT_EQ(size["solutions"][0]["n"].get<int>(), 1928);
  EXPECT_EQ(size["design"]["rho0"].get<double>(), 0.6);
}

// p0 = 0.5 at the mean, odds ratio 1.5 per SD, two-sided 0.05, power 0.95:
// 317 by Hsieh's formula, 337 by Demidenko's with the variance correction,
// 355 without it.
TEST(RegressionsCommandLine, LogisticSizesOfTheThreeMethods) {
  const std::vector<std::pair<std::string, int>> methods = {
      {"hsieh", 317}, {"demidenko-corrected", 337}, {"demidenko", 355}};
  for (const auto& [method, size] : methods) {
    const nlohmann::json answer = json_of({"--test", "logistic", "--p0", "0.5", "--odds-ratio", "1.5", "--method",
                                           method, "--solve", "size", "--power", "0.95"});
    EXPECT_EQ(answer["solutions"][0]["n"].get<int>(), size) << method;
  }
}

// A binary predictor's effect as p1, the event rate at X = 1: Hsieh's binary
// formula in p0, p1 and B, worked in R, gives N = 335.80 for p0 = 0.3,
// p1 = 0.45, B = 0.4 at power 0.8, and the power 0.8002315170986336 at 336;
// p1 is the odds ratio (0.45/0.55)/(0.3/0.7) against p0, and the answer
// shows the power by the three methods side by side.
TEST(RegressionsCommandLine, LogisticBinaryPredictorByItsEventRate) {
  const Arguments binary = {"--test", "logistic", "--p0", "0.3", "--x-proportion", "0.4"};
  const nlohmann::json answer = json_of(with(binary, {"--p1", "0.45", "--solve", "size", "--power", "0.8"}));
  const nlohmann::json& solution = answer["solutions"][0];
  EXPECT_EQ(solution["n"].get<int>(), 336);
  EXPECT_NEAR(solution["power"].get<double>(), 0.8002315170986336, 1e-12);
  std::vector<std::string> names;
  for (const nlohmann::json& q : solution["quantities"]) names.push_back(q["name"].get<std::string>());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"power_hsieh", "power_demidenko", "power_demidenko_corrected"}));
  EXPECT_NEAR(power_of(with(binary, {"--p1", "0.45"}), "150"),
              power_of(with(binary, {"--odds-ratio", "1.9090909090909092"}), "150"), 1e-14);
}

// --solve cluster-size: the smallest M for J clusters, checked against R's pt
// with a noncentrality (d = 0.9, ICC 0.1, J = 10: .79540 at M = 9, .81502 at
// 10); and for d = 0.6 none, the power tending as M grows to that of
// delta = d*sqrt(J/(4*ICC)) = 3 on 8 df, 0.74801709222965418.
TEST(RegressionsCommandLine, SmallestClusterSizeOrTheIccsLimit) {
  const Arguments design = {"--test", "cluster", "--icc", "0.1", "--solve", "cluster-size", "--size", "10",
                            "--power", "0.8"};
  const nlohmann::json answer = json_of(with(design, {"--d", "0.9,0.6"}));
  EXPECT_EQ(answer["solve"]["find"], "cluster-size");
  EXPECT_FALSE(answer["design"].contains("cluster_size"));
  const nlohmann::json& found = answer["solutions"][0];
  EXPECT_EQ(found["cluster_size"].get<double>(), 10);
  EXPECT_NEAR(found["power"].get<double>(), 0.81501705056336005, 1e-12);
  const nlohmann::json& none = answer["solutions"][1];
  EXPECT_TRUE(none["cluster_size"].is_null());
  EXPECT_NE(none["why"].get<std::string>().find("tends to 0.74802,"), std::string::npos) << none["why"];

  const RunResult text = run_options(with(design, {"--d", "0.6"}));
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("a limit set by the ICC"), std::string::npos) << text.out;
  const RunResult csv = run_options(with(design, {"--d", "0.9", "--format", "csv"}));
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), "d,n,cluster_size,power");
}

// --solve effect gives the RMSEA on each side of rmsea0, and each reaches
// the power at that size when fed back as --rmsea1.
TEST(RegressionsCommandLine, DetectableRmseaOnEachSide) {
  const Arguments design = {"--test", "rmsea", "--df", "40"};
  const nlohmann::json found = json_of(with(design, {"--solve", "effect", "--size", "400", "--power", "0.8"}));
  for (const char* side : {"rmsea1_above", "rmsea1_below"}) {
    const double rmsea1 = found["effect"][side].get<double>();
    char farther[32];  // a hair farther from rmsea0, past the rounding of the text
    std::snprintf(farther, sizeof farther, "%.17g", rmsea1 + (rmsea1 - 0.05) * 1e-9);
    EXPECT_GE(power_of(with(design, {"--rmsea1", farther}), "400"), 0.8) << side;
  }
  EXPECT_LT(found["effect"]["rmsea1_below"].get<double>(), 0.05);
  EXPECT_GT(found["effect"]["rmsea1_above"].get<double>(), 0.05);
}

// The rank tests: the t test's power at N*ARE against R's pt with a
// noncentrality (fractional df), and Noether's sizes against his closed
// form, N = (z(a/2) + z(b))^2/(3(p - 1/2)^2) for pairs and
// (z(a/2) + z(b))^2/(12c(1 - c)(p - 1/2)^2) in all for two samples, rounded up.
TEST(RegressionsCommandLine, RankTestsByEfficiencyAndByNoether) {
  struct Case {
    Arguments arguments;
    std::string size;
    double power;
  };
  const std::vector<Case> powers = {
      {{"--test", "wilcoxon", "--parent", "logistic", "--d", "0.5"}, "31", 0.80772076315611163},
      {{"--test", "mannwhitney", "--parent", "laplace", "--ratio", "2", "--d", "0.4"}, "40", 0.71096272996655319},
      {{"--test", "mannwhitney", "--parent", "min-are", "--d", "0.5"}, "64", 0.74079468549649419},
      {{"--test", "mannwhitney", "--d", "0.8"}, "20", 0.67227696015034366},
      // Noether's formula solved for the power, one tail as he wrote it:
      // pnorm(sqrt(12c(1 - c)N)(p - 1/2) - z(a/2)), 44 and 88.
      {{"--test", "mannwhitney", "--ratio", "2", "--p-greater", "0.65"}, "44", 0.80352658240128894},
      // One side: pnorm(sqrt(3N)(p - 1/2) - z(a)).
      {{"--test", "wilcoxon", "--alternative", "greater", "--p-greater", "0.7"}, "30", 0.59967770454643821},
  };
  for (const Case& c : powers) EXPECT_NEAR(power_of(c.arguments, c.size), c.power, 1e-9) << c.arguments[1];

  // 87.56 pairs; 130.81 in all with c = 1/3: 44 and 88.
  const nlohmann::json pairs = json_of({"--test", "wilcoxon", "--p-greater", "0.7", "--solve", "size", "--power",
                                        "0.9"});
  EXPECT_EQ(pairs["solutions"][0]["n"].get<int>(), 88);
  const nlohmann::json two = json_of({"--test", "mannwhitney", "--p-greater", "0.65", "--ratio", "2", "--solve",
                                      "size", "--power", "0.8"});
  EXPECT_EQ(two["solutions"][0]["n1"].get<int>(), 44);
  EXPECT_EQ(two["solutions"][0]["n2"].get<int>(), 88);

  // The answer states the parent's ARE (pi^2/9) and the t test's size at N*ARE.
  const nlohmann::json reached = json_of({"--test", "wilcoxon", "--parent", "logistic", "--d", "0.5", "--solve",
                                          "size", "--power", "0.8"});
  const nlohmann::json& solution = reached["solutions"][0];
  EXPECT_EQ(solution["n"].get<int>(), 31);
  const double are = std::numbers::pi * std::numbers::pi / 9;
  EXPECT_EQ(solution["quantities"][0]["name"], "are");
  EXPECT_DOUBLE_EQ(solution["quantities"][0]["value"].get<double>(), are);
  EXPECT_EQ(solution["quantities"][1]["name"], "efficient_size");
  EXPECT_DOUBLE_EQ(solution["quantities"][1]["value"].get<double>(), 31 * are);
}

// --solve effect gives d and P(X > Y) on each side of 1/2 at once, and each
// reaches the power at that size when fed back.
TEST(RegressionsCommandLine, RankTestsDetectableEffectsByBothMethods) {
  const Arguments design = {"--test", "mannwhitney", "--ratio", "1.5"};
  const nlohmann::json found = json_of(with(design, {"--solve", "effect", "--size", "50", "--power", "0.8"}));
  const auto farther = [](double value, double from) {
    char text[32];  // a hair farther from the null value, past the rounding of the text
    std::snprintf(text, sizeof text, "%.17g", value + (value - from) * 1e-9);
    return std::string(text);
  };
  const double d = found["effect"]["d"].get<double>();
  EXPECT_GE(power_of(with(design, {"--d", farther(d, 0)}), "50"), 0.8);
  for (const char* side : {"p_greater_above", "p_greater_below"}) {
    const double p = found["effect"][side].get<double>();
    EXPECT_GE(power_of(with(design, {"--p-greater", farther(p, 0.5)}), "50"), 0.8) << side;
  }
  // Noether's formula is symmetric about 1/2.
  EXPECT_NEAR(found["effect"]["p_greater_above"].get<double>() + found["effect"]["p_greater_below"].get<double>(),
              1.0, 1e-10);
}

// Two correlations on one sample: Steiger's power at sizes against the closed
// form worked independently in scipy (Pearson and Filon's covariance of
// r_jk and r_hm, at the pooled correlation under the null hypothesis), for
// a shared variable and for none, two-sided and one-sided.
TEST(RegressionsCommandLine, DependentCorrelationsAgainstSteigersClosedForm) {
  struct Case {
    Arguments design;
    std::string size;
    double power;
  };
  const std::vector<Case> cases = {
      {{"--upper-triangle", "0.5,0.3,0.4", "--rho2", "0.3"}, "187", 0.8012207261028298},
      {{"--upper-triangle", "0.5,0.2,0.2,0.2,0.2,0.3", "--rho2", "0.3"}, "300", 0.8470175439694978},
      {{"--upper-triangle", "0.6,0.35,0.1,0.45,0.3,0.2", "--rho2", "0.25", "--level", "0.01", "--alternative",
        "greater"},
       "150", 0.9373899017920478},
      {{"--upper-triangle", "0.2,0.5,-0.3", "--rho2", "0.45", "--alternative", "less"}, "90", 0.4842189125776347},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(power_of(with({"--test", "dependent-correlations"}, c.design), c.size), c.power, 1e-14) << c.size;
  }
  // The smallest size of the first case: 187 (186 falls short, by the same closed form: 0.79908).
  const nlohmann::json size = json_of({"--test", "dependent-correlations", "--upper-triangle", "0.5,0.3,0.4",
                                       "--rho2", "0.3", "--solve", "size", "--power", "0.8"});
  EXPECT_EQ(size["solutions"][0]["n"].get<int>(), 187);
}

// --solve effect: rho2 on each side of r12, the rest of the matrix kept; fed
// back, each reaches the power, and one a hair nearer r12 does not.
TEST(RegressionsCommandLine, DependentCorrelationsDetectableRho2FedBack) {
  const Arguments design = {"--test", "dependent-correlations", "--upper-triangle", "0.5,0.3,0.4"};
  const nlohmann::json found = json_of(with(design, {"--solve", "effect", "--size", "200", "--power", "0.8"}));
  for (const char* side : {"rho2_above", "rho2_below"}) {
    const double rho2 = found["effect"][side].get<double>();
    EXPECT_GE(power_of(with(design, {"--rho2", digits(rho2)}), "200"), 0.8 - 1e-9) << side;
    EXPECT_LT(power_of(with(design, {"--rho2", digits(rho2 + (0.5 - rho2) * 1e-4)}), "200"), 0.8) << side;
  }
  // greater (r12 above rho2): the side below only.
  const nlohmann::json greater =
      json_of(with(design, {"--alternative", "greater", "--solve", "effect", "--size", "200", "--power", "0.8"}));
  EXPECT_TRUE(greater["effect"]["rho2_above"].is_null());
  EXPECT_LT(greater["effect"]["rho2_below"].get<double>(), 0.5);
}

TEST(RegressionsCommandLine, BadInputIsRefused) {
  const std::vector<std::pair<Arguments, std::string>> cases = {
      {{"--test", "cluster", "--cluster-size", "20", "--icc", "1", "--d", "0.6", "--power", "0.8"}, "--icc"},
      {{"--test", "cluster", "--cluster-size", "20", "--icc", "-0.1", "--d", "0.6", "--power", "0.8"}, "--icc"},
      {{"--test", "cluster", "--cluster-size", "1", "--icc", "0.1", "--d", "0.6", "--power", "0.8"}, "--cluster-size"},
      {{"--test", "rmsea", "--df", "40", "--rmsea1", "0.05", "--power", "0.8"}, "--rmsea1"},
      {{"--test", "correlation", "--rho0", "1", "--rho", "0.5", "--power", "0.8"}, "--rho0"},
      {{"--test", "logistic", "--p0", "0.5", "--x-proportion", "1", "--odds-ratio", "2", "--power", "0.8"},
       "--x-proportion"},
      {{"--test", "logistic", "--p0", "0.5", "--odds-ratio", "1", "--power", "0.8"}, "--odds-ratio"},
      {{"--test", "poisson", "--base-rate", "0.5", "--rate-ratio", "1", "--power", "0.8"}, "--rate-ratio"},
      {{"--test", "rates", "--base-rate", "0.5", "--rate-ratio", "1", "--power", "0.8"}, "--rate-ratio"},
      {{"--test", "logistic", "--p0", "0.3", "--p1", "0.45", "--power", "0.8"}, "--x-proportion"},
      {{"--test", "logistic", "--p0", "0.3", "--x-proportion", "0.4", "--p1", "0.3", "--power", "0.8"}, "--p1"},
      {{"--test", "cluster", "--cluster-size", "20", "--icc", "0.1", "--d", "0.6", "--solve", "cluster-size",
        "--size", "10", "--power", "0.8"},
       "--cluster-size"},
      {{"--test", "cluster", "--icc", "0.1", "--d", "0.6", "--solve", "cluster-size", "--power", "0.8"}, "--size"},
      {{"--test", "ttest", "--d", "0.6", "--solve", "cluster-size", "--size", "10", "--power", "0.8"}, "--solve"},
      {{"--test", "wilcoxon", "--p-greater", "0.5", "--power", "0.8"}, "--p-greater"},
      {{"--test", "wilcoxon", "--p-greater", "0.7", "--alternative", "less", "--power", "0.8"}, "--alternative less"},
      {{"--test", "mannwhitney", "--parent", "cauchy", "--d", "0.5", "--power", "0.8"}, "--parent"},
      {{"--test", "mannwhitney", "--d", "0", "--power", "0.8"}, "--d"},
      {{"--test", "dependent-correlations", "--upper-triangle", "0.9,0.3,0.9", "--rho2", "0.3", "--power", "0.8"},
       "--upper-triangle: the correlation matrix is not positive definite with --rho2 0.3 in its place"},
      {{"--test", "dependent-correlations", "--upper-triangle", "0.5,0.3,0.4,0.1", "--rho2", "0.3", "--power", "0.8"},
       "--upper-triangle: expects 3 values (3 variables) or 6 (4 variables)"},
      {{"--test", "dependent-correlations", "--upper-triangle", "0.5,0.3,0.4", "--rho2", "0.5", "--power", "0.8"},
       "--rho2 '0.5': expects a correlation other than r12"},
      {{"--test", "dependent-correlations", "--upper-triangle", "0.5,1,0.4", "--rho2", "0.3", "--power", "0.8"},
       "--upper-triangle"},
      // The smallest detectable rho2 is sought from r12, where this matrix is not positive definite
      // (its rho2 of -0.9 is: a power question on it is answered).
      {{"--test", "dependent-correlations", "--upper-triangle", "0.9,0.5,-0.9", "--solve", "effect", "--size", "200",
        "--power", "0.8"},
       "--upper-triangle: the correlation matrix is not positive definite with --rho2 equal to r12"},
  };
  for (const auto& [arguments, field] : cases) {
    const RunResult run = run_options(arguments);
    EXPECT_EQ(run.status, 2) << field;
    EXPECT_NE(run.err.find(field), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

}  // namespace
}  // namespace quorvan::testing

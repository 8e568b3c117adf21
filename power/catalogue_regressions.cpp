/*
 * Builds the catalogue entries of the regression family: cluster trials, RMSEA fit, logistic and
 * Poisson regression, two rates, two independent correlations and two dependent correlations. It
 * also provides the correlation-against-rho0 design used by another entry. For each test, a `*_of`
 * function reads `ParameterValues` into that test's design struct. A `*_design` function wraps
 * that struct in a `SizedPowerDesign`, as a lambda or a `PowerAtSize` subclass, and the subclass
 * is used when the answer's quantities must read the design back. The `*_effect` functions search
 * for the smallest detectable effect on each side of the null, seeding every search with a value
 * on its side. Captions, "method chosen" texts and check functions then complete each
 * `TestDescriptor`.
 */
#include "power/shortest_text.h"
#include "power/catalogue_regressions.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <string>

#include "power/cluster_trial.h"
#include "power/correlation_null.h"
#include "power/correlations.h"
#include "power/logistic.h"
#include "power/poisson_regression.h"
#include "power/rates.h"
#include "power/rmsea.h"

namespace quorvan {
namespace {

// Upper bound for the domains that have no finite maximum.
constexpr double INF = std::numeric_limits<double>::infinity();

// The cluster size is a number rather than an integer because, with CV > 0, it is the mean of
// varying sizes.
const ParameterSpec CLUSTER_SIZE{.name = "cluster_size", .kind = ParameterKind::number,
                                 .domain = {2, false, INF, true}, .symbol = "M", .label = "Cluster size",
                                 .meaning = "observations per cluster (the mean size when sizes vary)"};
const ParameterSpec ICC{.name = "icc", .kind = ParameterKind::number, .domain = FROM_ZERO, .symbol = "RHO",
                        .label = "Intraclass correlation", .meaning = "intraclass correlation within a cluster"};
// A CV of 0 leaves the M·CV² term out of the design effect 1 + icc·((M − 1) + M·CV²), so every
// cluster counts as size M.
const ParameterSpec CLUSTER_CV{.name = "cluster_cv", .kind = ParameterKind::number, .domain = {0, false, INF, true},
                               .symbol = "CV", .label = "CV of cluster sizes",
                               .meaning = "coefficient of variation of the cluster sizes (0: all of size M)",
                               .default_value = 0.0, .default_words = "default 0"};
// The default of 0.05 asks about close fit. Setting 0 asks about exact fit, and then
// `rmsea_effect` searches above only.
const ParameterSpec RMSEA0{.name = "rmsea0", .kind = ParameterKind::number, .domain = {0, false, INF, true},
                           .symbol = "E0", .label = "Null RMSEA",
                           .meaning = "RMSEA under the null hypothesis: 0 for exact fit, 0.05 for close fit",
                           .default_value = 0.05, .default_words = "default 0.05"};
const ParameterSpec RHO0{.name = "rho0", .kind = ParameterKind::number, .domain = {-1, true, 1, true},
                         .symbol = "R0", .label = "Null correlation",
                         .meaning = "correlation under the null hypothesis",
                         .default_value = 0.0, .default_words = "default 0"};

constexpr std::array<ChoiceWord, 3> LOGISTIC_METHODS = {
    {{"hsieh", "Hsieh, Bloch and Larsen (1998)"},
     {"demidenko", "Demidenko (2007), without the variance correction"},
     {"demidenko-corrected", "Demidenko (2007), with the variance correction"}}};
// `p0` has no default, so a logistic question must give it. It is also what the p1 effect way
// converts against.
const ParameterSpec P0{.name = "p0", .kind = ParameterKind::number, .domain = FRACTION, .symbol = "P0",
                       .label = "Event rate at the reference",
                       .meaning = "proportion under the null hypothesis"};
// Optional with no default value. When it is given, `logistic_of` and `poisson_of` make the
// predictor binary with this proportion. Left out, the predictor stays default-constructed, which
// the captions call normal.
const ParameterSpec X_PROPORTION{
    .name = "x_proportion", .kind = ParameterKind::number, .domain = FRACTION, .symbol = "B",
    .label = "Proportion with X = 1",
    .meaning = "proportion with X = 1 of a binary predictor",
    .default_words = "normal predictor when left out", .optional = true};
const ParameterSpec R2_OTHER{.name = "r2_other", .kind = ParameterKind::number, .domain = FROM_ZERO, .symbol = "R2",
                             .label = "R2 of X on the other covariates",
                             .meaning = "R2 of the predictor on the other covariates: the size is divided by 1 - R2",
                             .default_value = 0.0, .default_words = "default 0"};
constexpr std::array<ChoiceWord, 3> POISSON_METHODS = {
    {{"signorini", "Signorini (1991)"},
     {"demidenko", "Demidenko (2007), without the variance correction"},
     {"demidenko-corrected", "Demidenko (2007), with the variance correction"}}};
// The choice words are the digits 1 to 3. `rates_of` turns the first character into a number, so
// the words must stay single digits.
constexpr std::array<ChoiceWord, 3> NULL_VARIANCES = {
    {{"1", "the variance at the rates as estimated"},
     {"2", "the variance at the control rate in both groups"},
     {"3", "the variance at the pooled rate, the maximum likelihood estimate under the null"}}};
const ParameterSpec BASE_RATE{.name = "base_rate", .kind = ParameterKind::number, .domain = POSITIVE, .symbol = "MU0",
                              .label = "Base rate",
                              .meaning = "event rate per unit exposure at the reference (the predictor's mean, X = 0, "
                                         "or group 1)"};
const ParameterSpec EXPOSURE{.name = "exposure", .kind = ParameterKind::number, .domain = POSITIVE, .symbol = "T",
                             .label = "Exposure", .meaning = "mean exposure (follow-up time) per subject",
                             .default_value = 1.0, .default_words = "default 1"};
const ParameterSpec DISPERSION{.name = "dispersion", .kind = ParameterKind::number, .domain = {0, false, INF, true},
                               .symbol = "K", .label = "Dispersion",
                               .meaning = "negative-binomial dispersion k: variance mu + k*mu^2 (0: Poisson)",
                               .default_value = 0.0, .default_words = "default 0 (Poisson)"};
// Defaults to method 3, the pooled-rate variance.
const ParameterSpec NULL_VARIANCE{.name = "null_variance", .kind = ParameterKind::choice, .symbol = "1|2|3",
                                  .label = "Null variance",
                                  .meaning = "Zhu and Lakkis's variance under the null hypothesis",
                                  .choices = NULL_VARIANCES, .default_value = std::string("3"),
                                  .default_words = "default 3"};
const ParameterSpec RHO1{.name = "rho1", .kind = ParameterKind::number, .domain = {-1, true, 1, true},
                         .symbol = "R1", .label = "Correlation in sample 1",
                         .meaning = "correlation in the first sample"};

// Given as 3 or 6 values. `dependent_correlations_of` overwrites index 1 (r13) or index 5 (r34)
// with rho2, so whatever the user gives in that slot is replaced by the effect.
const ParameterSpec UPPER_TRIANGLE{
    .name = "upper_triangle", .kind = ParameterKind::matrix, .domain = {-1, true, 1, true, false},
    .symbol = "R12,R13,...", .label = "Correlation matrix (upper triangle)",
    .meaning = "the correlation matrix of 3 variables (r12,r13,r23) or of 4 (r12,r13,r14,r23,r24,r34), its upper "
               "triangle row by row: r12 is compared with r13 (a shared variable) or with r34 (none shared), "
               "whose place {rho2} takes",
    .domain_words = "3 or 6 numbers strictly between -1 and 1, separated by commas"};

// Both method specs share the name "method", and each test lists only one of them, so
// `p.choice("method")` reads whichever the test has.
const ParameterSpec POISSON_METHOD{.name = "method", .kind = ParameterKind::choice,
                                   .symbol = "signorini|demidenko|demidenko-corrected", .label = "Method",
                                   .meaning = METHOD_MEANING,
                                   .choices = POISSON_METHODS, .default_value = std::string("signorini"),
                                   .default_words = "default signorini"};
const ParameterSpec LOGISTIC_METHOD{.name = "method", .kind = ParameterKind::choice,
                                    .symbol = "hsieh|demidenko|demidenko-corrected", .label = "Method",
                                    .meaning = METHOD_MEANING,
                                    .choices = LOGISTIC_METHODS, .default_value = std::string("hsieh"),
                                    .default_words = "default hsieh"};

// The designs.

Design cluster_design(const ParameterValues& p, double d) {
  // The field order follows `ClusterTrialDesign`'s members: level, d, icc, cluster size, CV,
  // alternative. The size passed to the power is the number of clusters J.
  const ClusterTrialDesign design{p.number("level"), d, p.number("icc"), p.number("cluster_size"),
                                  p.number("cluster_cv"), alternative_of(p)};
  return SizedPowerDesign{std::make_shared<PowerFunction>(
      [design](std::int32_t clusters) { return cluster_trial_power(design, clusters); }, LEAST_CLUSTER_COUNT)};
}

RmseaDesign rmsea_of(const ParameterValues& p, double rmsea1) {
  // `rmsea1` is the effect under the alternative. The level, df and rmsea0 come from the
  // parameters.
  return {p.number("level"), p.number("df"), p.number("rmsea0"), rmsea1};
}

Design rmsea_design(const ParameterValues& p, double rmsea1) {
  const RmseaDesign design = rmsea_of(p, rmsea1);
  return SizedPowerDesign{std::make_shared<PowerFunction>(
      [design](std::int32_t n) { return rmsea_power(design, n); }, LEAST_RMSEA_SIZE)};
}

// Unknown words fall through to hsieh, the default.
LogisticMethod logistic_method_of(const ParameterValues& p) {
  const std::string& word = p.choice("method");
  if (word == "demidenko") return LogisticMethod::demidenko;
  if (word == "demidenko-corrected") return LogisticMethod::demidenko_corrected;
  return LogisticMethod::hsieh;
}

// The predictor's kind is decided here, so logistic design, effect and caption all agree on binary
// versus normal through `p.has("x_proportion")`.
LogisticDesign logistic_of(const ParameterValues& p, double odds_ratio, LogisticMethod method) {
  Predictor predictor;
  if (p.has("x_proportion")) predictor = {PredictorKind::binary, p.number("x_proportion")};
  return {p.number("level"), p.number("p0"), odds_ratio, predictor, p.number("r2_other"), method, alternative_of(p)};
}

// The logistic design as a generic one that keeps the design, for the
// quantities of an answer.
class LogisticPower : public PowerAtSize {
 public:
  explicit LogisticPower(const LogisticDesign& design) : design_(design) {}
  // The method is part of the stored design. `logistic_quantities_at` copies that design and
  // changes only the method to compare all three.
  double power(std::int32_t n) const override { return logistic_power(design_, n); }
  const LogisticDesign& design() const { return design_; }

 private:
  LogisticDesign design_;
};

// Kept as `LogisticPower` rather than a lambda, so the answer's quantities can read the design
// back.
Design logistic_design(const ParameterValues& p, double odds_ratio) {
  return SizedPowerDesign{std::make_shared<LogisticPower>(logistic_of(p, odds_ratio, logistic_method_of(p)))};
}

// Unknown words fall through to signorini, the default.
PoissonMethod poisson_method_of(const ParameterValues& p) {
  const std::string& word = p.choice("method");
  if (word == "demidenko") return PoissonMethod::demidenko;
  if (word == "demidenko-corrected") return PoissonMethod::demidenko_corrected;
  return PoissonMethod::signorini;
}

PoissonRegressionDesign poisson_of(const ParameterValues& p, double rate_ratio) {
  Predictor predictor;
  if (p.has("x_proportion")) predictor = {PredictorKind::binary, p.number("x_proportion")};
  return {p.number("level"), p.number("base_rate"), rate_ratio,  p.number("exposure"), predictor,
          p.number("r2_other"), poisson_method_of(p), alternative_of(p)};
}

Design poisson_design(const ParameterValues& p, double rate_ratio) {
  const PoissonRegressionDesign design = poisson_of(p, rate_ratio);
  // The least size here is 1. The design is captured by value, so the lambda does not depend on
  // `p` after this returns.
  return SizedPowerDesign{std::make_shared<PowerFunction>(
      [design](std::int32_t n) { return poisson_regression_power(design, n); }, 1)};
}

RatesDesign rates_of(const ParameterValues& p, double rate_ratio) {
  // The word "1", "2" or "3" becomes the integer 1, 2 or 3 by subtracting '0' from its first
  // character, and that integer is cast to `NullVariance`.
  const auto way = static_cast<NullVariance>(p.choice("null_variance")[0] - '0');
  return {p.number("level"), p.number("base_rate"), rate_ratio, p.number("exposure"), p.number("dispersion"),
          p.number("ratio"), way, alternative_of(p)};
}

// Group 1 of N1, group 2 of ratio·N1 rounded up, as the rows show it and the
// power takes it.
class RatesPower : public PowerAtSize {
 public:
  explicit RatesPower(const RatesDesign& design) : design_(design) {}
  double power(std::int32_t n) const override { return rates_power(design_, n); }
  // Every rates design has two groups, so a second size is always given, taken from the ratio and
  // N1.
  std::optional<std::int32_t> second_size(std::int32_t n) const override { return second_group_size(design_.ratio, n); }

 private:
  RatesDesign design_;
};

// `rates_design` builds its model with `make_shared`, so `Design` copies share one `RatesPower`.
Design rates_design(const ParameterValues& p, double rate_ratio) {
  return SizedPowerDesign{std::make_shared<RatesPower>(rates_of(p, rate_ratio))};
}

IndependentCorrelationsDesign correlations_of(const ParameterValues& p, double rho2) {
  // rho1 is the first sample's correlation, and `rho2`, the effect, is the second sample's.
  return {p.number("level"), p.number("rho1"), rho2, p.number("ratio"), alternative_of(p)};
}

// Two samples of N1 and N2 = ratio·N1 rounded up, as the t test's rows show them.
class CorrelationsPower : public PowerAtSize {
 public:
  explicit CorrelationsPower(const IndependentCorrelationsDesign& design) : design_(design) {}
  double power(std::int32_t n) const override { return independent_correlations_power(design_, n); }
  // Below `LEAST_CORRELATIONS_SIZE` the correlations test has no power to offer, so searches and
  // curves start there.
  std::int32_t least_size() const override { return LEAST_CORRELATIONS_SIZE; }
  std::optional<std::int32_t> second_size(std::int32_t n) const override {
    return second_group_size(design_.ratio, n);
  }

 private:
  IndependentCorrelationsDesign design_;
};

Design correlations_design(const ParameterValues& p, double rho2) {
  return SizedPowerDesign{std::make_shared<CorrelationsPower>(correlations_of(p, rho2))};
}

// Whether `count` values are the upper triangle of 3 variables (3 values)
// or of 4 (6).
bool upper_triangle_count(std::size_t count) { return count == 3 || count == 6; }

// The matrix with the second compared correlation (r13 or r34) set to `rho2`.
DependentCorrelationsDesign dependent_correlations_of(const ParameterValues& p, double rho2) {
  // The matrix is copied out of the parameters before rho2 is written in, so the given values stay
  // as the user entered them.
  DependentCorrelationsDesign design{p.number("level"), {}, alternative_of(p)};
  const std::span<const double> given = p.list("upper_triangle");
  design.upper_triangle.assign(given.begin(), given.end());
  const std::size_t count = design.upper_triangle.size();
  // For 3 values (r12, r13, r23), index 1 is r13. For 6 values (r12, r13, r14, r23, r24, r34),
  // index 5 is r34.
  if (upper_triangle_count(count)) design.upper_triangle[count == 3 ? 1 : 5] = rho2;
  return design;
}

// One sample of N, as a generic design that keeps the design for the
// quantities of an answer. A matrix that is not positive definite (a plot
// against rho2 may cross such values) has no power: NaN, left out of a curve.
class DependentCorrelationsPower : public PowerAtSize {
 public:
  // The matrix is checked once, when the model is built, so every size of a curve reuses the same
  // verdict.
  explicit DependentCorrelationsPower(const DependentCorrelationsDesign& design)
      : design_(design), refused_(dependent_correlations_refusal(design, false).has_value()) {}
  double power(std::int32_t n) const override {
    // NaN marks a rho2 at which the matrix is refused. A curve then leaves out that point rather
    // than showing a wrong power.
    return refused_ ? std::numeric_limits<double>::quiet_NaN() : dependent_correlations_power(design_, n);
  }
  std::int32_t least_size() const override { return LEAST_CORRELATIONS_SIZE; }
  const DependentCorrelationsDesign& design() const { return design_; }

 private:
  DependentCorrelationsDesign design_;
  bool refused_;
};

Design dependent_correlations_design(const ParameterValues& p, double rho2) {
  return SizedPowerDesign{std::make_shared<DependentCorrelationsPower>(dependent_correlations_of(p, rho2))};
}

// The matrix takes 3 or 6 values (whether it is positive definite depends
// on ρ2, the effect: second_correlation_refusals).
void dependent_correlations_check(const ParameterValues& p, std::vector<Refusal>& refusals) {
  // Only the count is checked here. Whether the matrix is positive definite depends on rho2 and is
  // checked once the effect is known.
  if (!upper_triangle_count(p.list("upper_triangle").size())) {
    refusals.push_back({"upper_triangle", "expects 3 values (3 variables) or 6 (4 variables)"});
  }
}

// The smallest detectable ρ2 is sought outward from r12 in its place: a
// matrix not positive definite there has no power to start from.
void dependent_correlations_effect_check(const ParameterValues& p, std::vector<Refusal>& refusals) {
  const std::span<const double> given = p.list("upper_triangle");
  if (!upper_triangle_count(given.size())) return;
  // For example, with 0.5,0.3,0.4, the search starts from a matrix with r13 set to r12 = 0.5. If
  // that matrix is refused, the question is refused before any search.
  if (dependent_correlations_refusal(dependent_correlations_of(p, given[0]), false)) {
    refusals.push_back({"upper_triangle", "the correlation matrix is not positive definite with {rho2} equal to r12, "
                                          "where the search for the smallest detectable {rho2} starts"});
  }
}

// The smallest cluster size at which J clusters reach the power. As M grows
// the power rises to that of δ² = J·d²/(4ρ(1 + CV²)), a limit the ICC sets:
// a target above it has no cluster size.
ParameterFound smallest_cluster_size_found(const ParameterValues& p, const Effect& effect, std::int32_t clusters,
                                           double power) {
  // The search replaces this cluster size with each one it tries. The size found is then put into
  // a copy, and the power is recomputed at that size for the answer.
  const ClusterTrialDesign design{p.number("level"), effect.value, p.number("icc"), 2.0, p.number("cluster_cv"),
                                  alternative_of(p)};
  if (const std::optional<std::int32_t> m = smallest_cluster_size(design, clusters, power)) {
    ClusterTrialDesign found = design;
    found.cluster_size = *m;
    return {*m, cluster_trial_power(found, clusters)};
  }
  const std::string largest = std::to_string(LARGEST_SAMPLE_SIZE);
  // With an ICC of 0 the limit below would divide by zero, and the power just keeps rising with M.
  // The only answer is that no size up to the largest one allowed reaches the power.
  if (design.icc == 0) return {std::nullopt, 0, "no cluster size up to " + largest + " reaches that power"};
  const double cv = design.cluster_cv;
  // For example, d = 0.4, J = 30, ICC 0.05 and CV 0 give δ = 0.4·√(30/0.2) ≈ 4.899, which is the
  // power's limit as M grows.
  const double delta = design.d * std::sqrt(clusters / (4 * design.icc * (1 + cv * cv)));
  // Stated to five decimals, as answers show a power: its last digits come
  // from the platform's exp and log, and the message is every host's.
  const double limit = noncentral_t_power(design.level, design.alternative, {clusters - 2.0, delta});
  // Rounding to five decimals turns 0.7234567 into 0.72346, so every platform shows the same text.
  return {std::nullopt, 0,
          "no cluster size reaches that power: as the cluster size grows the power tends to " +
              shortest(std::round(limit * 1e5) / 1e5) + ", a limit set by the ICC; add clusters"};
}

// The smallest detectable effects.

std::vector<DetectedMeasure> cluster_effect(const ParameterValues& p, std::int32_t size, double power,
                                            const StopRequested& /*stop*/) {
  // The d here is 0 because the search finds d itself. Only the ICC, cluster size and CV fix the
  // design.
  const ClusterTrialDesign design{p.number("level"), 0.0, p.number("icc"), p.number("cluster_size"),
                                  p.number("cluster_cv"), alternative_of(p)};
  std::optional<double> d;
  // With fewer clusters than the least count, d stays empty.
  if (size >= LEAST_CLUSTER_COUNT) d = detectable_cluster_difference(design, size, power);
  return {{"d", "standardized difference between the arms' means", d}};
}

// Close fit above ε0 (exact fit when ε0 = 0), not-close fit below.
std::vector<DetectedMeasure> rmsea_effect(const ParameterValues& p, std::int32_t size, double power,
                                          const StopRequested& /*stop*/) {
  std::optional<double> above, below;
  const double rmsea0 = p.number("rmsea0");
  if (size >= LEAST_RMSEA_SIZE) {
    // rmsea0 + 1 serves only as a seed above rmsea0, so the search runs on the close-fit side.
    above = detectable_rmsea(rmsea_of(p, rmsea0 + 1), size, power);
    // An RMSEA cannot go below 0. With rmsea0 = 0 (exact fit) there is no not-close side, so
    // `below` stays empty.
    if (rmsea0 > 0) below = detectable_rmsea(rmsea_of(p, 0), size, power);
  }
  return {{"rmsea1_above", "RMSEA above rmsea0 (test of close or exact fit)", above},
          {"rmsea1_below", "RMSEA below rmsea0 (test of not-close fit)", below}};
}

// The odds ratios above and below 1 (one side for a one-sided test).
std::vector<DetectedMeasure> logistic_effect(const ParameterValues& p, std::int32_t size, double power,
                                             const StopRequested& /*stop*/) {
  const LogisticMethod method = logistic_method_of(p);
  const Alternative alternative = alternative_of(p);
  std::optional<double> above, below;
  // The seeds 2.0 and 0.5 put the search above and below an odds ratio of 1. No least-size check
  // is made, as the logistic entry's least size is 1.
  if (alternative != Alternative::less) above = detectable_odds_ratio(logistic_of(p, 2.0, method), size, power);
  if (alternative != Alternative::greater) below = detectable_odds_ratio(logistic_of(p, 0.5, method), size, power);
  return {{"odds_ratio_above", "odds ratio above 1", above}, {"odds_ratio_below", "odds ratio below 1", below}};
}

// Shared by the Poisson and rates effects, so both report the same keys and labels.
std::vector<DetectedMeasure> ratio_measures(const std::optional<double>& above, const std::optional<double>& below) {
  return {{"rate_ratio_above", "rate ratio above 1", above}, {"rate_ratio_below", "rate ratio below 1", below}};
}

std::vector<DetectedMeasure> poisson_effect(const ParameterValues& p, std::int32_t size, double power,
                                            const StopRequested& /*stop*/) {
  const Alternative alternative = alternative_of(p);
  std::optional<double> above, below;
  // The seeds 2.0 and 0.5 set the side of 1 for each search. A "less" alternative skips the ratio
  // above 1 and a "greater" one skips the ratio below.
  if (alternative != Alternative::less) above = detectable_rate_ratio(poisson_of(p, 2.0), size, power);
  if (alternative != Alternative::greater) below = detectable_rate_ratio(poisson_of(p, 0.5), size, power);
  return ratio_measures(above, below);
}

std::vector<DetectedMeasure> rates_effect(const ParameterValues& p, std::int32_t size, double power,
                                          const StopRequested& /*stop*/) {
  const Alternative alternative = alternative_of(p);
  std::optional<double> above, below;
  // The seeds 2.0 and 0.5 set the sides here as well. The rest of the rates design, including the
  // dispersion and null variance, comes from `p`.
  if (alternative != Alternative::less) above = detectable_rates_ratio(rates_of(p, 2.0), size, power);
  if (alternative != Alternative::greater) below = detectable_rates_ratio(rates_of(p, 0.5), size, power);
  return ratio_measures(above, below);
}

// ρ2 above and below ρ1 (greater: ρ1 > ρ2, so ρ2 below only).
std::vector<DetectedMeasure> correlations_effect(const ParameterValues& p, std::int32_t size, double power,
                                                 const StopRequested& /*stop*/) {
  const Alternative alternative = alternative_of(p);
  const double rho1 = p.number("rho1");
  std::optional<double> above, below;
  if (size >= LEAST_CORRELATIONS_SIZE) {
    // The sides are swapped against logistic and Poisson, because "greater" means rho1 > rho2. So
    // "greater" skips `above` and "less" skips `below`.
    if (alternative != Alternative::greater)
      above = detectable_second_correlation(correlations_of(p, rho1 + (1 - rho1) / 2), size, power);
    if (alternative != Alternative::less)
      below = detectable_second_correlation(correlations_of(p, rho1 - (1 + rho1) / 2), size, power);
  }
  return {{"rho2_above", "correlation in sample 2 above rho1", above},
          {"rho2_below", "correlation in sample 2 below rho1", below}};
}

// The second compared correlation above and below r12, the rest of the
// matrix kept (greater: r12 above it, so below only).
std::vector<DetectedMeasure> dependent_correlations_effect(const ParameterValues& p, std::int32_t size,
                                                           double power, const StopRequested& /*stop*/) {
  const Alternative alternative = alternative_of(p);
  // `r12` is the first value of the upper triangle. It is compared with whichever correlation rho2
  // replaces.
  const double first = p.list("upper_triangle")[0];
  std::optional<double> above, below;
  if (size >= LEAST_CORRELATIONS_SIZE) {
    // The same halfway seeds as for independent correlations are used, with r12 in place of rho1
    // and the rest of the matrix kept. For example, r12 = 0.5 gives 0.75 above and −0.25 below.
    if (alternative != Alternative::greater)
      above = detectable_dependent_correlation(dependent_correlations_of(p, first + (1 - first) / 2), size, power);
    if (alternative != Alternative::less)
      below = detectable_dependent_correlation(dependent_correlations_of(p, first - (1 + first) / 2), size, power);
  }
  return {{"rho2_above", "second compared correlation (r13 or r34) above r12", above},
          {"rho2_below", "second compared correlation (r13 or r34) below r12", below}};
}

// The quantities of an answer.

std::vector<NamedQuantity> dependent_correlations_quantities(const ParameterValues& /*p*/, const Design& design,
                                                             std::int32_t /*size*/) {
  // A reference cast, because this function is given only designs that
  // `dependent_correlations_design` built.
  const auto& model = dynamic_cast<const DependentCorrelationsPower&>(*std::get<SizedPowerDesign>(design).model);
  // The Steiger quantities are taken from the matrix with rho2 already in place, so q uses r12 and
  // rho2.
  const SteigerQuantities s = steiger_quantities(model.design());
  return {{"q", "Cohen's q: atanh r12 - atanh rho2", cohens_q(s.first, s.second)},
          {"null_correlation", "correlation of the two Fisher z at the pooled (r12 + rho2)/2, as the test takes it",
           s.null_covariance},
          {"alternative_correlation", "correlation of the two Fisher z at the matrix's own values",
           s.alternative_covariance}};
}

std::vector<NamedQuantity> cluster_quantities(const ParameterValues& p, const Design& /*design*/,
                                              std::int32_t size) {
  // Built with d = 1 from the parameters, not from `design`, so the noncentrality shown is per
  // unit d. The actual δ is d times this value.
  const ClusterTrialDesign design{p.number("level"), 1.0, p.number("icc"), p.number("cluster_size"),
                                  p.number("cluster_cv"), alternative_of(p)};
  const TStatistic unit = cluster_trial_statistic(design, size);
  // For example, M = 20 and ICC 0.1 with CV 0 give a design effect of 1 + 0.1·19 = 2.9, and J = 10
  // clusters give df 8.
  return {{"design_effect", "1 + icc*((M - 1) + M*CV^2)", cluster_design_effect(design)},
          {"df", "degrees of freedom, clusters - 2", unit.df},
          {"noncentrality_per_d", "noncentrality per unit d: sqrt(J*M/(4*design effect))", unit.noncentrality}};
}

std::vector<NamedQuantity> rmsea_quantities(const ParameterValues& p, const Design& design, std::int32_t size) {
  (void)design;
  const double level = p.number("level"), df = p.number("df"), rmsea0 = p.number("rmsea0");
  // For example, N = 200, df = 40 and rmsea0 = 0.05 give λ0 = 199·40·0.0025 = 19.9.
  const double lambda0 = (size - 1.0) * df * rmsea0 * rmsea0;
  return {{"lambda0", "noncentrality under the null: (N - 1)*df*rmsea0^2", lambda0},
          {"critical_close", "upper critical value (tests of close and exact fit)",
           rmsea_statistic({level, df, rmsea0, rmsea0 + 1}, size).critical_value}};
}

// The three methods side by side at N, and the variances they use.
std::vector<NamedQuantity> logistic_quantities_at(const ParameterValues& p, const Design& design, std::int32_t size) {
  (void)p;
  const auto* model = dynamic_cast<const LogisticPower*>(std::get<SizedPowerDesign>(design).model.get());
  // The design is copied, so the model keeps its own method while each pass of the loop sets the
  // method on the copy.
  LogisticDesign each = model->design();
  std::vector<NamedQuantity> quantities;
  for (const auto& [method, name] : {std::pair{LogisticMethod::hsieh, "power_hsieh"},
                                     std::pair{LogisticMethod::demidenko, "power_demidenko"},
                                     std::pair{LogisticMethod::demidenko_corrected, "power_demidenko_corrected"}}) {
    each.method = method;
    quantities.push_back({name, std::string("power by ") + logistic_method_name(method), logistic_power(each, size)});
  }
  // The slope, marginal rate and variances come from that same copy of the design.
  const LogisticQuantities q = logistic_quantities(each);
  quantities.push_back({"beta1", "log odds ratio", q.slope});
  quantities.push_back({"marginal_rate", "event rate over the predictor's distribution", q.marginal_rate});
  quantities.push_back({"variance", "V: N times the variance of the estimate at the alternative", q.variance});
  quantities.push_back({"null_variance", "V0: the same under the null hypothesis", q.null_variance});
  return quantities;
}

// The captions.

std::string cluster_caption(const ParameterValues& p) {
  std::string caption = "Cluster trial, clusters of " + shortest(p.number("cluster_size")) + ", ICC " +
                        shortest(p.number("icc"));
  // The CV is shown only when the sizes vary.
  if (p.number("cluster_cv") > 0) caption += ", CV " + shortest(p.number("cluster_cv"));
  return caption;
}

std::string logistic_caption(const ParameterValues& p) {
  // Binary versus normal follows `p.has("x_proportion")`, the same test `logistic_of` uses.
  return std::string("Logistic regression, ") + (p.has("x_proportion") ? "binary" : "normal") + " predictor, p0 = " +
         shortest(p.number("p0")) + ", " + logistic_method_name(logistic_method_of(p));
}

std::string poisson_caption(const ParameterValues& p) {
  return std::string("Poisson regression, ") + (p.has("x_proportion") ? "binary" : "normal") + " predictor, " +
         poisson_method_name(poisson_method_of(p));
}

std::string rates_caption(const ParameterValues& p) {
  // The design is built at a rate ratio of 2 only to name its method, since the caption carries no
  // effect.
  return "Two rates, base rate " + shortest(p.number("base_rate")) +
         (p.number("dispersion") > 0 ? ", dispersion " + shortest(p.number("dispersion")) : "") + ", " +
         rates_method_name(rates_of(p, 2.0));
}

std::string correlations_caption(const ParameterValues& p) {
  return "Two independent correlations, rho1 = " + shortest(p.number("rho1"));
}

std::string dependent_correlations_caption(const ParameterValues& p) {
  const std::span<const double> given = p.list("upper_triangle");
  // A count of 3 means one shared variable. Any other count is described as four variables, since
  // the check admits only 3 or 6.
  return std::string("Two dependent correlations, ") +
         (given.size() == 3 ? "3 variables (one shared)" : "4 variables (none shared)") +
         ", r12 = " + shortest(given[0]);
}

std::string rmsea_caption(const ParameterValues& p) {
  return "RMSEA fit test, df = " + shortest(p.number("df")) + ", rmsea0 = " + shortest(p.number("rmsea0"));
}

std::string logistic_method_chosen(const ParameterValues& p) {
  // Each method text names the formula and the choice taken, from the spec and the values.
  return "large-sample Wald test: " + chosen_words(LOGISTIC_METHOD, p);
}
std::string poisson_method_chosen(const ParameterValues& p) {
  return "large-sample Wald test: " + chosen_words(POISSON_METHOD, p);
}
std::string rates_method_chosen(const ParameterValues& p) {
  return "Zhu and Lakkis, the log rate ratio: " + chosen_words(NULL_VARIANCE, p);
}

}  // namespace

// Exposed so the correlation-against-rho0 entry can list `rho0` among its parameters.
const ParameterSpec& rho0_spec() { return RHO0; }

void second_correlation_refusals(Test test, const ParameterValues& p, const Effect& effect,
                                 std::vector<Refusal>& refusals) {
  // For independent correlations, rho2 equal to rho1 is no effect at all, so it is refused with
  // the value shown.
  if (test == Test::correlations && effect.value == p.number("rho1")) {
    refusals.push_back({"rho2", "expects a correlation other than {rho1}", RefusalShows::field_and_value,
                        shortest(effect.value)});
  }
  if (test != Test::dependent_correlations) return;
  // For dependent correlations, rho2 equal to r12 is refused. Otherwise the matrix with rho2 in
  // place must pass the same positive-definiteness check the model makes, and a failure is
  // reported against `upper_triangle`.
  if (effect.value == p.list("upper_triangle")[0]) {
    refusals.push_back({"rho2", "expects a correlation other than r12, the first of {upper_triangle}",
                        RefusalShows::field_and_value, shortest(effect.value)});
  } else if (const std::optional<std::string> refused =
                 dependent_correlations_refusal(dependent_correlations_of(p, effect.value), false)) {
    refusals.push_back({"upper_triangle", *refused + " with {rho2} " + shortest(effect.value) + " in its place"});
  }
}

Design correlation_against_design(const ParameterValues& p, double rho) {
  const CorrelationNullDesign design{p.number("level"), p.number("rho0"), rho, alternative_of(p)};
  // The size counts pairs, and 3 is the least allowed, matching the search's bound in
  // `correlation_against_effect`.
  return SizedPowerDesign{std::make_shared<PowerFunction>(
      [design](std::int32_t pairs) { return correlation_null_power(design, pairs); }, 3)};
}

std::vector<DetectedMeasure> correlation_against_effect(const ParameterValues& p, std::int32_t size, double power,
                                                        const StopRequested& /*stop*/) {
  const double rho0 = p.number("rho0");
  const Alternative alternative = alternative_of(p);
  std::optional<double> above, below;
  // As for `rho2`, the seeds lie halfway to ±1, here from rho0. For example, rho0 = 0.2 gives 0.6
  // above and −0.4 below. Unlike the two-correlation tests, "greater" here searches above.
  if (size >= 3) {
    if (alternative != Alternative::less)
      above = detectable_correlation_against({p.number("level"), rho0, rho0 + (1 - rho0) / 2, alternative}, size, power);
    if (alternative != Alternative::greater)
      below = detectable_correlation_against({p.number("level"), rho0, rho0 - (1 + rho0) / 2, alternative}, size, power);
  }
  return {{"rho_above", "correlation above rho0", above}, {"rho_below", "correlation below rho0", below}};
}

std::vector<EffectWayInfo> regression_family_effect_ways() {
  // Three of the four ways take the effect as given. Only p1 is converted first.
  const auto itself = [](std::int32_t, const ParameterValues&, const Effect& e) { return e.value; };
  return {{EffectWay::rmsea1, "rmsea1", false, itself, ParameterKind::number, Domain{0, false, INF, true}, "E1",
           "Alternative RMSEA",
           "RMSEA at the alternative, other than {rmsea0}: above it tests close (or exact) fit, below it "
           "not-close fit"},
          {EffectWay::rate_ratio, "rate-ratio", false, itself, ParameterKind::number, POSITIVE, "RR", "Rate ratio",
           "rate ratio per standard deviation of a normal predictor, of X = 1 against X = 0, or of group 2 "
           "against group 1, other than 1"},
          {EffectWay::rho2, "rho2", false, itself, ParameterKind::number, Domain{-1, true, 1, true}, "R2",
           "Second correlation", "correlation in the second sample, other than {rho1}"},
          {EffectWay::event_rate, "p1", false,
           [](std::int32_t, const ParameterValues& v, const Effect& e) { return odds_ratio_of(v.number("p0"), e.value); },
           ParameterKind::number, FRACTION, "P1", "Event rate at X = 1",
           "event rate at X = 1 of a binary predictor (its odds ratio against p0), other than {p0}"}};
}

// Seven entries, each pairing its parameters and effect ways with the design, effect search,
// caption and quantities defined above. Only `dependent-correlations` adds the count and
// effect-search checks, and only `cluster` has a parameter search, for the cluster size.
std::vector<TestDescriptor> regression_family_tests() {
  return {
      {.test = Test::cluster, .name = "cluster",
       .title = "cluster-randomized trial: J clusters of M in two arms, J/2 each",
       .parameters = {CLUSTER_SIZE, ICC, CLUSTER_CV, alternative_spec()}, .ways = {EffectWay::d},
       .single_measure = EffectWay::d, .least_size = LEAST_CLUSTER_COUNT, .size_counts = SizeCounts::clusters,
       .make_design = cluster_design, .find_detectable_effect = cluster_effect, .caption = cluster_caption,
       .method = CLUSTER_TRIAL_METHOD, .quantities = cluster_quantities,
       .meanings = {{"d", "standardized difference: the difference between the arms' means over the total "
                          "standard deviation"}},
       .help_notes = "N counts clusters in both arms together (J). The noncentral t has J - 2\n"
              "degrees of freedom and delta = d*sqrt(J*M/(4*DE)), DE = 1 + icc*((M - 1) +\n"
              "M*CV^2) the design effect. --solve effect gives d; --solve cluster-size the\n"
              "smallest M for J = --size clusters.",
       .help_examples = "quorvan --test cluster --cluster-size 20 --icc 0.1 --d 0.6 --sizes 10:10\n"
              "quorvan --test cluster --cluster-size 20 --icc 0.05 --d 0.4 --power 0.8\n"
              "quorvan --test cluster --icc 0.05 --d 0.4 --solve cluster-size --size 30 \\\n"
              "        --power 0.8",
       .parameter_search = ParameterSearch{"cluster_size", smallest_cluster_size_found}},
      {.test = Test::rmsea, .name = "rmsea",
       .title = "fit of a structural equation model by its RMSEA, N in all",
       .parameters = {chi_square_df_spec(), RMSEA0}, .ways = {EffectWay::rmsea1}, .single_measure = EffectWay::rmsea1,
       .least_size = LEAST_RMSEA_SIZE, .size_counts = SizeCounts::total, .make_design = rmsea_design,
       .find_detectable_effect = rmsea_effect, .caption = rmsea_caption, .method = RMSEA_METHOD,
       .quantities = rmsea_quantities,
       .meanings = {{"df", "degrees of freedom of the model's likelihood-ratio statistic"}},
       .help_notes = "Exact fit: --rmsea0 0; close fit: --rmsea1 above --rmsea0; not-close fit:\n"
              "--rmsea1 below it. The statistic is noncentral chi-square with df degrees of\n"
              "freedom and lambda = (N - 1)*df*RMSEA^2. --solve effect gives the RMSEA above\n"
              "and below rmsea0 that the test detects.",
       .help_examples = "quorvan --test rmsea --df 40 --rmsea0 0.05 --rmsea1 0.08 --sizes 200:200\n"
              "quorvan --test rmsea --df 40 --rmsea0 0.05 --rmsea1 0.01 --power 0.8"},
      {.test = Test::logistic, .name = "logistic",
       .title = "a logistic regression coefficient by the Wald test, N in all",
       .parameters = {P0, X_PROPORTION, R2_OTHER, LOGISTIC_METHOD, alternative_spec()},
       .ways = {EffectWay::odds_ratio, EffectWay::event_rate}, .single_measure = EffectWay::odds_ratio,
       .least_size = 1, .size_counts = SizeCounts::total, .make_design = logistic_design,
       .find_detectable_effect = logistic_effect, .caption = logistic_caption,
       .method = "large-sample Wald test: Hsieh, Bloch and Larsen; Demidenko with and without the variance "
                 "correction (--method)",
       .quantities = logistic_quantities_at,
       .meanings = {{"method", "the large-sample formula of the power"},
                    {"p0", "event rate at the predictor's mean (normal predictor) or at X = 0 (binary)"},
                    {"odds-ratio", "odds ratio per standard deviation of a normal predictor, or of X = 1 against X = 0, "
                                   "other than 1"}},
       .help_notes = "The predictor is standard normal (--odds-ratio per SD, --p0 the event rate at\n"
              "its mean) or binary with --x-proportion (--p0 at X = 0, --odds-ratio of\n"
              "X = 1 against X = 0, or --p1 the event rate at X = 1). --r2-other divides the\n"
              "size by 1 - R2. --method chooses the formula: hsieh (the default),\n"
              "demidenko, demidenko-corrected; the answer's quantities give the power by all\n"
              "three. --solve effect gives the odds ratio above and below 1.",
       .help_examples = "quorvan --test logistic --p0 0.5 --odds-ratio 1.5 --solve size --power 0.95\n"
              "quorvan --test logistic --p0 0.3 --x-proportion 0.4 --p1 0.45 --power 0.8",
       .method_chosen = logistic_method_chosen},
      {.test = Test::poisson, .name = "poisson",
       .title = "a Poisson regression coefficient by the Wald test, N in all",
       .parameters = {BASE_RATE, EXPOSURE, X_PROPORTION, R2_OTHER, POISSON_METHOD, alternative_spec()},
       .ways = {EffectWay::rate_ratio}, .single_measure = EffectWay::rate_ratio, .least_size = 1,
       .size_counts = SizeCounts::total, .make_design = poisson_design, .find_detectable_effect = poisson_effect,
       .caption = poisson_caption,
       .method = "large-sample Wald test: Signorini; Demidenko with and without the variance correction (--method)",
       .meanings = {{"method", "the large-sample formula of the power"}},
       .help_notes = "The predictor is standard normal (--rate-ratio per SD, --base-rate at its\n"
              "mean) or binary with --x-proportion (--base-rate at X = 0). Each subject has\n"
              "the mean --exposure. --r2-other divides the size by 1 - R2. --method:\n"
              "signorini (the default), demidenko, demidenko-corrected. --solve effect gives\n"
              "the rate ratio above and below 1.",
       .help_examples = "quorvan --test poisson --base-rate 0.8 --rate-ratio 1.3 --exposure 2 \\\n"
              "        --power 0.9\n"
              "quorvan --test poisson --base-rate 0.5 --x-proportion 0.3 --rate-ratio 0.7 \\\n"
              "        --sizes 100:400:100",
       .method_chosen = poisson_method_chosen},
      {.test = Test::rates, .name = "rates",
       .title = "two Poisson or negative-binomial rates: N1 and N2 = R*N1",
       .parameters = {BASE_RATE, EXPOSURE, DISPERSION, ratio_spec(), NULL_VARIANCE, alternative_spec()},
       .ways = {EffectWay::rate_ratio}, .single_measure = EffectWay::rate_ratio, .least_size = 1,
       .size_counts = SizeCounts::first_group, .make_design = rates_design, .find_detectable_effect = rates_effect,
       .caption = rates_caption, .method = "Zhu and Lakkis, the log rate ratio (--null-variance 1, 2 or 3)",
       .help_notes = "Group 1 has --base-rate per unit exposure, group 2 --rate-ratio times it;\n"
              "each subject is followed for --exposure; --dispersion k gives counts of\n"
              "variance mu + k*mu^2. The power uses Zhu and Lakkis's formula with the null\n"
              "variance of their method 1, 2 or 3 (the default). N counts group 1.",
       .help_examples = "quorvan --test rates --base-rate 0.8 --rate-ratio 0.75 --exposure 1.2 \\\n"
              "        --dispersion 0.4 --ratio 2 --power 0.9",
       .method_chosen = rates_method_chosen},
      {.test = Test::correlations, .name = "correlations",
       .title = "two independent correlations (Fisher's z): N1 and N2 = R*N1",
       .parameters = {RHO1, ratio_spec(), alternative_spec()}, .ways = {EffectWay::rho2},
       .single_measure = EffectWay::rho2, .least_size = LEAST_CORRELATIONS_SIZE,
       .size_counts = SizeCounts::first_group, .make_design = correlations_design,
       .find_detectable_effect = correlations_effect, .caption = correlations_caption,
       .method = INDEPENDENT_CORRELATIONS_METHOD,
       .meanings = {{"alternative", "the alternative hypothesis: two-sided, rho2 differing from rho1 in either "
                                    "direction; greater or less, rho1 above or below rho2"}},
       .help_notes = "Fisher's z of each sample's r is taken as normal with variance 1/(N - 3).\n"
              "--alternative greater: rho1 above rho2. --solve effect gives rho2 above and\n"
              "below rho1.",
       .help_examples = "quorvan --test correlations --rho1 0.75 --rho2 0.88 --ratio 5.098 \\\n"
              "        --sizes 51:51\n"
              "quorvan --test correlations --rho1 0.3 --rho2 0.5 --power 0.8"},
      {.test = Test::dependent_correlations, .name = "dependent-correlations",
       .title = "two correlations on one sample: r12 against r13 or r34, N in all",
       .parameters = {UPPER_TRIANGLE, alternative_spec()}, .ways = {EffectWay::rho2},
       .single_measure = EffectWay::rho2, .least_size = LEAST_CORRELATIONS_SIZE, .size_counts = SizeCounts::total,
       .make_design = dependent_correlations_design, .find_detectable_effect = dependent_correlations_effect,
       .caption = dependent_correlations_caption, .method = DEPENDENT_CORRELATIONS_METHOD,
       .check = dependent_correlations_check, .effect_question_check = dependent_correlations_effect_check,
       .quantities = dependent_correlations_quantities,
       .meanings = {{"rho2", "the second compared correlation, r13 (3 variables) or r34 (4 variables), other "
                             "than r12; it takes that place in {upper_triangle}"},
                    {"alternative", "the alternative hypothesis: two-sided, rho2 differing from r12 in either "
                                    "direction; greater or less, r12 above or below rho2"}},
       .help_notes = "Each of N subjects gives 3 or 4 variables. --upper-triangle is their\n"
              "correlation matrix above its diagonal, row by row; --rho2 replaces r13 (3\n"
              "variables: r12 and r13 share variable 1) or r34 (4: they share none). The\n"
              "statistic sqrt(N - 3)*(z12 - z2)/sqrt(2 - 2s) is taken as normal; s, the\n"
              "correlation of the two Fisher z, is Steiger's, at the pooled correlation.\n"
              "--alternative greater: r12 above rho2. --solve effect gives rho2 above and\n"
              "below r12 with the rest of the matrix kept.",
       .help_examples = "quorvan --test dependent-correlations --upper-triangle 0.5,0.3,0.4 \\\n"
              "        --rho2 0.3 --power 0.8\n"
              "quorvan --test dependent-correlations \\\n"
              "        --upper-triangle 0.5,0.2,0.2,0.2,0.2,0.3 --rho2 0.3 \\\n"
              "        --sizes 100:400:100"},
  };
}

}  // namespace quorvan

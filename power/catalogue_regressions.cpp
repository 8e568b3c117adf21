#include "power/catalogue_regressions.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "power/cluster_trial.h"
#include "power/correlation_null.h"
#include "power/logistic.h"
#include "power/rmsea.h"

namespace quorvan {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// The shortest text that reads back as exactly `value`.
std::string number_text(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return {buffer.data(), result.ptr};
}

const ParameterSpec CLUSTER_SIZE{.name = "cluster_size", .kind = ParameterKind::number,
                                 .domain = {2, false, INF, true}, .symbol = "M", .label = "Cluster size",
                                 .meaning = "observations per cluster (the mean size when sizes vary)"};
const ParameterSpec ICC{.name = "icc", .kind = ParameterKind::number, .domain = FROM_ZERO, .symbol = "RHO",
                        .label = "Intraclass correlation", .meaning = "intraclass correlation within a cluster"};
const ParameterSpec CLUSTER_CV{.name = "cluster_cv", .kind = ParameterKind::number, .domain = {0, false, INF, true},
                               .symbol = "CV", .label = "CV of cluster sizes",
                               .meaning = "coefficient of variation of the cluster sizes (0: all of size M)",
                               .default_value = 0.0, .default_words = "default 0"};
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
const ParameterSpec P0{.name = "p0", .kind = ParameterKind::number, .domain = FRACTION, .symbol = "P0",
                       .label = "Event rate at the reference",
                       .meaning = "event rate at the predictor's mean (normal predictor) or at X = 0 (binary)"};
const ParameterSpec X_PROPORTION{
    .name = "x_proportion", .kind = ParameterKind::number, .domain = FRACTION, .symbol = "B",
    .label = "Proportion with X = 1",
    .meaning = "proportion with X = 1 of a binary predictor; the predictor is standard normal when left out",
    .default_words = "normal predictor when left out", .optional = true};
const ParameterSpec R2_OTHER{.name = "r2_other", .kind = ParameterKind::number, .domain = FROM_ZERO, .symbol = "R2",
                             .label = "R2 of X on the other covariates",
                             .meaning = "R2 of the predictor on the other covariates: the size is divided by 1 - R2",
                             .default_value = 0.0, .default_words = "default 0"};
const ParameterSpec LOGISTIC_METHOD{.name = "method", .kind = ParameterKind::choice,
                                    .symbol = "hsieh|demidenko|demidenko-corrected", .label = "Method",
                                    .meaning = "the large-sample method of the power",
                                    .choices = LOGISTIC_METHODS, .default_value = std::string("hsieh"),
                                    .default_words = "default hsieh"};

// The designs.

Design cluster_design(const ParameterValues& p, double d) {
  const ClusterTrialDesign design{p.number("level"), d, p.number("icc"), p.number("cluster_size"),
                                  p.number("cluster_cv"), alternative_of(p)};
  return SizedPowerDesign{std::make_shared<PowerFunction>(
      [design](std::int32_t clusters) { return cluster_trial_power(design, clusters); }, LEAST_CLUSTER_COUNT)};
}

RmseaDesign rmsea_of(const ParameterValues& p, double rmsea1) {
  return {p.number("level"), p.number("df"), p.number("rmsea0"), rmsea1};
}

Design rmsea_design(const ParameterValues& p, double rmsea1) {
  const RmseaDesign design = rmsea_of(p, rmsea1);
  return SizedPowerDesign{std::make_shared<PowerFunction>(
      [design](std::int32_t n) { return rmsea_power(design, n); }, LEAST_RMSEA_SIZE)};
}

LogisticMethod logistic_method_of(const ParameterValues& p) {
  const std::string& word = p.choice("method");
  if (word == "demidenko") return LogisticMethod::demidenko;
  if (word == "demidenko-corrected") return LogisticMethod::demidenko_corrected;
  return LogisticMethod::hsieh;
}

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
  double power(std::int32_t n) const override { return logistic_power(design_, n); }
  const LogisticDesign& design() const { return design_; }

 private:
  LogisticDesign design_;
};

Design logistic_design(const ParameterValues& p, double odds_ratio) {
  return SizedPowerDesign{std::make_shared<LogisticPower>(logistic_of(p, odds_ratio, logistic_method_of(p)))};
}

// The smallest detectable effects.

std::vector<DetectedMeasure> cluster_effect(const ParameterValues& p, std::int32_t size, double power) {
  const ClusterTrialDesign design{p.number("level"), 0.0, p.number("icc"), p.number("cluster_size"),
                                  p.number("cluster_cv"), alternative_of(p)};
  std::optional<double> d;
  if (size >= LEAST_CLUSTER_COUNT) d = detectable_cluster_difference(design, size, power);
  return {{"d", "standardized difference between the arms' means", d}};
}

// Close fit above ε0 (exact fit when ε0 = 0), not-close fit below.
std::vector<DetectedMeasure> rmsea_effect(const ParameterValues& p, std::int32_t size, double power) {
  std::optional<double> above, below;
  const double rmsea0 = p.number("rmsea0");
  if (size >= LEAST_RMSEA_SIZE) {
    above = detectable_rmsea(rmsea_of(p, rmsea0 + 1), size, power);
    if (rmsea0 > 0) below = detectable_rmsea(rmsea_of(p, 0), size, power);
  }
  return {{"rmsea1_above", "RMSEA above rmsea0 (test of close or exact fit)", above},
          {"rmsea1_below", "RMSEA below rmsea0 (test of not-close fit)", below}};
}

// The odds ratios above and below 1 (one side for a one-sided test).
std::vector<DetectedMeasure> logistic_effect(const ParameterValues& p, std::int32_t size, double power) {
  const LogisticMethod method = logistic_method_of(p);
  const Alternative alternative = alternative_of(p);
  std::optional<double> above, below;
  if (alternative != Alternative::less) above = detectable_odds_ratio(logistic_of(p, 2.0, method), size, power);
  if (alternative != Alternative::greater) below = detectable_odds_ratio(logistic_of(p, 0.5, method), size, power);
  return {{"odds_ratio_above", "odds ratio above 1", above}, {"odds_ratio_below", "odds ratio below 1", below}};
}

// The quantities of an answer.

std::vector<NamedQuantity> cluster_quantities(const ParameterValues& p, const Design& /*design*/,
                                              std::int32_t size) {
  const ClusterTrialDesign design{p.number("level"), 1.0, p.number("icc"), p.number("cluster_size"),
                                  p.number("cluster_cv"), alternative_of(p)};
  const TStatistic unit = cluster_trial_statistic(design, size);
  return {{"design_effect", "1 + icc*((M - 1) + M*CV^2)", cluster_design_effect(design)},
          {"df", "degrees of freedom, clusters - 2", unit.df},
          {"noncentrality_per_d", "noncentrality per unit d: sqrt(J*M/(4*design effect))", unit.noncentrality}};
}

std::vector<NamedQuantity> rmsea_quantities(const ParameterValues& p, const Design& design, std::int32_t size) {
  (void)design;
  const double level = p.number("level"), df = p.number("df"), rmsea0 = p.number("rmsea0");
  const double lambda0 = (size - 1.0) * df * rmsea0 * rmsea0;
  return {{"lambda0", "noncentrality under the null: (N - 1)*df*rmsea0^2", lambda0},
          {"critical_close", "upper critical value (tests of close and exact fit)",
           rmsea_statistic({level, df, rmsea0, rmsea0 + 1}, size).critical_value}};
}

// The three methods side by side at N, and the variances they use.
std::vector<NamedQuantity> logistic_quantities_at(const ParameterValues& p, const Design& design, std::int32_t size) {
  (void)p;
  const auto* model = dynamic_cast<const LogisticPower*>(std::get<SizedPowerDesign>(design).model.get());
  LogisticDesign each = model->design();
  std::vector<NamedQuantity> quantities;
  for (const auto& [method, name] : {std::pair{LogisticMethod::hsieh, "power_hsieh"},
                                     std::pair{LogisticMethod::demidenko, "power_demidenko"},
                                     std::pair{LogisticMethod::demidenko_corrected, "power_demidenko_corrected"}}) {
    each.method = method;
    quantities.push_back({name, std::string("power by ") + logistic_method_name(method), logistic_power(each, size)});
  }
  const LogisticQuantities q = logistic_quantities(each);
  quantities.push_back({"beta1", "log odds ratio", q.slope});
  quantities.push_back({"marginal_rate", "event rate over the predictor's distribution", q.marginal_rate});
  quantities.push_back({"variance", "V: N times the variance of the estimate at the alternative", q.variance});
  quantities.push_back({"null_variance", "V0: the same under the null hypothesis", q.null_variance});
  return quantities;
}

// The captions.

std::string cluster_caption(const ParameterValues& p) {
  std::string caption = "Cluster trial, clusters of " + number_text(p.number("cluster_size")) + ", ICC " +
                        number_text(p.number("icc"));
  if (p.number("cluster_cv") > 0) caption += ", CV " + number_text(p.number("cluster_cv"));
  return caption;
}

std::string logistic_caption(const ParameterValues& p) {
  return std::string("Logistic regression, ") + (p.has("x_proportion") ? "binary" : "normal") + " predictor, p0 = " +
         number_text(p.number("p0")) + ", " + logistic_method_name(logistic_method_of(p));
}

std::string rmsea_caption(const ParameterValues& p) {
  return "RMSEA fit test, df = " + number_text(p.number("df")) + ", rmsea0 = " + number_text(p.number("rmsea0"));
}

}  // namespace

const ParameterSpec& rho0_spec() { return RHO0; }

Design correlation_against_design(const ParameterValues& p, double rho) {
  const CorrelationNullDesign design{p.number("level"), p.number("rho0"), rho, alternative_of(p)};
  return SizedPowerDesign{std::make_shared<PowerFunction>(
      [design](std::int32_t pairs) { return correlation_null_power(design, pairs); }, 3)};
}

std::vector<DetectedMeasure> correlation_against_effect(const ParameterValues& p, std::int32_t size, double power) {
  const double rho0 = p.number("rho0");
  const Alternative alternative = alternative_of(p);
  std::optional<double> above, below;
  if (size >= 3) {
    if (alternative != Alternative::less)
      above = detectable_correlation_against({p.number("level"), rho0, rho0 + (1 - rho0) / 2, alternative}, size, power);
    if (alternative != Alternative::greater)
      below = detectable_correlation_against({p.number("level"), rho0, rho0 - (1 + rho0) / 2, alternative}, size, power);
  }
  return {{"rho_above", "correlation above rho0", above}, {"rho_below", "correlation below rho0", below}};
}

std::vector<EffectWayInfo> regression_family_effect_ways() {
  const auto itself = [](std::int32_t, const ParameterValues&, const Effect& e) { return e.value; };
  return {{EffectWay::rmsea1, "rmsea1", false, itself, ParameterKind::number, Domain{0, false, INF, true}, "E1",
           "Alternative RMSEA",
           "RMSEA at the alternative: above rmsea0 tests close (or exact) fit, below it not-close fit"},
          {EffectWay::odds_ratio, "odds-ratio", false, itself, ParameterKind::number, POSITIVE, "OR", "Odds ratio",
           "odds ratio per standard deviation of a normal predictor, or of X = 1 against X = 0"},
          {EffectWay::event_rate, "p1", false,
           [](std::int32_t, const ParameterValues& v, const Effect& e) { return odds_ratio_of(v.number("p0"), e.value); },
           ParameterKind::number, FRACTION, "P1", "Event rate at X = 1",
           "event rate at X = 1 of a binary predictor (the odds ratio against p0)"}};
}

std::vector<TestDescriptor> regression_family_tests() {
  return {
      {.test = Test::cluster, .name = "cluster",
       .title = "cluster-randomized trial: J clusters of M in two arms, J/2 each",
       .parameters = {CLUSTER_SIZE, ICC, CLUSTER_CV, alternative_spec()}, .ways = {EffectWay::d},
       .single_measure = EffectWay::d, .least_size = LEAST_CLUSTER_COUNT, .size_counts = SizeCounts::clusters,
       .make_design = cluster_design, .detectable_effect = cluster_effect, .caption = cluster_caption,
       .method = CLUSTER_TRIAL_METHOD, .quantities = cluster_quantities,
       .meanings = {{"d", "standardized difference: the difference between the arms' means over the total "
                          "standard deviation"}},
       .help_notes = "N counts clusters in both arms together (J). The noncentral t has J - 2\n"
              "degrees of freedom and delta = d*sqrt(J*M/(4*DE)), DE = 1 + icc*((M - 1) +\n"
              "M*CV^2) the design effect. --solve effect gives d.",
       .help_examples = "quorvan --test cluster --cluster-size 20 --icc 0.1 --d 0.6 --sizes 10:10\n"
              "quorvan --test cluster --cluster-size 20 --icc 0.05 --d 0.4 --power 0.8"},
      {.test = Test::rmsea, .name = "rmsea",
       .title = "fit of a structural equation model by its RMSEA, N observations",
       .parameters = {chi_square_df_spec(), RMSEA0}, .ways = {EffectWay::rmsea1}, .single_measure = EffectWay::rmsea1,
       .least_size = LEAST_RMSEA_SIZE, .size_counts = SizeCounts::total, .make_design = rmsea_design,
       .detectable_effect = rmsea_effect, .caption = rmsea_caption, .method = RMSEA_METHOD,
       .quantities = rmsea_quantities,
       .meanings = {{"df", "degrees of freedom of the model's likelihood-ratio statistic"}},
       .help_notes = "Exact fit: --rmsea0 0; close fit: --rmsea1 above --rmsea0; not-close fit:\n"
              "--rmsea1 below it. The statistic is noncentral chi-square with df degrees of\n"
              "freedom and lambda = (N - 1)*df*RMSEA^2. --solve effect gives the RMSEA above\n"
              "and below rmsea0 that the test detects.",
       .help_examples = "quorvan --test rmsea --df 40 --rmsea0 0.05 --rmsea1 0.08 --sizes 200:200\n"
              "quorvan --test rmsea --df 40 --rmsea0 0.05 --rmsea1 0.01 --power 0.8"},
      {.test = Test::logistic, .name = "logistic",
       .title = "one coefficient of a logistic regression by the Wald test, N in all",
       .parameters = {P0, X_PROPORTION, R2_OTHER, LOGISTIC_METHOD, alternative_spec()},
       .ways = {EffectWay::odds_ratio, EffectWay::event_rate}, .single_measure = EffectWay::odds_ratio,
       .least_size = 1, .size_counts = SizeCounts::total, .make_design = logistic_design,
       .detectable_effect = logistic_effect, .caption = logistic_caption,
       .method = "large-sample Wald test: Hsieh, Bloch and Larsen; Demidenko with and without the variance "
                 "correction (--method)",
       .quantities = logistic_quantities_at,
       .help_notes = "The predictor is standard normal (--odds-ratio per SD, --p0 the event rate at\n"
              "its mean) or binary with --x-proportion (--p0 at X = 0, --odds-ratio or --p1\n"
              "at X = 1). --r2-other divides the size by 1 - R2. --method chooses the\n"
              "formula: hsieh (the default), demidenko, demidenko-corrected; the answer's\n"
              "quantities give the power by all three. --solve effect gives the odds ratio\n"
              "above and below 1.",
       .help_examples = "quorvan --test logistic --p0 0.5 --odds-ratio 1.5 --solve size --power 0.95\n"
              "quorvan --test logistic --p0 0.3 --x-proportion 0.4 --p1 0.45 --power 0.8"},
  };
}

}  // namespace quorvan

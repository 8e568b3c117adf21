/*
 * Builds the catalogue entries of the Wilcoxon signed-rank and Mann–Whitney tests and the effect
 * way that reads P(X > Y). Each entry's design comes from `effect_design`, which packs the level,
 * alternative, parent and (for two samples) the ratio into a `RankTestDesign`. A d effect then
 * uses the efficiency method and a P(X > Y) effect uses Noether's. That design is wrapped in
 * `RankPower`, so `rank_quantities` can recover it from the generic `Design` and show the ARE.
 * `rank_effect` runs the detectable-effect search once per method and per side of the null,
 * starting each search from a seed value that fixes its side.
 */
#include "power/catalogue_rank_tests.h"

#include <array>
#include <memory>
#include <string>

#include "power/rank_tests.h"
#include "power/second_group.h"
#include "power/shortest_text.h"

namespace quorvan {
namespace {

// The four words `--parent` accepts, each with the text shown for it. `parent_of` maps the same
// words to `RankParent`, so adding a parent means changing both places.
constexpr std::array<ChoiceWord, 4> PARENTS = {
    {{"normal", "normal parent: ARE 3/pi = 0.9549"},
     {"logistic", "logistic parent: ARE pi^2/9 = 1.0966"},
     {"laplace", "Laplace (double exponential) parent: ARE 1.5"},
     {"min-are", "the least ARE over all parents, 108/125 = 0.864"}}};
// Every rank design reads this parent, including Noether's, where it has no effect on the power.
// Left out, it is "normal", which gives an ARE of 3/pi.
const ParameterSpec PARENT{.name = "parent", .kind = ParameterKind::choice,
                           .symbol = "normal|logistic|laplace|min-are", .label = "Parent distribution",
                           .meaning = "parent distribution of the observations, which sets the ARE of the rank "
                                      "test against the t test (with {d}; Noether's method takes none)",
                           .choices = PARENTS, .default_value = std::string("normal"),
                           .default_words = "default normal"};

// One method text shared by both descriptors, naming both routes because a single test entry
// serves both effect ways.
constexpr const char* RANK_METHOD =
    "t test at N*ARE for the parent (with --d), or Noether's formula from P(X > Y) (with --p-greater)";

// Any word other than the three checked here maps to `normal`, the default, so the choice list is
// what keeps other words out.
RankParent parent_of(const ParameterValues& p) {
  const std::string& word = p.choice("parent");
  if (word == "logistic") return RankParent::logistic;
  if (word == "laplace") return RankParent::laplace;
  if (word == "min-are") return RankParent::min_are;
  return RankParent::normal;
}

// The rank test of `p` with no effect yet: one sample (or pairs) for
// wilcoxon, two for mannwhitney.
RankTestDesign rank_design_of(const ParameterValues& p, TSamples samples, RankMethod method) {
  // The ratio is read only for two samples. For paired data the design keeps its default ratio,
  // which `RankPower::second_size` never consults because it returns no second group unless there
  // are two samples.
  RankTestDesign design{.level = p.number("level"), .samples = samples, .method = method,
                        .parent = parent_of(p), .alternative = alternative_of(p)};
  if (samples == TSamples::two) design.ratio = p.number("ratio");
  return design;
}

// The rank test as a generic design that keeps the design, for the
// quantities of an answer; N2 = ratio·N1 rounded up for two samples.
class RankPower : public PowerAtSize {
 public:
  explicit RankPower(const RankTestDesign& design) : design_(design) {}
  // The power is computed from the stored design each time, with no state kept between sizes, so
  // one `RankPower` can serve a whole curve or search.
  double power(std::int32_t n) const override { return rank_test_power(design_, n); }
  std::int32_t least_size() const override { return LEAST_RANK_TEST_SIZE; }
  // Paired data and one sample have no second group. Two samples give N2 from `design_.ratio`,
  // which `rank_quantities` then scales by the ARE.
  std::optional<std::int32_t> second_size(std::int32_t n) const override {
    if (design_.samples != TSamples::two) return std::nullopt;
    return second_group_size(design_.ratio, n);
  }
  const RankTestDesign& design() const { return design_; }

 private:
  RankTestDesign design_;
};

// The model is shared, so copies of the `Design` point at one `RankPower`. `rank_quantities` casts
// it back to read the design.
Design rank_design(RankTestDesign design) { return SizedPowerDesign{std::make_shared<RankPower>(design)}; }

// The design of an effect given as d (the t test at N·ARE) or as P(X > Y) (Noether).
Design effect_design(const ParameterValues& p, const Effect& effect, TSamples samples) {
  // Only the p-greater way takes Noether's method. Every other way, which in these entries means
  // d, is read as a standardized difference under the efficiency method.
  if (effect.way == EffectWay::p_greater) {
    RankTestDesign design = rank_design_of(p, samples, RankMethod::noether);
    design.p_greater = effect.value;
    return rank_design(design);
  }
  RankTestDesign design = rank_design_of(p, samples, RankMethod::efficiency);
  design.d = effect.value;
  return rank_design(design);
}

// The plain design maker always takes d, so P(X > Y) reaches Noether's method only through the
// `make_effect_design` entry below.
Design signed_rank_design(const ParameterValues& p, double d) {
  return effect_design(p, Effect{EffectWay::d, d}, TSamples::paired);
}
Design signed_rank_effect_design(const ParameterValues& p, const Effect& effect) {
  return effect_design(p, effect, TSamples::paired);
}
Design mann_whitney_design(const ParameterValues& p, double d) {
  return effect_design(p, Effect{EffectWay::d, d}, TSamples::two);
}
Design mann_whitney_effect_design(const ParameterValues& p, const Effect& effect) {
  return effect_design(p, effect, TSamples::two);
}

// The smallest detectable effects by both methods: |d| at N·ARE (negative
// for less), and P(X > Y) above and below 1/2 (one side for a one-sided test).
std::vector<DetectedMeasure> rank_effect(const ParameterValues& p, std::int32_t size, double power,
                                         TSamples samples) {
  const Alternative alternative = alternative_of(p);
  RankTestDesign efficient = rank_design_of(p, samples, RankMethod::efficiency);
  // Only the sign of this d matters: it tells the search which side of zero to look on. It is −1
  // for a "less" alternative and +1 otherwise.
  efficient.d = alternative == Alternative::less ? -1.0 : 1.0;
  RankTestDesign noether = rank_design_of(p, samples, RankMethod::noether);
  std::optional<double> d, above, below;
  // Below the least size nothing is searched and all three measures stay empty. Each empty measure
  // is shown as having no answer.
  if (size >= LEAST_RANK_TEST_SIZE) {
    d = detectable_rank_effect(efficient, size, power);
    // The seeds 0.75 and 0.25 put Noether's search above and below 1/2. A one-sided test skips the
    // side its alternative excludes: "less" has no `above` and "greater" has no `below`.
    noether.p_greater = 0.75;
    if (alternative != Alternative::less) above = detectable_rank_effect(noether, size, power);
    noether.p_greater = 0.25;
    if (alternative != Alternative::greater) below = detectable_rank_effect(noether, size, power);
  }
  // For one sample or pairs, Noether's probability is read as P(X + X' > 0) over two differences,
  // so the label changes with the sample count while the keys stay the same.
  const bool two = samples == TSamples::two;
  return {{"d", "standardized difference by the t test at N*ARE for the parent", d},
          {"p_greater_above", two ? "P(X > Y) above 1/2 by Noether's formula" : "P(X + X' > 0) above 1/2 (Noether)",
           above},
          {"p_greater_below", two ? "P(X > Y) below 1/2 by Noether's formula" : "P(X + X' > 0) below 1/2 (Noether)",
           below}};
}

std::vector<DetectedMeasure> signed_rank_effect(const ParameterValues& p, std::int32_t size, double power,
                                                const StopRequested& /*stop*/) {
  return rank_effect(p, size, power, TSamples::paired);
}
std::vector<DetectedMeasure> mann_whitney_effect(const ParameterValues& p, std::int32_t size, double power,
                                                 const StopRequested& /*stop*/) {
  return rank_effect(p, size, power, TSamples::two);
}

// The ARE and the t test's sizes at N·ARE.
std::vector<NamedQuantity> rank_quantities(const ParameterValues& /*p*/, const Design& design, std::int32_t size) {
  // A model that is not a `RankPower`, or a design using Noether's method, has no ARE to report,
  // so the answer gets no quantities.
  const auto* model = dynamic_cast<const RankPower*>(std::get<SizedPowerDesign>(design).model.get());
  if (model == nullptr || model->design().method == RankMethod::noether) return {};
  // For example, a normal parent gives ARE 0.9549, so N = 40 shows efficient_size 40·0.9549 =
  // 38.196: the t test's size of the same power.
  const double are = rank_test_efficiency(model->design().parent);
  std::vector<NamedQuantity> quantities = {
      {"are", std::string("asymptotic relative efficiency against the t test, ") +
                  rank_parent_name(model->design().parent) + " parent",
       are},
      {"efficient_size", "N*ARE: the t test's size of the same power", size * are}};
  // This row appears only for two samples. With ratio 2 and N1 = 40, `second_size` gives N2 = 80,
  // shown as 80·0.9549 = 76.39.
  if (const std::optional<std::int32_t> second = model->second_size(size)) {
    quantities.push_back({"efficient_second_size", "N2*ARE: the t test's second group", *second * are});
  }
  return quantities;
}

// The parent serves d only (Noether's formula takes none), and the caption says so.
std::string parent_words(const ParameterValues& p) {
  // The caption names the parent under both methods, so the "for d" prefix tells the reader that
  // Noether's power ignores it.
  return std::string("parent for d: ") + rank_parent_name(parent_of(p));
}

std::string signed_rank_caption(const ParameterValues& p) { return "Wilcoxon signed-rank test, " + parent_words(p); }

std::string mann_whitney_caption(const ParameterValues& p) {
  std::string caption = "Mann-Whitney test, " + parent_words(p);
  // A ratio of 1, meaning equal groups, is left out of the caption.
  if (p.number("ratio") != 1) caption += ", ratio " + shortest(p.number("ratio"));
  return caption;
}

}  // namespace

// The effect parameter is P − 1/2, so P = 0.7 gives 0.2 and P = 0.3 gives −0.2. P = 1/2 gives 0,
// which both descriptors mark as the null through `null_at_zero`.
EffectWayInfo p_greater_way() {
  return {EffectWay::p_greater, "p-greater", false,
          [](std::int32_t, const ParameterValues&, const Effect& e) { return e.value - 0.5; },
          ParameterKind::number, FRACTION, "P", "P(X > Y)",
          "probability that an observation of sample 1 exceeds one of sample 2 (Noether's method)"};
}

// Both entries offer d and p-greater, treat d as the single measure, and share the least size,
// method text and quantities. Wilcoxon counts pairs, while Mann–Whitney counts the first group,
// with N2 = R·N1 taken from the ratio.
std::vector<TestDescriptor> rank_family_tests() {
  return {
      {.test = Test::wilcoxon, .name = "wilcoxon",
       .title = "Wilcoxon signed-rank test: one sample or N pairs",
       .parameters = {PARENT, alternative_spec()}, .ways = {EffectWay::d, EffectWay::p_greater},
       .single_measure = EffectWay::d, .least_size = LEAST_RANK_TEST_SIZE, .size_counts = SizeCounts::pairs,
       .make_design = signed_rank_design, .find_detectable_effect = signed_rank_effect, .caption = signed_rank_caption,
       .method = RANK_METHOD, .null_at_zero = true, .quantities = rank_quantities,
       .meanings = {{"d", "standardized difference: the mean difference (or the mean's distance from its null "
                          "value) over its standard deviation"},
                    {"p-greater", "P(X + X' > 0), X and X' two independent differences (Noether's method)"}},
       .help_notes = "N counts pairs (or the observations of one sample). --d: the t test's power at\n"
              "N*ARE, the ARE of --parent (shown in the answer); --p-greater: Noether's\n"
              "N = (z(a/2) + z(b))^2/(3*(p - 1/2)^2). --solve effect gives d and P on each\n"
              "side of 1/2.",
       .help_examples = "quorvan --test wilcoxon --parent logistic --d 0.5 --power 0.8\n"
              "quorvan --test wilcoxon --p-greater 0.7 --solve size --power 0.9",
       .make_effect_design = signed_rank_effect_design},
      {.test = Test::mannwhitney, .name = "mannwhitney",
       .title = "Wilcoxon-Mann-Whitney test: samples of N1 and N2 = R*N1",
       .parameters = {PARENT, ratio_spec(), alternative_spec()}, .ways = {EffectWay::d, EffectWay::p_greater},
       .single_measure = EffectWay::d, .least_size = LEAST_RANK_TEST_SIZE, .size_counts = SizeCounts::first_group,
       .make_design = mann_whitney_design, .find_detectable_effect = mann_whitney_effect,
       .caption = mann_whitney_caption, .method = RANK_METHOD, .null_at_zero = true, .quantities = rank_quantities,
       .meanings = {{"d", "standardized difference: the difference between the means over the standard deviation "
                          "within each sample"}},
       .help_notes = "--d: the t test's power at N1*ARE and N2*ARE, the ARE of --parent (shown in\n"
              "the answer); --p-greater: Noether's N = (z(a/2) + z(b))^2/(12*c*(1 - c)*\n"
              "(p - 1/2)^2) in all, c = N1/N. --solve effect gives d and P on each side of\n"
              "1/2.",
       .help_examples = "quorvan --test mannwhitney --parent normal --d 0.5 --power 0.8\n"
              "quorvan --test mannwhitney --p-greater 0.65 --ratio 2 --solve size --power 0.8",
       .make_effect_design = mann_whitney_effect_design},
  };
}

}  // namespace quorvan

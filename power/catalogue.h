// The catalogue of tests: one descriptor per test, from which every host (the
// dialogue, the command line, a module or a page) builds its designs. A
// descriptor names the test, lists its design parameters and the ways its
// effect may be given, makes its design, and finds its smallest detectable
// effect. The dispatch on a design (its table, its power at a size, its
// smallest size) is here as well, so that a host never switches on the test.
//
// Adding a test: its design and table (power/), a Design alternative below
// with its three dispatch routines, and one descriptor in catalogue.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "power/chi_square_test.h"
#include "power/correlation_power.h"
#include "power/f_test.h"
#include "power/plan.h"
#include "power/proportions_power.h"
#include "power/t_test.h"

namespace quorvan {

// The tests, in the catalogue's order: those of the dialogue's modes 1 to 7,
// then the tests only the other hosts offer.
enum class Test { anova, twoway, blocks, paired, ftest, correlation, proportions, ttest, onesample, regression, chisq };

// The ways of giving a test's effect, each named as the command line's option.
// r2_full goes with Effect::reduced (the R² of the reduced model); cell_means
// with Effect::effects (the A·B cell means, row by row) and Effect::sd.
enum class EffectWay { effects, range, delta, f, difference, d, c, rho, p2, f2, r2, r2_full, w, cell_means };

// Which effect of a two-way design is tested.
enum class TwoWayEffect { a, b, interaction };

// A choice of a design as every host spells it (the command line's option
// values, the module's and the page's words).
template <typename Value>
struct Choice {
  std::string_view word;
  Value value;
};
inline constexpr std::array<Choice<Alternative>, 3> ALTERNATIVE_WORDS = {
    {{"two-sided", Alternative::two_sided}, {"greater", Alternative::greater}, {"less", Alternative::less}}};
inline constexpr std::array<Choice<TwoWayEffect>, 3> TWO_WAY_EFFECT_WORDS = {
    {{"a", TwoWayEffect::a}, {"b", TwoWayEffect::b}, {"interaction", TwoWayEffect::interaction}}};

// The value spelt `word`, or empty.
template <typename Value, std::size_t N>
std::optional<Value> chosen(const std::array<Choice<Value>, N>& choices, std::string_view word) {
  for (const Choice<Value>& choice : choices) {
    if (choice.word == word) return choice.value;
  }
  return std::nullopt;
}

// The word of `value`.
template <typename Value, std::size_t N>
std::string_view word_of(const std::array<Choice<Value>, N>& choices, Value value) {
  for (const Choice<Value>& choice : choices) {
    if (choice.value == value) return choice.word;
  }
  return choices.front().word;
}

// The most effects EffectWay::effects takes.
constexpr int MAX_EFFECTS = 50;

// The numbers of a design besides its effect; each test reads the ones its
// descriptor lists and leaves the others alone.
struct DesignParameters {
  double level = 0.05;        // α, 0 < α < 1
  std::int32_t groups = 0;    // anova: groups; twoway: levels of factor A; blocks: treatments (≥ 2)
  std::int32_t levels_b = 0;  // twoway: levels of factor B (≥ 2)
  bool interactions = false;  // twoway: interactions in the model
  double df1 = 0;             // ftest: numerator df; df2 = c1·N − c0 (whole numbers)
  double c1 = 0;
  double c0 = 0;
  double p1 = 0;              // proportions: the first proportion, 0 < p1 < 1
  double ratio = 1;           // proportions, ttest: group 2's size over group 1's, > 0
  Alternative alternative = Alternative::two_sided;  // paired, ttest, onesample
  TwoWayEffect effect = TwoWayEffect::a;             // twoway: the effect tested
  std::int32_t predictors = 0;  // regression: predictors P of the full model (≥ 1)
  std::int32_t tested = 0;      // regression: predictors Q tested (1 ≤ Q ≤ P; 0: all P, the test of R² = 0)
  double df = 0;                // chisq: degrees of freedom (> 0)
  bool correction = true;       // proportions: with the continuity correction (the parameter "no_correction" turns it off)
};

// A design parameter as hosts name it ("levels_a"; the command line's option
// is "--levels-a") and the field of DesignParameters that holds it.
enum class DesignField { groups, levels_b, interactions, df1, c1, c0, p1, ratio, alternative, effect, predictors,
                         tested, df, correction };
struct DesignParameter {
  const char* name;
  DesignField field;
};

// An effect given one way: `value`, or `effects` (one per group or level of
// A) for EffectWay::effects; `sd` for the ways that take one (effects, range,
// difference).
struct Effect {
  EffectWay way = EffectWay::delta;
  double value = 0;
  std::span<const double> effects = {};
  double sd = 0;
  double reduced = 0;  // r2_full: the reduced model's R²
};

// A way of giving the effect: its name (the command line's option without the
// dashes), whether it goes with a standard deviation, and the conversion to
// the test's effect parameter (see TestDescriptor::make_design).
struct EffectWayInfo {
  EffectWay way;
  const char* name;
  bool takes_sd;
  double (*parameter)(const DesignParameters& parameters, const Effect& effect);
};

// What a test's sample size N counts.
enum class SizeCounts {
  per_cell,     // observations in each cell (or blocks)
  pairs,        // pairs of observations
  first_group,  // the first group's size; the second is ratio·N rounded up
  total,        // all the observations (one sample, a regression, a chi-square test)
};

// What N counts, as the hosts' outputs name it ("per_cell", "pairs", "first_group", "total").
const char* size_counts_name(SizeCounts counts);

using Design = std::variant<FTestDesign, CorrelationDesign, ProportionsDesign, TTestDesign, ChiSquareDesign>;

// One measure of a smallest detectable effect: its name (as the csv and json
// outputs name it), its meaning in words, and its value (empty: no effect
// reaches the power at that size).
struct DetectedMeasure {
  const char* name;
  const char* meaning;
  std::optional<double> value;
};

struct TestDescriptor {
  Test test;
  const char* name;   // "anova", the command line's --test
  const char* title;  // "one-way analysis of variance: K groups of N"
  std::vector<DesignParameter> parameters;
  std::vector<EffectWay> ways;  // the ways its effect may be given, the usual first
  EffectWay single_measure;     // the measure it takes as one number (plots against it)
  std::int32_t least_size;      // below it the test has no power at any design
  SizeCounts size_counts;
  // The design of `parameters` with the test's effect parameter: for the F
  // tests λ₁ (for twoway that of a level of factor A, the design's λ₁ being
  // B times it), ρ for the correlation test, P2 for two proportions.
  Design (*make_design)(const DesignParameters& parameters, double effect_parameter);
  // The smallest detectable effect at `size` with `power` (0 < power < 1),
  // in the test's measures:
  // - anova, blocks: lambda1, delta = lambda1/K and f = √delta;
  // - twoway: lambda1 of a cell, delta = lambda1/(B·A) (per level of A) and f = √delta;
  // - paired: d, the mean difference over its standard deviation (√lambda1);
  // - ftest: c (lambda1);
  // - ttest, onesample, and paired with a one-sided alternative: d;
  // - regression: f2 and r2 (= f2/(1 + f2));
  // - chisq: w;
  // - correlation: rho, the smallest |ρ|;
  // - proportions: p2_above and p2_below, the nearest P2 above and below P1.
  // Fails with a numerical routine's RoutineFailure (power/detectable_effect.h).
  std::vector<DetectedMeasure> (*detectable_effect)(const DesignParameters& parameters, std::int32_t size,
                                                     double power);
  // The test and its design in a few words, as a plot's title begins
  // ("One-way ANOVA, 3 groups"); numbers in their shortest round-trip form.
  std::string (*caption)(const DesignParameters& parameters);
};

// Every test, in the order of the enum Test.
std::span<const TestDescriptor> catalogue();
const TestDescriptor& descriptor(Test test);
// The test named `name` ("anova"); null for none.
const TestDescriptor* descriptor_named(std::string_view name);

const EffectWayInfo& effect_way(EffectWay way);

// The levels of the factor whose effect is tested, one effect each for
// EffectWay::effects: B's for twoway's effect b, else the groups (A's
// levels, treatments).
std::int32_t tested_levels(const DesignParameters& parameters);

// Why `way` cannot give the effect of `test` with `parameters` (the ways the
// descriptor lists may not all suit every design: the cell means give the
// twoway interaction only, the interaction needs interactions in the model),
// or null when it can.
const char* effect_way_refused(Test test, const DesignParameters& parameters, EffectWay way);

// The test's effect parameter of `effect`, by the way's conversion:
// - effects: λ₁ = SS/sd² with SS the effects' sum of squared deviations;
// - range: λ₁ = SS/sd² with the K means spread evenly over the range;
// - delta: λ₁ = delta·K; f: λ₁ = f²·K;
// - difference: d = difference/sd; d: d itself (signed: the paired test's
//   two-sided F design squares it, the t tests take it as it is);
// - f2: itself; r2: R²/(1 − R²); r2_full: (R²full − R²reduced)/(1 − R²full);
// - cell_means: the interaction's λ₁ of a level of A, Σ(αβ)²/(σ²·B) with
//   (αβ)ij = mij − mi. − m.j + m.. over the A·B cells;
// - for twoway, effects, range, delta and f speak of the factor tested (A or
//   B; A for the interaction, whose f is that of the A·B cells);
// - c, rho, p2, w: the value itself.
// (power/f_test.h states each formula and its rounding.)
double effect_parameter(const DesignParameters& parameters, const Effect& effect);

// The design of `test` with `parameters` and `effect`.
Design make_design(Test test, const DesignParameters& parameters, const Effect& effect);

// Computes the table of `design` under `plan`, handing its rows to `observer`
// (f_test_table, correlation_table or proportions_table).
TableOutcome run_table(const Design& design, const Plan& plan, TableObserver& observer,
                       const WorkLimits& limits = {});

// The power of `design` at `size` (≥ smallest_size(design)) by the single-power
// functions; empty where the test has none: df2 < 1, an unusable
// noncentrality, or a power that is not a number.
std::optional<double> power_at(const Design& design, std::int32_t size);

// The smallest size at which the test of `design` has a power: 3 pairs for
// the correlation test, the first N with df2 ≥ 1 for an F test (the largest
// sample size when there is none), else 1.
std::int32_t smallest_size(const Design& design);

}  // namespace quorvan

// The size and level searches on a design; after the declarations above,
// which they use.
#include "power/searches.h"

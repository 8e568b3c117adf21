// The catalogue of tests: descriptors in the order of the enum, the ways of
// giving an effect turned into the design the test's factory makes, and the
// dispatch of a design to its test's routines.
#include "power/catalogue.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <optional>
#include <initializer_list>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace quorvan {
namespace {

// The catalogue is indexed by enum value, with mixed as the last one. descriptor returns a
// reference into that same storage, and descriptor_named finds the same entry by its name.
TEST(Catalogue, DescriptorsFollowTheEnumAndAreFoundByName) {
  const auto tests = catalogue();
  ASSERT_EQ(tests.size(), static_cast<std::size_t>(quorvan::Test::mixed) + 1);
  for (std::size_t i = 0; i < tests.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(tests[i].test), i);
    EXPECT_EQ(&descriptor(tests[i].test), &tests[i]);
    EXPECT_EQ(descriptor_named(tests[i].name), &tests[i]);
    EXPECT_FALSE(tests[i].ways.empty());
  }
  // An unknown name and an empty name both give nullptr rather than throwing.
  EXPECT_EQ(descriptor_named("Anova"), nullptr);
  EXPECT_EQ(descriptor_named(""), nullptr);
}

// The test's defaults with `given` set.
ParameterValues values_of(quorvan::Test test, std::initializer_list<std::pair<const char*, ParameterValue>> given) {
  // Starting from the defaults means each case sets only the fields it cares about; set replaces a
  // default of the same name.
  ParameterValues values = defaults_of(descriptor(test));
  for (const auto& [name, value] : given) values.set(name, value);
  return values;
}

// std::get throws if the design is not an FTestDesign, so a factory that builds another
// alternative fails the test.
double lambda_of(const Design& design) { return std::get<FTestDesign>(design).noncentrality_per_unit; }

TEST(Catalogue, EachWayOfGivingTheEffectMakesTheTestsDesign) {
  const ParameterValues p = values_of(quorvan::Test::anova, {{"groups", 4.0}, {"treatments", 4.0}, {"levels_a", 4.0},
                                                             {"levels_b", 3.0}});
  const std::vector<double> effects = {1, -1, 0.5, 0};
  // Effects 1, -1, 0.5, 0: mean 0.125, SS = 2.1875; over sd² = 4.
  EXPECT_DOUBLE_EQ(lambda_of(make_design(quorvan::Test::anova, p, Effect{EffectWay::effects, 0, effects, 2})), 2.1875 / 4);
  // Four means over a range of 3: SS = (64 − 4)·1·1/12 = 5.
  EXPECT_DOUBLE_EQ(lambda_of(make_design(quorvan::Test::blocks, p, Effect{EffectWay::range, 3, {}, 1})), 5);
  // With 4 groups, the expected values equal 4 × 0.1 for delta and 4 × 0.5² for f.
  EXPECT_DOUBLE_EQ(lambda_of(make_design(quorvan::Test::anova, p, Effect{EffectWay::delta, 0.1})), 0.4);
  EXPECT_DOUBLE_EQ(lambda_of(make_design(quorvan::Test::anova, p, Effect{EffectWay::f, 0.5})), 1);
  const ParameterValues paired = values_of(quorvan::Test::paired, {});
  // twoway: the design's λ₁ is that of a level of A times B.
  EXPECT_DOUBLE_EQ(lambda_of(make_design(quorvan::Test::twoway, values_of(quorvan::Test::twoway, {{"levels_a", 4.0},
                                                                                                 {"levels_b", 3.0}}),
                                         Effect{EffectWay::delta, 0.1})),
                   1.2);
  // A difference of 1 over sd 2 and a d of −0.5 both give 0.25, which is 0.5²; the sign of d does
  // not change λ.
  EXPECT_DOUBLE_EQ(lambda_of(make_design(quorvan::Test::paired, paired, Effect{EffectWay::difference, 1, {}, 2})), 0.25);
  EXPECT_DOUBLE_EQ(lambda_of(make_design(quorvan::Test::paired, paired, Effect{EffectWay::d, -0.5})), 0.25);

  // The direct design assumes the default level is 0.05. Comparing powers at 40 checks that p1, p2
  // and the ratio of 2 reach the factory unchanged.
  const ParameterValues two = values_of(quorvan::Test::proportions, {{"p1", 0.5}, {"ratio", 2.0}});
  const Design proportions = make_design(quorvan::Test::proportions, two, Effect{EffectWay::p2, 0.7});
  const ProportionsDesign direct = make_proportions_design(0.05, 0.5, 0.7, 2);
  EXPECT_EQ(proportions_power(std::get<ProportionsDesign>(proportions), 40), proportions_power(direct, 40));
  const Design correlation = make_design(quorvan::Test::correlation, values_of(quorvan::Test::correlation, {}),
                                         Effect{EffectWay::rho, 0.3});
  // The correlation design carries rho as given.
  EXPECT_EQ(std::get<CorrelationDesign>(correlation).rho, 0.3);
}

TEST(Catalogue, DispatchReachesEachTestsRoutines) {
  const Design generic = generic_f_design(0.05, 2, 1, 5, 0.2);  // df2 = N − 5
  // With df2 = N − 5, size 6 is the first to leave a denominator degree of freedom.
  EXPECT_EQ(smallest_size(generic), 6);
  // The correlation test's smallest size is 3; the proportions test's is 1.
  EXPECT_EQ(smallest_size(Design{CorrelationDesign{0.05, 0.3}}), 3);
  EXPECT_EQ(smallest_size(Design{make_proportions_design(0.05, 0.5, 0.7, 1)}), 1);

  // power_at returns an optional, which compares equal to the routine's plain double when it holds
  // the same value.
  EXPECT_EQ(power_at(generic, 20), f_test_power(std::get<FTestDesign>(generic), 20));
  EXPECT_EQ(power_at(Design{one_way_design(0.05, 3, 0)}, 20), std::nullopt);  // unusable noncentrality
  EXPECT_EQ(power_at(Design{CorrelationDesign{0.05, 0.3}}, 50), correlation_power(0.05, 50, 0.3));
}

// detectable_effect lists the effect in each of the test's measures, and a value may be absent.
// For anova with 3 groups these are λ₁, then λ₁ divided by the 3 groups, then that ratio's square
// root.
TEST(Catalogue, DetectableEffectStatesTheTestsMeasures) {
  const auto anova = descriptor(quorvan::Test::anova).detectable_effect(values_of(quorvan::Test::anova, {{"groups", 3.0}}),
                                                                        20, 0.8);
  ASSERT_EQ(anova.size(), 3U);
  ASSERT_TRUE(anova[0].value);
  EXPECT_DOUBLE_EQ(*anova[1].value, *anova[0].value / 3);
  EXPECT_DOUBLE_EQ(*anova[2].value, std::sqrt(*anova[1].value));
  // The found λ₁ gives the power asked for.
  EXPECT_NEAR(*power_at(one_way_design(0.05, 3, *anova[0].value), 20), 0.8, 1e-5);

  const auto twoway = descriptor(quorvan::Test::twoway)
                          .detectable_effect(values_of(quorvan::Test::twoway, {{"levels_a", 3.0}, {"levels_b", 2.0}}),
                                             20, 0.8);
  ASSERT_TRUE(twoway[0].value);
  // For a 3 × 2 two-way design, the second measure divides λ₁ by the 6 cells.
  EXPECT_DOUBLE_EQ(*twoway[1].value, *twoway[0].value / 6);

  const auto paired = descriptor(quorvan::Test::paired)
                          .detectable_effect(values_of(quorvan::Test::paired, {}), 1, 0.8);  // df2 = 0: no test
  ASSERT_EQ(paired.size(), 1U);
  // With N = 1 there is no test, so no effect is found; this shows as nullopt, not as an
  // exception.
  EXPECT_EQ(paired[0].value, std::nullopt);
}

}  // namespace
}  // namespace quorvan

namespace quorvan {
namespace {

// Every parameter is described once: a name a host can spell, a meaning, a
// symbol for a usage line (but for flags), words for each choice, and the
// same description wherever two tests share a name.
TEST(CatalogueData, EachParameterIsDescribedOnceAndCompletely) {
  // Each new spec is compared with every earlier spec of the same name, across all tests, so a
  // shared name must keep one meaning.
  std::vector<const ParameterSpec*> seen;
  for (const TestDescriptor& test : catalogue()) {
    for (const ParameterSpec& spec : test.parameters) {
      EXPECT_FALSE(spec.name.empty());
      // Names hold no dash, because hosts turn underscores into dashes, as option_name does below.
      EXPECT_EQ(spec.name.find('-'), std::string_view::npos) << spec.name;
      EXPECT_FALSE(spec.meaning.empty()) << spec.name;
      EXPECT_FALSE(spec.label.empty()) << spec.name;
      // The symbol is empty exactly for flags, and choices are listed exactly for closed choice
      // parameters.
      EXPECT_EQ(spec.symbol.empty(), spec.kind == ParameterKind::flag) << spec.name;
      EXPECT_EQ(spec.choices.empty(), spec.kind != ParameterKind::choice || spec.open_words) << spec.name;
      for (const ParameterSpec* other : seen) {
        if (other->name == spec.name) {
          EXPECT_EQ(other->meaning, spec.meaning) << spec.name;
        }
      }
      seen.push_back(&spec);
    }
  }
}

// Domains in words, and the values each one takes and refuses at its ends.
TEST(CatalogueData, DomainsSayAndCheckTheirBounds) {
  // Each domain is checked just inside and just outside its ends. COUNT takes 2147483647 but
  // refuses 2147483648 and 2.5, and FRACTION refuses NaN.
  struct Case {
    Domain domain;
    const char* words;
    std::vector<double> in;
    std::vector<double> out;
  };
  const std::vector<Case> cases = {
      {FRACTION, "a number strictly between 0 and 1", {1e-300, 0.5}, {0, 1, std::nan("")}},
      {FROM_ZERO, "a number from 0 up to but not including 1", {0, 0.999}, {-1e-300, 1}},
      {POSITIVE, "a number above 0", {1e-300, 1e300}, {0, -1}},
      {NONZERO, "a number other than 0", {-1, 1}, {0}},
      {CORRELATION, "a number strictly between -1 and 1, other than 0", {-0.5, 0.5}, {-1, 0, 1}},
      {COUNT, "a whole number from 2 to 2147483647", {2, 2147483647}, {1, 2.5, 2147483648.0}},
      {ANY_WHOLE, "a whole number from -2147483648 to 2147483647", {-2147483648.0, 0}, {-2147483649.0, 0.5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.domain.words(), c.words);
    for (const double x : c.in) EXPECT_TRUE(c.domain.contains(x)) << c.words << " " << x;
    for (const double x : c.out) EXPECT_FALSE(c.domain.contains(x)) << c.words << " " << x;
  }
}

// An empty string stands for no refusal, so the expectation "" means the values are accepted. Only
// the first refusal is compared.
std::string first_refusal(const std::vector<Refusal>& refusals) {
  if (refusals.empty()) return "";
  return refusals.front().field + ": " + refusals.front().message;
}

// The refusals of every kind: a field missing, out of its domain or of the
// wrong kind, the cross-field rules of a design, and those of an effect.
TEST(CatalogueData, RefusalsNameTheFieldAndWhy) {
  using T = quorvan::Test;
  struct Case {
    T test;
    std::vector<std::pair<const char*, ParameterValue>> given;
    std::string expected;
  };
  // Messages keep {name} placeholders for other fields. These are spelt per host by spelt_message.
  // The last case, chisq with df 2, is refused nothing.
  const std::vector<Case> designs = {
      {T::anova, {}, "groups: missing; the test anova needs it (a whole number from 2 to 2147483647)"},
      {T::anova, {{"groups", 1.0}}, "groups: expects a whole number from 2 to 2147483647"},
      {T::anova, {{"groups", 3.0}, {"level", 1.0}}, "level: expects a number strictly between 0 and 1"},
      {T::ttest, {{"alternative", "sideways"}}, "alternative: expects two-sided, greater or less"},
      {T::ttest, {{"alternative", 1.0}}, "alternative: expects two-sided, greater or less"},
      {T::proportions, {{"p1", 0.5}, {"no_correction", 1.0}}, "no_correction: expects no value"},
      {T::regression, {{"predictors", 3.0}, {"tested", 4.0}}, "tested: expects at most {predictors} 3"},
      {T::twoway, {{"levels_a", 2.0}, {"levels_b", 2.0}, {"effect", "interaction"}},
       "effect: the interaction is tested only with interactions in the model"},
      {T::ftest, {{"df1", 1.5}, {"c1", 1.0}, {"c0", 0.0}}, "df1: expects a whole number from 1 to 2147483647"},
      {T::chisq, {{"df", 2.0}}, ""},
  };
  for (const Case& c : designs) {
    ParameterValues values = defaults_of(descriptor(c.test));
    for (const auto& [name, value] : c.given) values.set(name, value);
    EXPECT_EQ(first_refusal(design_refusals(c.test, values)), c.expected);
  }

  // The deviations from the mean are near 1e-170, and their squares, near 1e-340, are below the
  // smallest double. So the sum of squares is 0 although the effects differ.
  const std::vector<double> equal = {1e-170, 2e-170, 3e-170};  // SS underflows to 0
  // In a 2 × 2 table, whether read as the rows 1, 2 and 3, 4 or by columns, one line is the other
  // plus a constant.
  const std::vector<double> no_interaction = {1, 2, 3, 4};
  ParameterValues anova = defaults_of(descriptor(T::anova));
  anova.set("groups", 3.0);
  ParameterValues twoway = defaults_of(descriptor(T::twoway));
  for (const char* name : {"levels_a", "levels_b"}) twoway.set(name, 2.0);
  twoway.set("interactions", true);
  twoway.set("effect", "interaction");
  ParameterValues regression = defaults_of(descriptor(T::regression));
  regression.set("predictors", 4.0);
  // The copy differs from regression only by tested = 2, so the two r2 cases isolate that field.
  ParameterValues with_tested = regression;
  with_tested.set("tested", 2.0);
  ParameterValues proportions = defaults_of(descriptor(T::proportions));
  proportions.set("p1", 0.5);
  // Cases hold pointers to the value sets above, which must outlive the vector.
  struct EffectCase {
    T test;
    const ParameterValues* values;
    Effect effect;
    std::string expected;
  };
  const std::vector<EffectCase> effects = {
      {T::anova, &anova, {EffectWay::effects, 0, equal, 1}, "effects: the effects are all equal"},
      {T::anova, &anova, {EffectWay::effects, 0, std::span(equal).first(2), 1},
       "effects: expects 3 numbers separated by commas, one per level of the factor tested"},
      {T::anova, &anova, {EffectWay::range, 2, {}, 0}, "sd: expects a number above 0"},
      {T::anova, &anova, {EffectWay::f, -1}, "f: expects a number above 0"},
      {T::twoway, &twoway, {EffectWay::cell_means, 0, no_interaction, 1},
       "cell_means: the means have no interaction (each row is another shifted by a constant)"},
      {T::twoway, &twoway, {EffectWay::range, 1, {}, 1},
       "range: the interaction's effect is given as f, delta or cell means"},
      {T::regression, &with_tested, {EffectWay::r2, 0.2},
       "r2: not with {tested}; the R2 of Q predictors added is {f2}, or {r2_full} with {r2_reduced}"},
      {T::regression, &regression, {EffectWay::r2_full, 0.3, {}, 0, 0.1},
       "tested: missing; {r2_full} needs it (a whole number from 1 to 2147483647)"},
      {T::regression, &with_tested, {EffectWay::r2_full, 0.3, {}, 0, 0.3}, "r2_reduced: expects less than {r2_full} 0.3"},
      {T::proportions, &proportions, {EffectWay::p2, 0.5}, "p2: expects a proportion other than {p1}"},
      {T::proportions, &proportions, {EffectWay::p2, 0.6}, ""},
  };
  for (const EffectCase& c : effects) EXPECT_EQ(first_refusal(effect_refusals(c.test, *c.values, c.effect)), c.expected);
}

// A plot against the effect sweeps the measure the design gives its effect
// by, over the measure's domain.
TEST(CatalogueData, PlotsSweepTheDesignsOwnMeasureOverItsDomain) {
  using T = quorvan::Test;
  // plotted_measure chooses by endpoint, by the log flag, and for mcnemar by which proportion was
  // given: p21 or p_discordant.
  const struct {
    T test;
    std::vector<std::pair<const char*, ParameterValue>> given;
    EffectWay measure;
  } measures[] = {
      {T::sequential, {}, EffectWay::d},
      {T::sequential, {{"endpoint", "proportions"}, {"p1", 0.3}}, EffectWay::p2},
      {T::sequential, {{"endpoint", "survival"}}, EffectWay::hazard_ratio},
      {T::equivalence, {}, EffectWay::true_difference},
      {T::equivalence, {{"log", true}}, EffectWay::ratio_true},
      {T::noninferiority, {{"log", true}}, EffectWay::ratio_true},
      {T::mcnemar, {{"p21", 0.1}}, EffectWay::p12},
      {T::mcnemar, {{"p_discordant", 0.3}}, EffectWay::odds_ratio},
      {T::ttest, {}, EffectWay::d},  // not the difference, which a design takes as well
  };
  for (const auto& c : measures) {
    ParameterValues values = defaults_of(descriptor(c.test));
    for (const auto& [name, value] : c.given) values.set(name, value);
    EXPECT_EQ(plotted_measure(c.test, values), c.measure) << descriptor(c.test).name << " " << c.given.size();
  }

  // Both ends must lie in the measure's domain, and LO must be below HI. An infinite end or a NaN
  // end is refused even where the domain is any number.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    EffectWay way;
    double low, high;
    std::string expected;
  } ranges[] = {
      {EffectWay::true_difference, -2, -1, ""},
      {EffectWay::rho, -0.9, 0.9, ""},  // across 0, which the curves leave out
      {EffectWay::d, -1, 1, ""},
      {EffectWay::rho, -1, 0.5, "effect_range: expects LO:HI with LO below HI, each a value of {rho}: a number "
                                "strictly between -1 and 1, other than 0"},
      {EffectWay::ratio_true, 0, 2, "effect_range: expects LO:HI with LO below HI, each a value of {ratio_true}: "
                                    "a number above 0"},
      {EffectWay::hazard_ratio, 0.9, 0.5, "effect_range: expects LO:HI with LO below HI, each a value of "
                                          "{hazard_ratio}: a number above 0"},
      {EffectWay::true_difference, 1, inf, "effect_range: expects LO:HI with LO below HI, each a value of "
                                           "{difference}: any number"},
      {EffectWay::p2, nan, 0.5, "effect_range: expects LO:HI with LO below HI, each a value of {p2}: a number "
                                "strictly between 0 and 1"},
  };
  for (const auto& c : ranges) EXPECT_EQ(first_refusal(effect_range_refusals(c.way, c.low, c.high)), c.expected);
}

TEST(CatalogueData, MessagesSpellFieldsAsEachHostDoes) {
  // option_name gives the dashed spelling with a leading "--". spelt_message replaces each {name}
  // with the host's spelling and leaves text without braces as it is.
  const auto dashed = [](std::string_view name) { return option_name(name); };
  EXPECT_EQ(spelt_message("expects less than {r2_full} 0.3", dashed), "expects less than --r2-full 0.3");
  EXPECT_EQ(spelt_message("{a} and {b_c}", [](std::string_view n) { return std::string(n); }), "a and b_c");
  EXPECT_EQ(spelt_message("no braces", dashed), "no braces");
}

// A sawtooth power, as a discrete test's: below the target at 12 after
// reaching it at 10, and for good from 13.
class Sawtooth : public PowerAtSize {
 public:
  // The power is 0.07n + 0.1, capped at 0.99, except at 12. It is 0.73 at 9, about 0.8 at 10, 0.87
  // at 11, 0.75 at 12, and 0.99 from 13 on.
  double power(std::int32_t n) const override { return n == 12 ? 0.75 : std::min(0.99, 0.07 * n + 0.1); }
  // Non-monotone power is the case where run_table must scan past the first size that reaches the
  // target, as the expected outcome shows.
  bool monotone() const override { return false; }
  // This bound is the checked_size that both searches report below.
  std::int32_t search_bound() const override { return 200; }
};

// Rows records every row's size, and separately the sizes flagged as falling short after the
// target was reached.
class Rows : public TableObserver {
 public:
  void table_starts() override {}
  void row(const PowerRow& row) override {
    sizes.push_back(row.size);
    if (row.short_after_reached) short_again.push_back(row.size);
  }
  std::vector<std::int32_t> sizes;
  std::vector<std::int32_t> short_again;
};

// The companions a host reads with the effect, and the words a plot against
// the effect takes: sd only where a way takes it and the design has no sd of
// its own (a mixed design's is a list of the design).
TEST(CatalogueData, CompanionsAndSweptMeasuresAreTheTestsOwn) {
  const auto names = [](quorvan::Test test) {
    std::vector<std::string_view> found;
    for (const ParameterSpec* spec : effect_companions(descriptor(test))) found.push_back(spec->name);
    return found;
  };
  // anova's companion is sd and regression's is r2_reduced. Correlation and mixed have none; mixed
  // keeps its sd as a list of the design.
  EXPECT_EQ(names(quorvan::Test::anova), std::vector<std::string_view>{"sd"});
  EXPECT_EQ(names(quorvan::Test::regression), std::vector<std::string_view>{"r2_reduced"});
  EXPECT_TRUE(names(quorvan::Test::correlation).empty());
  EXPECT_TRUE(names(quorvan::Test::mixed).empty());
  const struct {
    quorvan::Test test;
    const char* word;
    std::optional<EffectWay> measure;
  } cases[] = {
      {quorvan::Test::anova, "effect", EffectWay::f},   {quorvan::Test::anova, "delta", EffectWay::delta},
      {quorvan::Test::twoway, "delta", EffectWay::delta}, {quorvan::Test::ttest, "delta", std::nullopt},
      {quorvan::Test::anova, "f", std::nullopt},         {quorvan::Test::mixed, "effect", EffectWay::scale},
  };
  // The word "effect" names the design's own plotted measure: f for anova, scale for mixed.
  // "delta" is accepted for anova and two-way but not for ttest, and "f" is not a word anova
  // accepts.
  for (const auto& c : cases) EXPECT_EQ(swept_measure_named(descriptor(c.test), c.word), c.measure) << c.word;
}

TEST(GenericDesign, NonMonotonePowerGivesTheFirstAndTheSustainedSize) {
  // The design holds the power routine through a shared_ptr.
  const Design design = SizedPowerDesign{std::make_shared<Sawtooth>()};
  Rows rows;
  const TableOutcome outcome = run_table(design, PowerTarget{0.8}, rows);
  EXPECT_EQ(outcome.end, TableEnd::reached);
  EXPECT_EQ(outcome.reached_size, 10);
  EXPECT_EQ(outcome.sustained_size, 13);
  EXPECT_EQ(outcome.checked_size, 200);
  // The rows go on to the sustained size; only 12 falls short after 10.
  EXPECT_EQ(rows.sizes, (std::vector<std::int32_t>{6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(rows.short_again, (std::vector<std::int32_t>{12}));
  const TableOutcome searched = size_search(design, 0.8);
  EXPECT_EQ(std::make_tuple(searched.reached_size, searched.sustained_size, searched.checked_size),
            std::make_tuple(10, 13, 200));
  EXPECT_EQ(power_at(design, 12), 0.75);
  // A target of 0.995 is above the 0.99 cap, so the table checks up to the bound of 200 and ends
  // out of reach. rows keeps the earlier sizes, which are not checked again.
  const TableOutcome beyond = run_table(design, PowerTarget{0.995}, rows);
  EXPECT_EQ(std::make_pair(beyond.end, beyond.checked_size), std::make_pair(TableEnd::out_of_reach, 200));

  // scan_reaching takes a power function, a target and the first and last sizes. A power of 1
  // everywhere is reached and sustained at the first size, 3.
  const ReachedSizes always = scan_reaching([](std::int32_t) { return 1.0; }, 0.5, 3, 10);
  EXPECT_EQ(always.first, 3);
  EXPECT_EQ(always.sustained, 3);
  // Falling short at the last size, 10, leaves no sustained size within the range, although 1
  // reached the target.
  const ReachedSizes last_short = scan_reaching([](std::int32_t n) { return n == 10 ? 0.0 : 1.0; }, 0.5, 1, 10);
  EXPECT_EQ(last_short.first, 1);
  EXPECT_EQ(last_short.sustained, std::nullopt);
}

// The chi-square test is a generic design: its powers are its own routine's.
TEST(GenericDesign, ChiSquareServesThroughIt) {
  // The chisq design is a SizedPowerDesign. Its power at 80 equals chi_square_test_power with the
  // default level, 0.05, df 3 and w 0.3, and its smallest size is 1.
  ParameterValues values = defaults_of(descriptor(quorvan::Test::chisq));
  values.set("df", 3.0);
  const Design design = make_design(quorvan::Test::chisq, values, Effect{EffectWay::w, 0.3});
  ASSERT_TRUE(std::holds_alternative<SizedPowerDesign>(design));
  EXPECT_EQ(power_at(design, 80), chi_square_test_power(ChiSquareDesign{0.05, 3, 0.3}, 80));
  EXPECT_EQ(smallest_size(design), 1);
}

}  // namespace
}  // namespace quorvan

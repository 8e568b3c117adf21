// The engine's answers at the edges of its domain: each question ends within
// a few seconds with a true answer or the reason there is none. Designs of
// billions of levels or predictors, second groups a ratio makes empty or
// past the largest size, powers at or below the level, levels that no search
// can meet; the table's ending agrees with the size search on each.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "power/detectable_effect.h"
#include "power/engine.h"
#include "power/searches.h"

namespace quorvan {
namespace {

constexpr std::int32_t MOST = LARGEST_SAMPLE_SIZE;

// Fails the test when `work` takes more than a few seconds.
void within_seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 5.0);
}

class Ending : public TableObserver {
 public:
  void table_starts() override {}
  void row(const PowerRow& row) override { rows.push_back(row); }
  std::vector<PowerRow> rows;
};

// The design of `test` with its defaults and `given`.
ParameterValues design_of(quorvan::Test test, std::initializer_list<std::pair<const char*, ParameterValue>> given) {
  ParameterValues values = defaults_of(descriptor(test));
  for (const auto& [name, value] : given) values.set(name, value);
  return values;
}

ParameterValues twoway(double a, double b) {
  return design_of(quorvan::Test::twoway, {{"levels_a", a}, {"levels_b", b}, {"interactions", true},
                                           {"effect", std::string("interaction")}});
}

ParameterValues regression(double predictors) {
  return design_of(quorvan::Test::regression, {{"predictors", predictors}});
}

ParameterValues generic_f(double df1, double c1, double c0) {
  return design_of(quorvan::Test::ftest, {{"df1", df1}, {"c1", c1}, {"c0", c0}});
}

ParameterValues proportions(double p1, double ratio) {
  return design_of(quorvan::Test::proportions, {{"p1", p1}, {"ratio", ratio}});
}

ParameterValues groups(double k) { return design_of(quorvan::Test::anova, {{"groups", k}}); }

ParameterValues with_ratio(double ratio) { return design_of(quorvan::Test::ttest, {{"ratio", ratio}}); }

// A power target's table and the size search answer alike: reached at the
// same size, or both out of reach; the table's last row is the size reached.
TEST(SearchEdges, TableEndsAsTheSizeSearchAnswers) {
  struct Case {
    const char* name;
    quorvan::Test test;
    ParameterValues parameters;
    Effect effect;
    bool reached;
    std::optional<std::int32_t> size;  // the size reached, where known
  };
  const std::vector<Case> cases = {
      // df2 = N − P − 1 < 1 at every size.
      {"regression of 2^31 - 1 predictors", quorvan::Test::regression, regression(MOST), {EffectWay::f2, 0.1}, false, std::nullopt},
      {"F with C0 = 2^31 - 1", quorvan::Test::ftest, generic_f(2, 1, MOST), {EffectWay::c, 0.1}, false, std::nullopt},
      // df1 = (2^31 − 2)², beyond the chi-square estimate: the exact search.
      {"interaction of 2^31 - 1 levels each", quorvan::Test::twoway, twoway(MOST, MOST), {EffectWay::f, 0.1}, true, 2},
      // Neighbours the estimate serves.
      {"interaction of 3 x 4 levels", quorvan::Test::twoway, twoway(3, 4), {EffectWay::f, 0.25}, true, std::nullopt},
      {"regression of 5 predictors", quorvan::Test::regression, regression(5), {EffectWay::f2, 0.15}, true, std::nullopt},
      {"F with C0 = 10^6 (no test below N = 10^6 + 1, far above the estimate)", quorvan::Test::ftest,
       generic_f(2, 1, 1e6), {EffectWay::c, 0.5}, true, 1000001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Design design = make_design(c.test, c.parameters, c.effect);
    within_seconds([&] {
      Ending table;
      const TableOutcome ended = run_table(design, PowerTarget{0.8}, table);
      const TableOutcome searched = size_search(design, 0.8);
      ASSERT_EQ(ended.end, searched.end);
      if (!c.reached) {
        EXPECT_EQ(ended.end, TableEnd::out_of_reach);
        EXPECT_TRUE(table.rows.empty());
        return;
      }
      ASSERT_EQ(ended.end, TableEnd::reached);
      EXPECT_EQ(ended.reached_size, searched.reached_size);
      if (c.size) {
        EXPECT_EQ(ended.reached_size, *c.size);
      }
      ASSERT_FALSE(table.rows.empty());
      EXPECT_EQ(table.rows.back().size, ended.reached_size);
      EXPECT_GE(table.rows.back().power, 0.8);
    });
  }
}

// The smallest detectable effect of designs of millions of levels or billions
// of predictors: found (the power at it reaches the target, a relative 1e-4
// below it falls short), or a routine's failure where the noncentral F loses
// its digits (df in the 10^18); never a false "none", never a hang.
TEST(SearchEdges, DetectableEffectOfHugeDesigns) {
  struct Case {
    const char* name;
    quorvan::Test test;
    ParameterValues parameters;
    std::int32_t size;
    bool found;  // false: RoutineFailure
  };
  const std::vector<Case> cases = {
      {"interaction of 10^7 x 10^7 levels", quorvan::Test::twoway, twoway(10000000, 10000000), 2, true},
      {"regression of 2147483600 predictors", quorvan::Test::regression, regression(2147483600), MOST, true},
      {"interaction of 2^31 - 1 levels each", quorvan::Test::twoway, twoway(MOST, MOST), 2, false},
      {"interaction of 3 x 4 levels", quorvan::Test::twoway, twoway(3, 4), 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    within_seconds([&] {
      if (!c.found) {
        EXPECT_THROW(descriptor(c.test).detectable_effect(c.parameters, c.size, 0.8), RoutineFailure);
        return;
      }
      const std::vector<DetectedMeasure> measures = descriptor(c.test).detectable_effect(c.parameters, c.size, 0.8);
      const std::optional<double> lambda = measures.front().value;  // λ₁ or f²
      ASSERT_TRUE(lambda.has_value());
      const auto power = [&](double value) {
        const Design design = descriptor(c.test).make_design(c.parameters, 1);
        FTestDesign f = std::get<FTestDesign>(design);
        f.noncentrality_per_unit = value;
        return power_at(f, c.size).value();
      };
      EXPECT_GE(power(*lambda), 0.8);
      EXPECT_LT(power(*lambda * (1 - 1e-4)), 0.8);
    });
  }
}

// N2 = ratio·N1 rounded up, never below 1: a t test with ratio 1e-9 is the
// test of N1 against one observation, as with ratio 0.1 at N1 = 10.
TEST(SearchEdges, SecondGroupHasSomebody) {
  EXPECT_EQ(second_group_size(1e-9, 10), 1);
  EXPECT_EQ(second_group_size(1e-308, 1), 1);
  EXPECT_EQ(second_group_size(0.5, 3), 2);
  const Design tiny = make_design(quorvan::Test::ttest, with_ratio(1e-9), {EffectWay::d, 0.5});
  const Design tenth = make_design(quorvan::Test::ttest, with_ratio(0.1), {EffectWay::d, 0.5});
  EXPECT_EQ(power_at(tiny, 10), power_at(tenth, 10));
  EXPECT_GT(*power_at(tiny, 10), 0.05);
}

// Every design whose second group follows from the ratio has the power of
// the whole groups a row shows: N1 with N2 = ratio·N1 rounded up, at least 1,
// is the design whose ratio is N2/N1 exactly.
TEST(SearchEdges, PowerIsThatOfTheWholeSecondGroup) {
  struct Case {
    const char* name;
    quorvan::Test test;
    std::vector<std::pair<const char*, ParameterValue>> given;
    Effect effect;
    std::int32_t first;
    double ratio;
    std::int32_t second;  // the whole second group, ratio·N1 rounded up
  };
  const std::vector<Case> cases = {
      {"t test", quorvan::Test::ttest, {}, {EffectWay::d, 0.5}, 10, 1e-9, 1},
      {"proportions", quorvan::Test::proportions, {{"p1", 0.5}}, {EffectWay::p2, 0.9}, 10, 1e-9, 1},
      {"proportions, half", quorvan::Test::proportions, {{"p1", 0.5}}, {EffectWay::p2, 0.9}, 3, 0.5, 2},
      {"proportions, 1e-308", quorvan::Test::proportions, {{"p1", 0.5}}, {EffectWay::p2, 0.9}, 1, 1e-308, 1},
      {"proportions, arcsine", quorvan::Test::proportions, {{"p1", 0.5}, {"method", std::string("arcsine")}},
       {EffectWay::p2, 0.9}, 7, 0.01, 1},
      {"proportions, uncorrected", quorvan::Test::proportions, {{"p1", 0.3}, {"no_correction", true}},
       {EffectWay::p2, 0.6}, 5, 1.1, 6},
      {"rates", quorvan::Test::rates, {{"base_rate", 2.0}}, {EffectWay::rate_ratio, 1.5}, 10, 1e-9, 1},
      {"rates, a third", quorvan::Test::rates, {{"base_rate", 2.0}, {"dispersion", 0.3}},
       {EffectWay::rate_ratio, 0.6}, 7, 1.0 / 3, 3},
      {"correlations", quorvan::Test::correlations, {{"rho1", 0.2}}, {EffectWay::rho2, 0.6}, 20, 0.21, 5},
      {"equivalence, parallel", quorvan::Test::equivalence, {{"lower", -0.5}, {"upper", 0.5}, {"sigma", 1.0}},
       {EffectWay::true_difference, 0.1}, 10, 1e-9, 1},
      {"non-inferiority, parallel", quorvan::Test::noninferiority, {{"margin", 0.5}, {"sigma", 1.0}},
       {EffectWay::true_difference, 0.1}, 10, 0.25, 3},
      {"non-inferiority of proportions", quorvan::Test::noninferiority_proportions, {{"p1", 0.5}, {"margin", 0.1}},
       {EffectWay::p2_true, 0.6}, 10, 1e-9, 1},
      {"Fisher", quorvan::Test::fisher, {{"p1", 0.2}}, {EffectWay::p2, 0.8}, 6, 0.4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(second_group_size(c.ratio, c.first), c.second);
    ParameterValues given = defaults_of(descriptor(c.test));
    for (const auto& [name, value] : c.given) given.set(name, value);
    ParameterValues explicit_pair = given;
    given.set("ratio", c.ratio);
    explicit_pair.set("ratio", static_cast<double>(c.second) / c.first);
    const std::optional<double> power = power_at(make_design(c.test, given, c.effect), c.first);
    ASSERT_TRUE(power.has_value());
    EXPECT_GT(*power, 0);
    EXPECT_EQ(*power, *power_at(make_design(c.test, explicit_pair, c.effect), c.first));
  }
}

// The detectable second proportion and the size the search answers are those
// of the whole groups too: N1 = 30 with ratio 0.45 has N2 = 14.
TEST(SearchEdges, ProportionsSearchesTakeTheWholeSecondGroup) {
  const auto detected = [](double ratio) {
    return descriptor(quorvan::Test::proportions).detectable_effect(proportions(0.5, ratio), 30, 0.5);
  };
  const std::vector<DetectedMeasure> given = detected(0.45);
  const std::vector<DetectedMeasure> whole = detected(14.0 / 30);
  ASSERT_EQ(given.size(), whole.size());
  for (std::size_t i = 0; i < given.size(); ++i) {
    ASSERT_TRUE(given[i].value.has_value());
    EXPECT_EQ(given[i].value, whole[i].value);
  }
  // Where N2 passes the largest sample size there is no test and no effect
  // (at once: r·N1 overflowed to a least distance of 0 that the search
  // stepped towards without end).
  within_seconds([] {
    const DetectableProportions none =
        detectable_second_proportion(5.4e-173, 0.0059, 1e300, 2147000000, 1 - 1e-10);
    EXPECT_FALSE(none.above || none.below);
  });
  // The size search answers the first N1 whose whole groups reach the target.
  const Effect p2{EffectWay::p2, 0.7};
  const TableOutcome found = size_search(make_design(quorvan::Test::proportions, proportions(0.5, 0.3), p2), 0.8);
  ASSERT_EQ(found.end, TableEnd::reached);
  const auto whole_power = [&](std::int32_t first) {
    const double ratio = static_cast<double>(*second_group_size(0.3, first)) / first;
    return *power_at(make_design(quorvan::Test::proportions, proportions(0.5, ratio), p2), first);
  };
  EXPECT_GE(whole_power(found.reached_size), 0.8);
  EXPECT_LT(whole_power(found.reached_size - 1), 0.8);
}

// The first groups whose second group is a sample size, and the refusal of
// those past it; the searches stop there.
TEST(SearchEdges, SecondGroupPastTheLargestSizeIsRefused) {
  struct Case {
    double ratio;
    std::int32_t largest_first;
  };
  const std::vector<Case> cases = {
      {1, MOST}, {0.5, MOST}, {2, 1073741823}, {1e9, 2}, {1e300, 0}, {1e308, 0}, {3e9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    EXPECT_EQ(largest_first_size(c.ratio), c.largest_first);
    if (c.largest_first > 0) {
      EXPECT_TRUE(second_group_size(c.ratio, c.largest_first).has_value());
      EXPECT_FALSE(second_group_refusal(c.ratio, c.largest_first).has_value());
    }
    if (c.largest_first < MOST) {
      EXPECT_FALSE(second_group_size(c.ratio, c.largest_first + 1).has_value());
      const std::optional<std::string> refusal = second_group_refusal(c.ratio, c.largest_first + 1);
      ASSERT_TRUE(refusal.has_value());
      EXPECT_NE(refusal->find("at N1 = " + std::to_string(c.largest_first + 1)), std::string::npos) << *refusal;
    }
  }
  // No first group of ratio 1e308 has a second one: no size, no table.
  const Design overflowing = make_design(quorvan::Test::proportions, proportions(0.5, 1e308), {EffectWay::p2, 0.7});
  Ending table;
  EXPECT_EQ(run_table(overflowing, PowerTarget{0.8}, table).end, TableEnd::out_of_reach);
  EXPECT_EQ(size_search(overflowing, 0.8).end, TableEnd::out_of_reach);
  const Design two = make_design(quorvan::Test::ttest, with_ratio(1e300), {EffectWay::d, 0.5});
  EXPECT_EQ(size_search(two, 0.8).end, TableEnd::out_of_reach);
}

// The level at which a size reaches a power: found where the power at the
// level reaches the target and the power a hair below falls short; else the
// end that decides, and the reason.
TEST(SearchEdges, LevelSearchAnswersOnlyALevelThatGivesThePower) {
  struct Case {
    const char* name;
    quorvan::Test test;
    ParameterValues parameters;
    Effect effect;
    std::int32_t size;
    double power;
    LevelEnd end;
    const char* reason;  // a part of the refusal
  };
  const std::vector<Case> cases = {
      {"power 1 already at 1e-300", quorvan::Test::ttest, with_ratio(1), {EffectWay::d, 50}, 1000, 0.5, LevelEnd::too_high,
       "no level gives a power as low as 0.5: already 1 at the level 1e-300"},
      {"a tiny effect at N = 2", quorvan::Test::ttest, with_ratio(1), {EffectWay::d, 0.01}, 2, 1 - 1e-13, LevelEnd::too_low,
       "no level gives a power as high as 0.9999999999999"},
      {"an ordinary t test", quorvan::Test::ttest, with_ratio(1), {EffectWay::d, 0.5}, 20, 0.5, LevelEnd::found, ""},
      {"an ordinary correlation test", quorvan::Test::correlation, design_of(quorvan::Test::correlation, {}), {EffectWay::rho, 0.3}, 50, 0.5,
       LevelEnd::found, ""},
      {"an ordinary one-way design", quorvan::Test::anova, groups(4), {EffectWay::f, 0.25}, 30, 0.9, LevelEnd::found,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int powers = 0;
    const auto make = [&](double level) {
      ++powers;
      ParameterValues at = c.parameters;
      at.set("level", level);
      return make_design(c.test, at, c.effect);
    };
    within_seconds([&] {
      const LevelOutcome outcome = level_search(make, c.size, c.power);
      EXPECT_LE(powers, 50);
      ASSERT_EQ(outcome.end, c.end);
      const std::optional<std::string> refusal = level_search_refusal(outcome, c.power);
      if (outcome.end != LevelEnd::found) {
        ASSERT_TRUE(refusal.has_value());
        EXPECT_NE(refusal->find(c.reason), std::string::npos) << *refusal;
        EXPECT_FALSE(level_reaching(make, c.size, c.power).has_value());
        return;
      }
      EXPECT_FALSE(refusal.has_value());
      EXPECT_GE(*power_at(make(outcome.level), c.size), c.power);
      EXPECT_LT(*power_at(make(outcome.level * (1 - 1e-6)), c.size), c.power);
    });
  }
}

TEST(SearchEdges, SearchesStopWhenAsked) {
  const Design design = make_design(quorvan::Test::ttest, with_ratio(1), {EffectWay::d, 0.5});
  int asked = 0;
  const auto stop_at_third = [&] { return ++asked >= 3; };
  EXPECT_EQ(size_search(design, 0.8, stop_at_third).end, TableEnd::stopped);
  EXPECT_EQ(asked, 3);
  asked = 0;
  const auto make = [&](double level) {
    ParameterValues at = with_ratio(1);
    at.set("level", level);
    return make_design(quorvan::Test::ttest, at, {EffectWay::d, 0.5});
  };
  EXPECT_EQ(level_search(make, 20, 0.5, stop_at_third).end, LevelEnd::stopped);
  EXPECT_EQ(asked, 3);
}

// With no effect the power is the level: a power at or below it has no
// smallest effect or size to answer.
TEST(SearchEdges, PowerAtOrBelowTheLevelIsRefused) {
  const std::optional<std::string> below = power_at_most_level_refusal(0.05, 0.01);
  ASSERT_TRUE(below.has_value());
  EXPECT_NE(below->find("a power of 0.01 is met with no effect at all"), std::string::npos) << *below;
  EXPECT_NE(below->find("0.05"), std::string::npos) << *below;
  EXPECT_TRUE(power_at_most_level_refusal(0.05, 0.05).has_value());
  EXPECT_FALSE(power_at_most_level_refusal(0.05, 0.0500001).has_value());
}

}  // namespace
}  // namespace quorvan

// The method of the two-proportions test as the catalogue takes it: the
// choice "method" (corrected, uncorrected, arcsine), the older flag
// no_correction, their conflict, and each method's power side by side,
// Fisher's exact test's among them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "power/catalogue.h"

namespace quorvan {
namespace {

// The values start from the test's defaults with p1 fixed at 0.5. The given pairs are applied in
// order, so a later pair overrides an earlier one.
ParameterValues proportions_values(std::initializer_list<std::pair<const char*, ParameterValue>> given) {
  ParameterValues values = defaults_of(descriptor(quorvan::Test::proportions));
  values.set("p1", 0.5);
  for (const auto& [name, value] : given) values.set(name, value);
  return values;
}

// The design is built with p2 = 0.7. std::get throws if make_design returns a design of another
// type.
ProportionsMethod method_of(const ParameterValues& values) {
  const Design design = make_design(quorvan::Test::proportions, values, Effect{EffectWay::p2, 0.7});
  return std::get<ProportionsDesign>(design).method;
}

TEST(ProportionsCatalogue, MethodFromTheChoiceOrTheFlag) {
  // No choice gives corrected. The flag alone, or agreeing with "uncorrected", gives uncorrected
  // without a refusal.
  const struct {
    std::initializer_list<std::pair<const char*, ParameterValue>> given;
    ProportionsMethod method;
  } cases[] = {
      {{}, ProportionsMethod::corrected},
      {{{"no_correction", true}}, ProportionsMethod::uncorrected},
      {{{"method", std::string("uncorrected")}}, ProportionsMethod::uncorrected},
      {{{"method", std::string("uncorrected")}, {"no_correction", true}}, ProportionsMethod::uncorrected},
      {{{"method", std::string("arcsine")}}, ProportionsMethod::arcsine},
  };
  for (const auto& c : cases) {
    const ParameterValues values = proportions_values(c.given);
    // Each combination must be accepted before its method is read.
    EXPECT_TRUE(design_refusals(quorvan::Test::proportions, values).empty());
    EXPECT_EQ(method_of(values), c.method) << static_cast<int>(c.method);
  }
}

TEST(ProportionsCatalogue, RefusesAnUnknownMethodAndTheFlagWithArcsine) {
  // "exact" is not one of the three choices, so the single refusal falls on method.
  const std::vector<Refusal> unknown =
      design_refusals(quorvan::Test::proportions, proportions_values({{"method", std::string("exact")}}));
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].field, "method");
  // The flag contradicts arcsine, and the refusal is charged to the flag rather than to the
  // choice.
  const std::vector<Refusal> both = design_refusals(
      quorvan::Test::proportions, proportions_values({{"method", std::string("arcsine")}, {"no_correction", true}}));
  ASSERT_EQ(both.size(), 1u);
  EXPECT_EQ(both[0].field, "no_correction");
}

// Each method's power at the size, whichever the design's own, and the
// chosen one the power the table prints. p1 0.5, p2 0.7, 40 per group,
// two-sided 0.05, from the closed forms at 50 digits (mpmath).
TEST(ProportionsCatalogue, PowersOfTheMethodsSideBySide) {
  const TestDescriptor& test = descriptor(quorvan::Test::proportions);
  // quantities is an optional hook on a descriptor; without it there would be nothing to compare.
  ASSERT_NE(test.quantities, nullptr);
  const struct {
    const char* name;
    double power;
  } expected[] = {{"power_corrected", 0.35560364209489167},
                  {"power_uncorrected", 0.44547233760522191},
                  {"power_arcsine", 0.45239814773971315}};
  for (const char* chosen : {"corrected", "uncorrected", "arcsine"}) {
    const ParameterValues values = proportions_values({{"method", std::string(chosen)}});
    const Design design = make_design(quorvan::Test::proportions, values, Effect{EffectWay::p2, 0.7});
    const std::vector<NamedQuantity> powers = test.quantities(values, design, 40);
    // The three approximations come first in this order. The fourth entry is not examined here.
    ASSERT_EQ(powers.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(powers[i].name, expected[i].name);
      ASSERT_TRUE(powers[i].value.has_value()) << powers[i].name;
      EXPECT_NEAR(*powers[i].value, expected[i].power, 1e-14) << chosen << " " << powers[i].name;
      // Only the chosen method's entry must equal power_at exactly; the comparison is between
      // optionals.
      if (powers[i].name == std::string("power_") + chosen) {
        EXPECT_EQ(powers[i].value, power_at(design, 40));
      }
    }
  }
}

// The quantity of a name in the answer at `size`.
NamedQuantity quantity_at(const ParameterValues& values, double p2, std::int32_t size, const std::string& name) {
  const TestDescriptor& test = descriptor(quorvan::Test::proportions);
  const Design design = make_design(quorvan::Test::proportions, values, Effect{EffectWay::p2, p2});
  // Linear search by name. On a miss, ADD_FAILURE records a non-fatal failure and returns an empty
  // quantity, so callers must check value before using it.
  for (const NamedQuantity& q : test.quantities(values, design, size)) {
    if (q.name == name) return q;
  }
  ADD_FAILURE() << "no " << name;
  return {};
}

// power_fisher is --test fisher's power at the same N1 and N2, level and
// alternative, near the corrected approximation's.
TEST(ProportionsCatalogue, FishersPowerBesideTheApproximations) {
  const struct {
    double p1, p2, ratio, level;
    const char* alternative;
    std::int32_t size;
  } cases[] = {
      {0.5, 0.7, 1, 0.05, "two-sided", 40},
      {0.3, 0.1, 2, 0.01, "two-sided", 57},
      {0.4, 0.6, 1.5, 0.025, "greater", 60},
      {0.6, 0.35, 0.5, 0.05, "less", 80},
  };
  for (const auto& c : cases) {
    const std::string label = std::to_string(c.p1) + " " + std::to_string(c.p2) + " " + c.alternative;
    const ParameterValues values =
        proportions_values({{"p1", c.p1}, {"ratio", c.ratio}, {"level", c.level},
                            {"alternative", std::string(c.alternative)}});
    const NamedQuantity fisher = quantity_at(values, c.p2, c.size, "power_fisher");
    // Fisher's test is built from its own defaults with the same p1, ratio, level and alternative,
    // and the same p2.
    ParameterValues fisher_values = defaults_of(descriptor(quorvan::Test::fisher));
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, ParameterValue>>{
             {"p1", c.p1}, {"ratio", c.ratio}, {"level", c.level}, {"alternative", std::string(c.alternative)}}) {
      fisher_values.set(name, value);
    }
    const Design fisher_design = make_design(quorvan::Test::fisher, fisher_values, Effect{EffectWay::p2, c.p2});
    ASSERT_TRUE(fisher.value.has_value()) << label;
    // Exact equality: the catalogue must report the very number that the Fisher test gives.
    EXPECT_EQ(*fisher.value, power_at(fisher_design, c.size)) << label;
    // Agreement with the corrected approximation is only loose, within 0.06.
    EXPECT_NEAR(*fisher.value, *quantity_at(values, c.p2, c.size, "power_corrected").value, 0.06) << label;
  }
}

// Beyond N1 + N2 = 100 000 Fisher's power is not computed, and its meaning
// says so; up to it, it is.
TEST(ProportionsCatalogue, FishersPowerNotComputedBeyondItsBound) {
  const struct {
    double ratio;
    std::int32_t size;
    bool computed;
  } cases[] = {{1, 50'000, true}, {1, 50'001, false}, {3, 25'000, true}, {3, 25'001, false}};
  for (const auto& c : cases) {
    const NamedQuantity fisher =
        quantity_at(proportions_values({{"ratio", c.ratio}}), 0.51, c.size, "power_fisher");
    EXPECT_EQ(fisher.value.has_value(), c.computed) << c.ratio << " " << c.size;
    // The meaning must carry the note exactly when the value is absent.
    EXPECT_EQ(fisher.meaning.find("not computed above N1 + N2 = 100000") != std::string::npos, !c.computed)
        << fisher.meaning;
  }
}

}  // namespace
}  // namespace quorvan

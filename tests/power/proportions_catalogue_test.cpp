// The method of the two-proportions test as the catalogue takes it: the
// choice "method" (corrected, uncorrected, arcsine), the older flag
// no_correction, their conflict, and each method's power side by side.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "power/catalogue.h"

namespace quorvan {
namespace {

ParameterValues proportions_values(std::initializer_list<std::pair<const char*, ParameterValue>> given) {
  ParameterValues values = defaults_of(descriptor(quorvan::Test::proportions));
  values.set("p1", 0.5);
  for (const auto& [name, value] : given) values.set(name, value);
  return values;
}

ProportionsMethod method_of(const ParameterValues& values) {
  const Design design = make_design(quorvan::Test::proportions, values, Effect{EffectWay::p2, 0.7});
  return std::get<ProportionsDesign>(design).method;
}

TEST(ProportionsCatalogue, MethodFromTheChoiceOrTheFlag) {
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
    EXPECT_TRUE(design_refusals(quorvan::Test::proportions, values).empty());
    EXPECT_EQ(method_of(values), c.method) << static_cast<int>(c.method);
  }
}

TEST(ProportionsCatalogue, RefusesAnUnknownMethodAndTheFlagWithArcsine) {
  const std::vector<Refusal> unknown =
      design_refusals(quorvan::Test::proportions, proportions_values({{"method", std::string("exact")}}));
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].field, "method");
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
    ASSERT_EQ(powers.size(), 3u);
    for (std::size_t i = 0; i < powers.size(); ++i) {
      EXPECT_EQ(powers[i].name, expected[i].name);
      EXPECT_NEAR(powers[i].value, expected[i].power, 1e-14) << chosen << " " << powers[i].name;
      if (powers[i].name == std::string("power_") + chosen) {
        EXPECT_EQ(powers[i].value, power_at(design, 40));
      }
    }
  }
}

}  // namespace
}  // namespace quorvan

// Group-sequential designs: the stopping probabilities against 20-digit
// quadrature references and against the same integration at four times the
// resolution; the published boundaries and inflation factors; identities
// between boundary families; futility by beta spending; refusals; and the
// sizes of a trial on an endpoint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "distributions/routine_failure.h"
#include "distributions/sequential_crossing.h"
#include "power/group_sequential.h"
#include "power/sequential_endpoint.h"

namespace quorvan {
namespace {

struct CrossingCase {
  std::vector<double> timing, lower, upper;
  double drift;
  std::vector<LookStopping> expected;
};

const CrossingCase QUADRATURE_REFERENCE[] = {
#include "reference/sequential_crossing_reference.inc"
};

std::vector<ContinuationBounds> bounds_of(const std::vector<double>& lower, const std::vector<double>& upper) {
  std::vector<ContinuationBounds> bounds;
  for (std::size_t k = 0; k < lower.size(); ++k) bounds.push_back({lower[k], upper[k]});
  return bounds;
}

TEST(SequentialCrossing, MatchesNestedQuadratureReferences) {
  for (const CrossingCase& c : QUADRATURE_REFERENCE) {
    const auto got = stopping_probabilities(c.timing, bounds_of(c.lower, c.upper), c.drift);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_NEAR(got[k].above, c.expected[k].above, 1e-12) << "look " << k << " drift " << c.drift;
      EXPECT_NEAR(got[k].below, c.expected[k].below, 1e-12) << "look " << k << " drift " << c.drift;
    }
  }
}

// Designs of up to 20 looks, equal and uneven, narrow and wide steps, with
// and without futility bounds (one-sided below, two-sided an inner
// region): four times finer panels change nothing beyond 1e-12.
TEST(SequentialCrossing, ConvergedAtTheRulesResolution) {
  const std::vector<std::vector<double>> timings = {
      equal_timing(2), equal_timing(5), equal_timing(10), equal_timing(20), {0.1, 0.12, 0.5, 0.98, 1}};
  for (const auto& timing : timings) {
    for (const double drift : {0.0, 1.5, 3.5}) {
      std::vector<double> lower, upper;
      for (const double t : timing) {
        upper.push_back(2.0 / std::sqrt(t));
        lower.push_back(t < 1 ? drift * std::sqrt(t) - 1.5 : 2.0);
      }
      // And two-sided, with an inner futility region |Z| < 0.8·t before the last look.
      std::vector<ContinuationBounds> inner;
      for (const double t : timing) inner.push_back({-2.0 / std::sqrt(t), 2.0 / std::sqrt(t), t < 1 ? 0.8 * t : 0.0});
      for (const auto& bounds : {bounds_of(lower, upper), inner}) {
        const auto coarse = stopping_probabilities(timing, bounds, drift);
        const auto fine = stopping_probabilities(timing, bounds, drift, 4);
        for (std::size_t k = 0; k < timing.size(); ++k) {
          EXPECT_NEAR(coarse[k].above, fine[k].above, 1e-12) << timing.size() << " looks, drift " << drift;
          EXPECT_NEAR(coarse[k].below, fine[k].below, 1e-12) << timing.size() << " looks, drift " << drift;
          EXPECT_NEAR(coarse[k].inside, fine[k].inside, 1e-12) << timing.size() << " looks, drift " << drift;
        }
      }
    }
  }
}

TEST(SequentialCrossing, RefusesUnusableLooks) {
  const auto failure_code = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const RoutineFailure& failure) {
      return failure.code();
    }
    return 0;
  };
  EXPECT_EQ(failure_code([] { ContinuingPaths({0.5, 0.5, 1}, 0); }), 60);
  EXPECT_EQ(failure_code([] { ContinuingPaths({0, 1}, 0); }), 60);
  EXPECT_EQ(failure_code([] { ContinuingPaths({0.5, 1}, 0).pass(NAN, 1); }), 61);
}

SequentialDesign design(int looks, BoundaryFamily boundary, bool two_sided, double level, double power) {
  SequentialDesign d;
  d.timing = equal_timing(looks);
  d.boundary = boundary;
  d.two_sided = two_sided;
  d.level = level;
  d.power = power;
  return d;
}

// Published critical values and inflation factors.
TEST(GroupSequential, PublishedBoundariesAndInflationFactors) {
  // O'Brien and Fleming's classical boundaries, three equal looks, one-sided 0.025.
  const auto obf = sequential_design(design(3, BoundaryFamily::obrien_fleming, false, 0.025, 0.8));
  const double published[] = {3.4710914, 2.4544323, 2.0040356};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(obf.looks[k].efficacy, published[k], 5e-8) << k;

  struct Case {
    int looks;
    BoundaryFamily boundary;
    double last_bound;  // c_K, two-sided 0.05
    double inflation;   // power 0.8; 0 where not published
    const char* source;
  };
  const Case cases[] = {
      {3, BoundaryFamily::pocock, 2.289, 0, "Pocock (1977)"},
      {5, BoundaryFamily::pocock, 2.413, 1.229, "Pocock (1977); Jennison and Turnbull (2000), ch. 2"},
      {3, BoundaryFamily::obrien_fleming, 2.004, 0, "O'Brien and Fleming (1979)"},
      {5, BoundaryFamily::obrien_fleming, 2.040, 1.028, "O'Brien and Fleming (1979); Jennison and Turnbull (2000), ch. 2"},
  };
  for (const Case& c : cases) {
    const auto result = sequential_design(design(c.looks, c.boundary, true, 0.05, 0.8));
    EXPECT_NEAR(result.looks.back().efficacy, c.last_bound, 5e-4) << c.source;
    if (c.inflation > 0) {
      EXPECT_NEAR(result.inflation, c.inflation, 5e-4) << c.source;
    }
    EXPECT_NEAR(result.looks.back().alpha_spent, 0.05, 1e-12) << c.source;
    EXPECT_NEAR(result.looks.back().cumulative_power, 0.8, 1e-12) << c.source;
  }
}

// The power at each look of the three-look O'Brien-Fleming design at the
// quadrature reference's drift, and its expected size under the alternative
// (the design's drift is the reference's 2.8258625 to 8 digits, which moves
// the probabilities by some 1e-8; its bounds are the reference's to 10
// digits, some 1e-12).
TEST(GroupSequential, PowerByLookAndExpectedSizeMatchTheReference) {
  const SequentialDesign d = design(3, BoundaryFamily::obrien_fleming, false, 0.025, 0.8);
  const auto result = sequential_design(d);
  EXPECT_NEAR(result.drift, 2.8258625, 1e-7);
  const CrossingCase& reference = QUADRATURE_REFERENCE[1];
  const auto by_look = rejection_by_look(d, result, reference.drift);
  double expected_fraction = 0, stopped = 0;
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(by_look[k], reference.expected[k].above, 1e-11) << k;
    const double stop = k < 2 ? reference.expected[k].above : 1 - stopped;
    stopped += stop;
    expected_fraction += result.looks[k].timing * stop;
  }
  EXPECT_NEAR(result.expected_alternative, expected_fraction, 1e-7);
  EXPECT_NEAR(result.inflation, std::pow(2.8258625 / (1.959963984540054 + 0.8416212335729143), 2), 1e-7);
}

// A design of one look is the fixed design; Wang-Tsiatis with delta 0 and
// 1/2 is O'Brien-Fleming and Pocock.
TEST(GroupSequential, SpecialCasesAreTheirFamilies) {
  for (const bool two_sided : {false, true}) {
    const auto single = sequential_design(design(1, BoundaryFamily::pocock, two_sided, 0.05, 0.9));
    EXPECT_NEAR(single.looks[0].efficacy, two_sided ? 1.959963984540054 : 1.6448536269514722, 1e-12);
    EXPECT_NEAR(single.inflation, 1, 1e-12);
    EXPECT_NEAR(single.expected_null, 1, 1e-15);
  }
  for (const auto& [delta, family] : {std::pair{0.0, BoundaryFamily::obrien_fleming}, {0.5, BoundaryFamily::pocock}}) {
    SequentialDesign wt = design(4, BoundaryFamily::wang_tsiatis, true, 0.05, 0.9);
    wt.delta = delta;
    wt.timing = {0.2, 0.5, 0.7, 1};
    SequentialDesign named = wt;
    named.boundary = family;
    const auto a = sequential_design(wt);
    const auto b = sequential_design(named);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a.looks[k].efficacy, b.looks[k].efficacy, 1e-12) << delta;
  }
}

// With spending, the error spent by each look is the spending function's
// value there, on both sides of a two-sided design (half each); with
// futility, the beta spent likewise, the last futility bound meets the last
// efficacy bound, the power is the target, and the efficacy bounds are those
// of the design without futility (non-binding).
TEST(GroupSequential, SpendingFunctionsAreSpentExactly) {
  const SpendingFunction functions[] = {{SpendingFamily::lan_demets_obrien_fleming, 0},
                                        {SpendingFamily::lan_demets_pocock, 0},
                                        {SpendingFamily::hwang_shih_decani, -4},
                                        {SpendingFamily::hwang_shih_decani, 1},
                                        {SpendingFamily::hwang_shih_decani, 0}};
  for (const SpendingFunction& alpha : functions) {
    for (const bool two_sided : {false, true}) {
      SequentialDesign d = design(4, BoundaryFamily::spending, two_sided, 0.05, 0.9);
      d.timing = {0.15, 0.4, 0.75, 1};
      d.alpha_spending = alpha;
      const auto result = sequential_design(d);
      const int sides = two_sided ? 2 : 1;
      for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(result.looks[k].alpha_spent, sides * spent_error(alpha, 0.05 / sides, d.timing[k]), 1e-12)
            << static_cast<int>(alpha.family) << " gamma " << alpha.gamma << " look " << k;
      if (two_sided) continue;
      SequentialDesign with_futility = d;
      with_futility.beta_spending = SpendingFunction{SpendingFamily::hwang_shih_decani, -2};
      const auto futile = sequential_design(with_futility);
      for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(futile.looks[k].beta_spent, spent_error(*with_futility.beta_spending, 0.1, d.timing[k]), 1e-11);
        EXPECT_DOUBLE_EQ(futile.looks[k].efficacy, result.looks[k].efficacy);
      }
      EXPECT_EQ(futile.looks.back().futility, futile.looks.back().efficacy);
      EXPECT_NEAR(futile.looks.back().cumulative_power, 0.9, 1e-11);
      EXPECT_GT(futile.inflation, result.inflation);
      EXPECT_LT(futile.expected_null, result.expected_null);
    }
  }
}

// A symmetric two-sided design spending half its level on each side has
// the bounds of the one-sided design of that half: a path reaching one
// bound after crossing the other (below 1e-12 here) is all that differs.
TEST(GroupSequential, TwoSidedSpendingIsTwoOneSidedDesigns) {
  SequentialDesign two = design(10, BoundaryFamily::spending, true, 0.05, 0.8);
  SequentialDesign one = design(10, BoundaryFamily::spending, false, 0.025, 0.8);
  const auto a = sequential_design(two);
  const auto b = sequential_design(one);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(a.looks[k].efficacy, b.looks[k].efficacy, 1e-9) << k;
}

// Futility on a two-sided design: a symmetric inner region |Z_k| < a_k,
// non-binding, so the efficacy bounds are those without futility (and of
// the one-sided design at half the level). Checked independently: at the
// first look the futility stop is Φ(a − θ√t) − Φ(−a − θ√t) in closed form,
// the power over two looks by a fine Simpson rule over the first look's
// continuation region, and over three looks by simulated paths.
double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double normal_density(double x) { return std::exp(-0.5 * x * x) / std::sqrt(2 * std::acos(-1.0)); }

// ∫ f over [a, b] by Simpson's rule on `intervals` (even) pieces.
double simpson(const std::function<double(double)>& f, double a, double b, int intervals) {
  const double h = (b - a) / intervals;
  double sum = f(a) + f(b);
  for (int i = 1; i < intervals; ++i) sum += (i % 2 == 1 ? 4 : 2) * f(a + i * h);
  return sum * h / 3;
}

TEST(GroupSequential, TwoSidedFutilityInnerRegion) {
  SequentialDesign d = design(2, BoundaryFamily::spending, true, 0.05, 0.9);
  d.timing = {0.5, 1};
  const auto without = sequential_design(d);
  d.beta_spending = SpendingFunction{SpendingFamily::lan_demets_pocock, 0};
  const auto with = sequential_design(d);
  SequentialDesign half = design(2, BoundaryFamily::spending, false, 0.025, 0.9);
  half.timing = d.timing;
  const auto one_sided = sequential_design(half);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_DOUBLE_EQ(with.looks[k].efficacy, without.looks[k].efficacy);
    EXPECT_NEAR(with.looks[k].efficacy, one_sided.looks[k].efficacy, 1e-9);
    EXPECT_NEAR(with.looks[k].alpha_spent, without.looks[k].alpha_spent, 1e-15);
  }
  EXPECT_GT(with.inflation, without.inflation);
  EXPECT_LT(with.expected_null, without.expected_null);

  const double theta = with.drift;
  const double t1 = 0.5, c1 = with.looks[0].efficacy, a1 = with.looks[0].futility, c2 = with.looks[1].efficacy;
  ASSERT_GT(a1, 0);
  ASSERT_LT(a1, c1);
  EXPECT_EQ(with.looks[1].futility, c2);
  const double mean1 = theta * std::sqrt(t1);
  EXPECT_NEAR(normal_cdf(a1 - mean1) - normal_cdf(-a1 - mean1), spent_error(*d.beta_spending, 0.1, t1), 1e-12);
  // Under θ = 0 the futility stop at the first look is P(|Z| < a1).
  EXPECT_NEAR(with.looks[0].stop_null - 2 * normal_cdf(-c1), 2 * normal_cdf(a1) - 1, 1e-12);

  const auto rejecting_later = [&](double z1) {
    return normal_density(z1 - mean1) * normal_cdf(-(c2 - z1 * std::sqrt(t1) - theta * (1 - t1)) / std::sqrt(1 - t1));
  };
  const double power = normal_cdf(mean1 - c1) + simpson(rejecting_later, a1, c1, 4000) +
                       simpson(rejecting_later, -c1, -a1, 4000);
  EXPECT_NEAR(power, 0.9, 1e-10);
  EXPECT_NEAR(with.looks.back().cumulative_power, 0.9, 1e-11);
}

TEST(GroupSequential, TwoSidedFutilityAgreesWithSimulatedPaths) {
  SequentialDesign d = design(3, BoundaryFamily::obrien_fleming, true, 0.05, 0.8);
  d.beta_spending = SpendingFunction{SpendingFamily::hwang_shih_decani, -2};
  const auto result = sequential_design(d);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_GE(result.looks[k].futility, 0);

  // Brownian paths with drift θ observed at t = 1/3, 2/3, 1: the share
  // stopping at each look and rejecting upwards, within four standard errors.
  constexpr int PATHS = 400000;
  std::mt19937_64 random(20261214);
  std::normal_distribution<double> normal;
  std::vector<double> stopped(3, 0.0), rejected(3, 0.0);
  for (int path = 0; path < PATHS; ++path) {
    double b = 0, t = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const double step = d.timing[k] - t;
      b += result.drift * step + std::sqrt(step) * normal(random);
      t = d.timing[k];
      const double z = b / std::sqrt(t);
      const LookStopping look{z >= result.looks[k].efficacy ? 1.0 : 0.0, z <= -result.looks[k].efficacy ? 1.0 : 0.0,
                              std::fabs(z) < result.looks[k].futility ? 1.0 : 0.0};
      if (look.above + look.below + look.inside > 0 || k == 2) {
        stopped[k] += 1;
        rejected[k] += look.above;
        break;
      }
    }
  }
  for (std::size_t k = 0; k < 3; ++k) {
    const auto near = [](double share, double p) { EXPECT_NEAR(share / PATHS, p, 4 * std::sqrt(p * (1 - p) / PATHS) + 1e-9); };
    near(stopped[k], result.looks[k].stop_alternative);
    near(rejected[k], result.looks[k].power);
  }
  EXPECT_NEAR(result.looks.back().cumulative_power, 0.8, 1e-11);
}

TEST(GroupSequential, RefusesUnusableDesigns) {
  struct Case {
    std::function<void(SequentialDesign&)> change;
    const char* field;
  };
  const Case cases[] = {
      {[](SequentialDesign& d) { d.timing = {0.5, 0.4, 1}; }, "timing"},
      {[](SequentialDesign& d) { d.timing = {0.5, 0.5, 1}; }, "timing"},
      {[](SequentialDesign& d) { d.timing = {0, 0.5, 1}; }, "timing"},
      {[](SequentialDesign& d) { d.timing = {0.5, 1, 1.5}; }, "timing"},
      {[](SequentialDesign& d) { d.timing = {0.3, 0.6}; }, "timing"},
      {[](SequentialDesign& d) { d.timing = equal_timing(21); }, "looks"},
      {[](SequentialDesign& d) { d.timing.clear(); }, "looks"},
      {[](SequentialDesign& d) { d.level = 0.5; }, "level"},
      {[](SequentialDesign& d) { d.power = 0.02; }, "design_power"},
      {[](SequentialDesign& d) { d.boundary = BoundaryFamily::wang_tsiatis, d.delta = 0.6; }, "delta"},
      {[](SequentialDesign& d) { d.boundary = BoundaryFamily::wang_tsiatis, d.delta = -0.1; }, "delta"},
      {[](SequentialDesign& d) { d.boundary = BoundaryFamily::spending, d.alpha_spending = {SpendingFamily::hwang_shih_decani, 41}; }, "gamma"},
      {[](SequentialDesign& d) { d.beta_spending = SpendingFunction{SpendingFamily::hwang_shih_decani, -41}; }, "futility_gamma"},
  };
  for (const Case& c : cases) {
    SequentialDesign d = design(3, BoundaryFamily::obrien_fleming, false, 0.025, 0.9);
    c.change(d);
    const auto problem = sequential_design_problem(d);
    ASSERT_TRUE(problem) << c.field;
    EXPECT_EQ(problem->field, c.field);
    EXPECT_THROW(sequential_design(d), std::invalid_argument) << c.field;
  }
  EXPECT_FALSE(sequential_design_problem(design(20, BoundaryFamily::pocock, true, 0.05, 0.9)));
}

// A two-sample t test with d = 0.3, three looks, O'Brien-Fleming, power 0.9:
// the maximum size is the exact t test's fixed size times the inflation
// factor, rounded up; the power at maximum size reaches the target there
// and not one below. A one-look design keeps the fixed size exactly.
TEST(GroupSequential, EndpointSizesInflateTheFixedSize) {
  const SequentialDesign d = design(3, BoundaryFamily::obrien_fleming, true, 0.05, 0.9);
  const auto result = sequential_design(d);
  const auto fixed = t_test_fixed_size(0.05, true, 0.3, 1, 0.9);
  ASSERT_TRUE(fixed);
  // The normal approximation's 2·(z(0.975) + z(0.9))²/d² = 233.5 per group,
  // one or two more for the t distribution.
  EXPECT_GE(*fixed, 234);
  EXPECT_LE(*fixed, 236);
  const auto sizes = inflated_sizes(*fixed, 1.0, result);
  EXPECT_EQ(sizes.maximum, static_cast<std::int64_t>(std::ceil(result.inflation * *fixed)));
  EXPECT_EQ(sizes.second, sizes.maximum);
  EXPECT_EQ(sizes.at_look.back(), sizes.maximum);
  EXPECT_GE(power_at_maximum(d, result, *fixed, static_cast<double>(sizes.maximum)), 0.9);
  EXPECT_LT(power_at_maximum(d, result, *fixed, static_cast<double>(sizes.maximum - 1)), 0.9);
  EXPECT_NEAR(power_at_maximum(d, result, *fixed, result.inflation * *fixed), 0.9, 1e-12);

  const auto single = sequential_design(design(1, BoundaryFamily::obrien_fleming, true, 0.05, 0.9));
  EXPECT_EQ(inflated_sizes(331, std::nullopt, single).maximum, 331);
}

}  // namespace
}  // namespace quorvan

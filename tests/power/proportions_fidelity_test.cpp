// The powers of the two-proportions test (three methods, every alternative)
// and of the one-sided t tests against references computed once at 40 digits
// (tests/reference/proportions_reference.py: the closed forms in mpmath;
// tests/reference/t_one_sided_reference.py: the beta series, checked against
// quadrature): sizes 1 to 2^31 − 1, levels 1e-300 to 0.5; and the sizes the
// searches find, against the same 40-digit powers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "power/catalogue.h"
#include "power/proportions_power.h"
#include "power/t_test.h"

namespace quorvan {
namespace {

struct ProportionsReference {
  ProportionsMethod method;
  Alternative alternative;
  double level, p1, p2, ratio;
  std::int32_t n1;
  double power;
};

struct ProportionsSizeReference {
  ProportionsMethod method;
  Alternative alternative;
  double level, p1, p2, ratio, target;
  std::int32_t n1;  // 0: no size reaches the target
};

struct TOneSidedReference {
  double level;
  std::int32_t n;
  double d;
  double power;
};

#include "reference/proportions_reference.inc"
#include "reference/t_one_sided_reference.inc"

// The promise is 1e-7 absolutely; the routines hold much more, and the
// bounds below are what they must keep: an absolute bound, and a relative
// one so that the tiny powers at tiny levels keep their digits too (their
// relative error is about |x|·ε·|x| for Φ(x) at x near −37).
struct Bounds {
  double absolute, relative;
};
constexpr Bounds PROPORTIONS_BOUNDS{2e-12, 2e-10};  // measured: 1.25e-12, 1.3e-10
constexpr Bounds T_BOUNDS{1e-14, 1e-12};  // measured: 7.8e-16, 3.3e-13

double allowed(const Bounds& bounds, double expected) {
  return std::fmin(bounds.absolute, bounds.relative * expected + 1e-300);
}

TEST(ProportionsFidelity, PowerOfEachMethodAtEverySizeAndLevel) {
  for (const ProportionsReference& c : PROPORTIONS_POWER_REFERENCES) {
    const ProportionsDesign design =
        make_proportions_design(c.level, c.p1, c.p2, c.ratio, c.alternative, c.method);
    const double power = proportions_power(design, c.n1);
    EXPECT_NEAR(power, c.power, allowed(PROPORTIONS_BOUNDS, c.power))
        << proportions_method_name(c.method) << " alternative " << static_cast<int>(c.alternative)
        << " level " << c.level << " p1 " << c.p1 << " p2 " << c.p2 << " r " << c.ratio << " n1 " << c.n1;
  }
}

TEST(ProportionsFidelity, SmallestSizeReachingTheTarget) {
  for (const ProportionsSizeReference& c : PROPORTIONS_SIZE_REFERENCES) {
    const ProportionsDesign design =
        make_proportions_design(c.level, c.p1, c.p2, c.ratio, c.alternative, c.method);
    const std::optional<std::int32_t> n1 = proportions_first_size(design, c.target);
    EXPECT_EQ(n1.value_or(0), c.n1) << proportions_method_name(c.method) << " alternative "
                                     << static_cast<int>(c.alternative) << " level " << c.level << " p1 " << c.p1
                                     << " p2 " << c.p2 << " r " << c.ratio << " target " << c.target;
  }
}

TEST(TOneSidedFidelity, OneSampleAndPairedAtEveryLevel) {
  for (const TOneSidedReference& c : T_ONE_SIDED_REFERENCES) {
    const Alternative alternative = c.d > 0 ? Alternative::greater : Alternative::less;
    for (const TSamples samples : {TSamples::one, TSamples::paired}) {
      const TTestDesign design{c.level, samples, c.d, alternative};
      EXPECT_NEAR(t_test_power(design, c.n), c.power, allowed(T_BOUNDS, c.power))
          << "level " << c.level << " n " << c.n << " d " << c.d;
    }
  }
}

// The level searches, which rest on powers that hold at every level: the
// level at which a size reaches a power, against the same closed forms
// solved in mpmath (the search's own resolution is 1e-10 in ln α).
TEST(LevelSearch, ProportionsAndOneSidedT) {
  const std::optional<double> proportions = level_reaching(
      [](double level) { return Design{make_proportions_design(level, 0.4, 0.5, 1.5)}; }, 300, 0.9);
  ASSERT_TRUE(proportions);
  EXPECT_NEAR(*proportions, 0.17798548585163954783, 1e-9);
  for (const TSamples samples : {TSamples::one, TSamples::paired}) {
    for (const double d : {2.6, -2.6}) {
      const Alternative alternative = d > 0 ? Alternative::greater : Alternative::less;
      const std::optional<double> t = level_reaching(
          [&](double level) { return Design{TTestDesign{level, samples, d, alternative}}; }, 6, 0.99);
      ASSERT_TRUE(t);
      EXPECT_NEAR(*t, 0.012552659470398313634, 1e-11);
    }
  }
}

}  // namespace
}  // namespace quorvan

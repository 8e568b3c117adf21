// The powers of the two-proportions test (three methods, every alternative)
// and of the one-sided t tests against references computed once at 40 digits
// (tests/reference/proportions_reference.py: the closed forms in mpmath;
// tests/reference/t_one_sided_reference.py: quadrature checked against the
// beta series): sizes 1 to 2^31 − 1, levels 1e-300 to 0.5; and the sizes the
// searches find, against the same 40-digit powers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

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
constexpr Bounds T_BOUNDS{2e-12, 2e-10};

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

}  // namespace
}  // namespace quorvan

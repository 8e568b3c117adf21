// Owen's Q function against 50-digit quadratures (tests/reference/owens_q_reference.py,
// mpmath), its identity with the noncentral t distribution and the additivity
// of its integral, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "distributions/noncentral_t.h"
#include "distributions/owens_q.h"
#include "distributions/routine_failure.h"

namespace quorvan {
namespace {

struct QCase {
  double nu;
  double t;
  double delta;
  double a;
  double b;  // negative: +∞
  double q;
};

const QCase Q_CASES[] = {
#define OWENS_Q_CASES
#include "reference/owens_q_reference.inc"
#undef OWENS_Q_CASES
};

TEST(OwensQ, AgreesWithHighPrecisionQuadrature) {
  double worst = 0;
  for (const QCase& c : Q_CASES) {
    const double b = c.b < 0 ? std::numeric_limits<double>::infinity() : c.b;
    const double q = owens_q(c.nu, c.t, c.delta, c.a, b);
    EXPECT_NEAR(q, c.q, 1e-14) << "nu=" << c.nu << " t=" << c.t << " delta=" << c.delta << " b=" << c.b;
    worst = std::fmax(worst, std::fabs(q - c.q));
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", worst);
  RecordProperty("worst_absolute_error", text);
}

// Q_ν(t, δ; 0, ∞) = P(T' ≤ t), and the integral splits at any point. (Beyond
// some 10⁶ degrees of freedom Boost's noncentral t drifts, 6e-11 off at
// 3·10⁷: the references above cover that range.)
TEST(OwensQ, WholeIntegralIsTheNoncentralTAndSplits) {
  const double infinity = std::numeric_limits<double>::infinity();
  for (const double nu : {1.0, 4.0, 29.0, 600.0}) {
    for (const double t : {-2.5, 0.3, 1.7}) {
      for (const double delta : {-3.0, 0.0, 2.2, 9.0}) {
        const double whole = owens_q(nu, t, delta, 0, infinity);
        EXPECT_NEAR(whole, noncentral_t_lower(t, nu, delta), 1e-12) << nu << " " << t << " " << delta;
        const double cut = std::sqrt(nu) + 0.4;
        EXPECT_NEAR(owens_q(nu, t, delta, 0, cut) + owens_q(nu, t, delta, cut, infinity), whole, 1e-14);
      }
    }
  }
}

TEST(OwensQ, RefusesArgumentsOutsideItsDomain) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double nu, t, delta, a, b;
    int code;
  } refused[] = {{0.5, 1, 0, 0, 1, 90}, {nan, 1, 0, 0, 1, 90}, {5, 1, 0, 2, 1, 90},
                 {5, 1, 0, 0, nan, 90}, {5, nan, 0, 0, 1, 91}, {5, 1, std::numeric_limits<double>::infinity(), 0, 1, 91}};
  for (const auto& c : refused) {
    try {
      owens_q(c.nu, c.t, c.delta, c.a, c.b);
      ADD_FAILURE() << "accepted nu=" << c.nu << " a=" << c.a << " b=" << c.b;
    } catch (const RoutineFailure& failure) {
      EXPECT_EQ(failure.code(), c.code) << "nu=" << c.nu;
    }
  }
}

}  // namespace
}  // namespace quorvan

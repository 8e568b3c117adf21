// The power of the test of zero correlation against references computed once
// at 40 digits (tests/reference/correlation_reference.py, mpmath: the
// negative-binomial mixture summed term by term with mpmath's own incomplete
// beta, itself checked there against quadrature of the exact density): from 3
// to 2^31 − 1 pairs, levels 1e-9 to 1 − 1e-9, powers from the level to within
// 1e-9 of 1. Then the seam between the classic computation and the exact one,
// and the searches that rest on the power.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "distributions/correlation_exact.h"
#include "power/correlation_power.h"
#include "support/correlation_reference.h"
#include "power/detectable_effect.h"

namespace quorvan {
namespace {

using Reference = CorrelationReference;
constexpr const auto& REFERENCES = CORRELATION_REFERENCES;

constexpr double TOLERANCE = 1e-7;
constexpr double CLASSIC_ERROR_LIMIT = 2e-8;  // as in power/correlation_power.cpp

TEST(CorrelationFidelity, PowerWithinTolerance) {
  for (const Reference& c : REFERENCES) {
    EXPECT_NEAR(correlation_power(c.level, c.pairs, c.rho), c.power, TOLERANCE)
        << "pairs=" << c.pairs << " level=" << c.level << " rho=" << c.rho;
  }
}

TEST(CorrelationFidelity, ExactPathToTheLastDigits) {
  for (const Reference& c : REFERENCES) {
    const CriticalSquare critical = critical_correlation_square(c.level, c.pairs - 2.0);
    // The reference took the level as written; the double nearest to
    // 0.999999999 leaves 1 − level off by a relative 5e-8, which the
    // critical square inherits.
    const double level_rounding = 1.2e-16 / std::fmin(c.level, 1 - c.level);
    EXPECT_NEAR(critical.square, c.critical_square, (1e-13 + level_rounding) * c.critical_square)
        << "pairs=" << c.pairs << " level=" << c.level;
    const std::optional<TailAndDensity> exact = correlation_square_tail(c.pairs, critical, c.rho);
    ASSERT_TRUE(exact) << "pairs=" << c.pairs << " level=" << c.level << " rho=" << c.rho;
    EXPECT_NEAR(exact->tail, c.power, 1e-11) << "pairs=" << c.pairs << " level=" << c.level << " rho=" << c.rho;
  }
}

// With 6 pairs (shape b = 2) the critical square solves a closed form,
// P(R² ≤ c) = I_c(1/2, 2) = (3√c − c^(3/2))/2 = 1 − alpha, and
// P(R² > c) = I_(1−c)(2, 1/2) = alpha. Near alpha = 1 the square is tiny
// (1e-24 at the last level, where Boost.Math's inverse in long double gives
// up and the one in double does not); at tiny levels 1 − c must keep its
// own digits.
TEST(CorrelationFidelity, CriticalSquareOfSixPairsSolvesItsClosedForm) {
  for (const double alpha : {1e-12, 1e-9, 0.05, 0.5, 0.9, 0.999999, 0.99999999, 0.99999999999826217}) {
    const CriticalSquare critical = critical_correlation_square(alpha, 4.0);
    const long double c = critical.square;
    const long double below = (3 * std::sqrt(c) - c * std::sqrt(c)) / 2;
    const long double y = critical.complement;
    // I_y(2, 1/2) = 1 − (3√(1−y) − (1−y)^(3/2))/2, in a form that keeps a small y.
    const long double root = std::sqrt(1 - y);
    const long double above = (1 - root) * (1 - root) * (2 + root) / 2;
    if (alpha > 0.5) {
      EXPECT_NEAR(static_cast<double>(below), 1 - alpha, 1e-13 * (1 - alpha)) << "alpha=" << alpha;
    } else {
      EXPECT_NEAR(static_cast<double>(above), alpha, 1e-13 * alpha) << "alpha=" << alpha;
    }
    EXPECT_NEAR(critical.square + critical.complement, 1.0, 2.3e-16) << "alpha=" << alpha;
  }
}

// Where the classic value is kept its bound (at most 2e-8) holds it near the
// exact power, so the value cannot jump by more than 1e-7 where the choice
// changes. The bound is a Richardson estimate, not a proof: the actual error
// passed it by up to 2.4 times (12 pairs), never past 4e-8, the margin that
// the 2e-8 leaves below 1e-7.
void expect_seam_holds(double level, std::int32_t pairs, double rho, int& kept, int& replaced) {
  const CorrelationPowerParts parts = correlation_power_parts(level, pairs, rho);
  ASSERT_TRUE(parts.exact);
  if (!parts.classic || parts.classic_error_bound > CLASSIC_ERROR_LIMIT) {
    ++replaced;
    return;
  }
  ++kept;
  const double error = std::fabs(*parts.classic - parts.exact->tail);
  EXPECT_LE(error, TOLERANCE) << "pairs=" << pairs << " level=" << level << " rho=" << rho;
  EXPECT_LE(error, 2 * CLASSIC_ERROR_LIMIT) << "pairs=" << pairs << " level=" << level << " rho=" << rho;
}

TEST(CorrelationFidelity, NoJumpAcrossTheSeam) {
  // Every size from 3 to 400 at levels and correlations of ordinary tables,
  // and a sweep of sizes up to where the critical value alone decides.
  int kept = 0;
  int replaced = 0;
  for (const double level : {0.05, 0.01, 1e-4}) {
    for (const double rho : {0.1, 0.3, 0.5, 0.8}) {
      for (std::int32_t pairs = 3; pairs <= 400; pairs += pairs < 40 ? 1 : 7) {
        expect_seam_holds(level, pairs, rho, kept, replaced);
      }
    }
  }
  for (std::int32_t pairs = 500; pairs <= 200000; pairs = pairs * 3 / 2) {
    expect_seam_holds(0.05, pairs, 2.5 / std::sqrt(pairs), kept, replaced);
  }
  EXPECT_GT(kept, 100);  // both sides of the seam were seen
  EXPECT_GT(replaced, 20);
}

// The rows of a search, recorded.
class Rows : public TableObserver {
 public:
  void table_starts() override {}
  void row(const PowerRow& r) override { rows.push_back(r); }
  std::vector<PowerRow> rows;
};

double exact_power(double level, std::int32_t pairs, double rho) {
  return correlation_square_tail(pairs, critical_correlation_square(level, pairs - 2.0), rho)->tail;
}

TEST(CorrelationFidelity, PowerTargetSearchEndsAtTheExactSize) {
  // ρ = 0.005 needs some 420 000 pairs, ρ = 0.0005 some 42 million: the size
  // found reaches the target by the exact power and the size before it does
  // not (no exact power lies within 1e-7 of the target at these sizes).
  for (const double rho : {0.005, 0.0005}) {
    Rows rows;
    const TableOutcome outcome = correlation_table({0.05, rho}, PowerTarget{0.9}, rows);
    ASSERT_EQ(outcome.end, TableEnd::reached);
    const std::int32_t found = outcome.reached_size;
    EXPECT_GE(exact_power(0.05, found, rho), 0.9) << rho;
    EXPECT_LT(exact_power(0.05, found - 1, rho), 0.9) << rho;
    EXPECT_NEAR(rows.rows.back().power, exact_power(0.05, found, rho), TOLERANCE);
  }
}

TEST(CorrelationFidelity, DetectableCorrelationAtMillionsOfPairs) {
  for (const std::int32_t pairs : {1000000, 50000000}) {
    const std::optional<double> rho = detectable_correlation(0.05, pairs, 0.9);
    ASSERT_TRUE(rho);
    EXPECT_GE(exact_power(0.05, pairs, *rho), 0.9 - TOLERANCE) << pairs;
    EXPECT_LT(exact_power(0.05, pairs, *rho * (1 - 1e-4)), 0.9) << pairs;
  }
}

}  // namespace
}  // namespace quorvan

// The one-sided test of zero correlation: its power against references
// computed once at 40 digits (tests/reference/correlation_one_sided_reference.py,
// mpmath: the even and odd parts of the density's series summed term by term,
// checked there against quadrature of the exact density), from 3 to 2^31 − 1
// pairs, both signs of ρ, levels 1e-9 to 1 − 1e-6; the identities that tie it
// to the two-sided test; and the table and search built on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "distributions/correlation_exact.h"
#include "power/correlation_power.h"
#include "power/detectable_effect.h"
#include "support/test_support.h"

namespace quorvan {
namespace {

struct Reference {
  std::int32_t pairs;
  double level;
  double rho;
  double power;  // P(R > rc | rho), P(R > rc | 0) = level
};

const Reference REFERENCES[] = {
#include "reference/correlation_one_sided_reference.inc"
};

TEST(CorrelationOneSided, PowerAgainstReferences) {
  double worst = 0;
  for (const Reference& c : REFERENCES) {
    const double greater = correlation_design_power({c.level, c.rho, Alternative::greater}, c.pairs);
    EXPECT_NEAR(greater, c.power, 1e-10) << "pairs=" << c.pairs << " level=" << c.level << " rho=" << c.rho;
    worst = std::fmax(worst, std::fabs(greater - c.power));
  }
  std::printf("largest error against the references: %.3g over %zu cases\n", worst, std::size(REFERENCES));
}

// P(R > rc) + P(R < −rc) is the two-sided power at the critical square rc²,
// and the power on the side of ρ passes the level, the other falls short.
// Up to 10^9 pairs: both sums seed their weights from ρ² (the two-sided
// one's first weight (1 − ρ²)^a from 1 − ρ² rounded was off by a relative
// pairs·1e-16, 7e-8 at 10^9 pairs and ρ = 3e-7).
TEST(CorrelationOneSided, IdentitiesWithTheTwoSidedTest) {
  for (const std::int32_t pairs : {3, 4, 9, 1000, 10000, 1000000, 1000000000}) {
    for (const double level : {1e-9, 1e-4, 0.025, 0.3}) {
      const CriticalSquare critical = critical_correlation_square(2 * level, pairs - 2.0);
      for (const double z : {-2.0, -0.01, 0.01, 1.0, 3.5}) {
        const double rho = std::tanh(z / std::sqrt(std::fmax(pairs - 3.0, 1.0)));
        const std::optional<TailAndDensity> two_sided = correlation_square_tail(pairs, critical, rho);
        ASSERT_TRUE(two_sided);
        const double greater = one_sided_correlation_power(level, pairs, rho);
        const double less = one_sided_correlation_power(level, pairs, -rho);
        EXPECT_NEAR(greater + less, two_sided->tail, 1e-12) << pairs << " " << level << " " << rho;
        EXPECT_GT(rho > 0 ? greater : less, level) << pairs << " " << level << " " << rho;
        EXPECT_LT(rho > 0 ? less : greater, level) << pairs << " " << level << " " << rho;
      }
    }
  }
}

// At ρ = 0 the power is the level, on either side of 1/2.
TEST(CorrelationOneSided, LevelAtRhoZero) {
  for (const std::int32_t pairs : {3, 4, 9, 1000, 1000000, 1000000000, 2147483647}) {
    for (const double level : {1e-9, 0.05, 0.5, 0.7, 1 - 1e-6}) {
      EXPECT_NEAR(one_sided_correlation_power(level, pairs, 0.0), level, 1e-12) << pairs << " " << level;
    }
  }
}

TEST(CorrelationOneSided, FarFromTheNullAndAtTheEndsOfTheLevel) {
  EXPECT_EQ(one_sided_correlation_power(0.05, 1000000, 0.5), 1.0);
  EXPECT_LT(one_sided_correlation_power(0.05, 1000000, -0.5), 1e-300);
  EXPECT_NEAR(one_sided_correlation_power(0.999, 1000000, -0.5), 0.0, 1e-13);
  EXPECT_EQ(one_sided_correlation_power(0, 50, 0.3), 0.0);
  EXPECT_EQ(one_sided_correlation_power(1, 50, 0.3), 1.0);
}

TEST(CorrelationOneSided, FailsWithTheTwoSidedCodes) {
  EXPECT_RETURN_CODE(one_sided_correlation_power(0.05, 2, 0.3), 50);
  EXPECT_RETURN_CODE(one_sided_correlation_power(1.5, 50, 0.3), 51);
  EXPECT_RETURN_CODE(one_sided_correlation_power(std::nan(""), 50, 0.3), 51);
  EXPECT_RETURN_CODE(one_sided_correlation_power(0.05, 50, 1.0), 3);
}

// A target on the wrong side is out of reach at once, with no row; on the
// right side the table reaches the smallest size, whose power the search for
// the detectable ρ gives back (signed for less).
class Rows : public TableObserver {
 public:
  void table_starts() override {}
  void row(const PowerRow& row) override { rows.push_back(row); }
  std::vector<PowerRow> rows;
};

TEST(CorrelationOneSided, TableAndDetectableRho) {
  Rows wrong_side;
  EXPECT_EQ(correlation_table({0.05, 0.3, Alternative::less}, PowerTarget{0.8}, wrong_side).end,
            TableEnd::out_of_reach);
  EXPECT_TRUE(wrong_side.rows.empty());

  Rows less;
  const TableOutcome reached = correlation_table({0.05, -0.3, Alternative::less}, PowerTarget{0.8}, less);
  ASSERT_EQ(reached.end, TableEnd::reached);
  const std::int32_t pairs = less.rows.back().size;
  EXPECT_GE(less.rows.back().power, 0.8);
  EXPECT_LT(one_sided_correlation_power(0.05, pairs - 1, 0.3), 0.8);  // by Fisher's z, about 67 pairs
  EXPECT_NEAR(pairs, 67, 2);

  const std::optional<double> rho = detectable_correlation(0.05, pairs, 0.8, {}, Alternative::less);
  ASSERT_TRUE(rho);
  EXPECT_LT(*rho, 0);
  EXPECT_GE(*rho, -0.3);
  EXPECT_GE(one_sided_correlation_power(0.05, pairs, -*rho), 0.8);
  EXPECT_LT(one_sided_correlation_power(0.05, pairs, -*rho * (1 - 1e-4)), 0.8);
  EXPECT_EQ(detectable_correlation(0.05, pairs, 0.8, {}, Alternative::greater), -*rho);
}

}  // namespace
}  // namespace quorvan

// The incomplete beta series against the plain transcription of Algorithm
// AS 63 (support/noncentral_plain.h), bit for bit.
#include "distributions/beta_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "distributions/incomplete_beta.h"
#include "support/noncentral_plain.h"

namespace quorvan {
namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Ratio {
  double x, p, q;
};

// Series of every kind: the lower and the upper tail; ns = 0 from the start;
// the factor switching after a few terms; long series that shrink only by a
// factor near x (thousands of terms); terms that change sign; shapes whose
// term count is beyond 2^53 (it saturates and is never run down).
std::vector<Ratio> ratios_of_every_kind() {
  return {
      {0.3, 0.5, 0.5},        {0.5, 2.0, 3.0},          {0.2, 2.5, 3.5},   {0.5, 0.1, 0.2},
      {0.9, 5.0, 2.0},        {0.998, 2000.0, 1.5},     {0.999, 5000.0, 2.5}, {0.999, 3.0, 40.0},
      {1e-6, 0.5, 1e6},       {0.9999975, 150000.0, 0.5}, {0.02, 500001.0, 11.0}, {0.5, 3e9, 3e9},
      {0.7, 1e17, 2e17},      {0.4, 7.25, 0.75},        {1e-300, 2.0, 3.0}, {0.999999999, 1.5, 2.5},
  };
}

TEST(BetaSeries, OneAtATimeMatchesThePlainRatio) {
  for (const Ratio& r : ratios_of_every_kind()) {
    const double fast = incomplete_beta(r.x, r.p, r.q);
    const double plain = plain::incomplete_beta(r.x, r.p, r.q);
    EXPECT_TRUE(same_bits(fast, plain)) << r.x << " " << r.p << " " << r.q << ": " << fast << " vs " << plain;
  }
}

TEST(BetaSeries, FailureCodesInTheirOrder) {
  EXPECT_EQ(beta_ratio_failure(0.5, 2.0, 3.0), 0);
  EXPECT_EQ(beta_ratio_failure(0.0, 2.0, 3.0), 0);
  EXPECT_EQ(beta_ratio_failure(1.0, 2.0, 3.0), 0);
  EXPECT_EQ(beta_ratio_failure(1.5, -2.0, 3.0), 40);  // shapes are tested first
  EXPECT_EQ(beta_ratio_failure(0.5, 1e308, 1e308), 40);
  EXPECT_EQ(beta_ratio_failure(0.5, 2.0, std::nan("")), 40);
  EXPECT_EQ(beta_ratio_failure(1.5, 2.0, 3.0), 41);
  EXPECT_EQ(beta_ratio_failure(std::nan(""), 2.0, 3.0), 41);
}

// The inverse's Newton steps call the ratio: the same iterates, the same root.
TEST(InverseIncompleteBeta, MatchesThePlainSearchBitForBit) {
  for (const double alpha : {1e-9, 0.001, 0.05, 0.5, 0.95}) {
    for (const double p : {0.5, 2.0, 15.0, 2000.0, 5e5}) {
      for (const double q : {0.5, 1.5, 30.0}) {
        EXPECT_TRUE(same_bits(inverse_incomplete_beta(p, q, alpha), plain::inverse_incomplete_beta(p, q, alpha)))
            << p << " " << q << " " << alpha;
      }
    }
  }
}

// A batch of inverses, as the rows of an F-test table ask for them (p from the
// denominator degrees of freedom, q = df1/2, alpha the level), with searches
// of different lengths, and rows that fail or need no search among them: each
// is the one-at-a-time inverse to the last bit, or its return code.
TEST(InverseIncompleteBeta, BatchMatchesThePlainSearchesBitForBit) {
  std::vector<double> p;
  std::vector<double> q;
  for (double df2 = 1.0; df2 <= 4000.0; df2 = df2 * 1.7 + 1.0) {
    for (const double df1 : {1.0, 3.0, 20.0}) {
      p.push_back(df2 / 2.0);
      q.push_back(df1 / 2.0);
    }
  }
  p.insert(p.begin() + 5, 0.0);  // code 50 in the midst of the batch
  q.insert(q.begin() + 5, 1.5);
  for (const double alpha : {0.0, 0.001, 0.05, 0.9, 1.0}) {
    std::vector<BetaQuantile> out(p.size());
    inverse_incomplete_beta(p, q, alpha, out);
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (p[i] == 0.0) {
        EXPECT_EQ(out[i].failure, 50);
        continue;
      }
      EXPECT_EQ(out[i].failure, 0);
      EXPECT_TRUE(same_bits(out[i].x, plain::inverse_incomplete_beta(p[i], q[i], alpha)))
          << p[i] << " " << q[i] << " " << alpha;
    }
  }
  std::vector<BetaQuantile> out(2);
  inverse_incomplete_beta(std::vector<double>{2.0, 2.0}, std::vector<double>{3.0, 3.0}, 1.5, out);
  EXPECT_EQ(out[0].failure, 51);
  EXPECT_EQ(out[1].failure, 51);
}

}  // namespace
}  // namespace quorvan

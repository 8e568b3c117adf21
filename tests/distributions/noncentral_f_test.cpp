#include "distributions/noncentral_f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "distributions/incomplete_beta.h"
#include "distributions/poisson_mixture.h"
#include "distributions/routine_failure.h"
#include "support/noncentral_plain.h"
#include "support/test_support.h"

namespace quorvan {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// Expected powers: the Poisson mixture 1 - Σ w(k)·I_y(df1/2 + k, df2/2) summed
// to convergence in multiple precision. The routine's terms stop at 1e-10 and
// the beta ratios are good to 1e-8.
TEST(NoncentralFTail, MatchesReferencePowers) {
  struct Case {
    double f, df1, df2, lambda;
    double expected;
  };
  const Case cases[] = {
      {4.351244, 1.0, 20.0, 5.0, 0.56675006670492165},   // 5 % point of F(1, 20)
      {4.351244, 1.0, 20.0, 0.5, 0.10339682181768411},   // m = 1: the downward pass is k = 0 alone
      {3.885294, 2.0, 12.0, 10.0, 0.70150832344645519},  // 5 % point of F(2, 12)
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(noncentral_f_tail(c.f, c.df1, c.df2, c.lambda), c.expected, 5e-8)
        << "f = " << c.f << ", df1 = " << c.df1 << ", df2 = " << c.df2 << ", lambda = " << c.lambda;
  }
}

// f = 0 makes every beta ratio 0: each pass ends after one term, result exactly 1.
TEST(NoncentralFTail, ZeroFGivesExactlyOne) {
  EXPECT_EQ(noncentral_f_tail(0.0, 3.0, 30.0, 7.0), 1.0);
  EXPECT_EQ(noncentral_f_tail(0.0, 1.0, 5.0, 0.5), 1.0);
}

// λ = 400 starts at m = 200, where the beta ratios are already negligible:
// the result is 1 to within 1e-10.
TEST(NoncentralFTail, LargeNoncentralityEndsAtTheMode) {
  EXPECT_NEAR(noncentral_f_tail(2.0, 3.0, 30.0, 400.0), 1.0, 1e-10);
}

// λ = 0 is the central distribution: at the 5 % point of F(1, 20) the tail is
// 0.05 (0.0499999881 in multiple precision), and a vanishing λ tends to it.
TEST(NoncentralFTail, ZeroNoncentralityIsTheCentralTail) {
  EXPECT_NEAR(noncentral_f_tail(4.351244, 1.0, 20.0, 0.0), 0.0499999881262368, 1e-8);
  EXPECT_NEAR(noncentral_f_tail(4.351244, 1.0, 20.0, 1e-12), 0.0499999881262368, 1e-8);
}

TEST(NoncentralFTail, NegativeOrNaNNoncentralityGivesNaN) {
  EXPECT_TRUE(std::isnan(noncentral_f_tail(2.0, 3.0, 30.0, -1.0)));
  EXPECT_TRUE(std::isnan(noncentral_f_tail(2.0, 3.0, 30.0, NaN)));
}

// λ/2 + 0.499999 at or beyond 2^31 does not fit the 32-bit start index: the
// result is the limit for λ → ∞, 1 (0 when y rounds to 1). Just below the
// bound the exact summation runs, ends at the mode and gives the same 1.
TEST(NoncentralFTail, NoncentralityBeyondTheThirtyTwoBitIndex) {
  const double last_exact = 2.0 * (2147483647.0 - 0.5);  // m = 2147483647
  EXPECT_NEAR(noncentral_f_tail(1000.0, 1.0, 1.0, last_exact), 1.0, 1e-10);
  EXPECT_EQ(noncentral_f_tail(1000.0, 1.0, 1.0, 4294967296.0), 1.0);
  EXPECT_EQ(noncentral_f_tail(2.0, 3.0, 30.0, 1e308), 1.0);
  EXPECT_EQ(noncentral_f_tail(2.0, 3.0, 30.0, INF), 1.0);
  EXPECT_EQ(noncentral_f_tail(INF, 3.0, 30.0, INF), 0.0);
}

// An f so large that df1·f overflows takes y as its limit 1: every beta ratio
// is 1 and the tail is 1 - Σ w(k), zero to the series' truncation.
TEST(NoncentralFTail, OverflowingFGivesAZeroTail) {
  EXPECT_NEAR(noncentral_f_tail(1e308, 10.0, 20.0, 5.0), 0.0, 1e-9);
  EXPECT_NEAR(noncentral_f_tail(INF, 10.0, 20.0, 5.0), 0.0, 1e-9);
}

// The routine checks nothing itself: bad degrees of freedom or a negative f
// reach incomplete_beta, which ends the program.
TEST(NoncentralFTailDeathTest, BadArgumentsEndInTheBetaRatio) {
  EXPECT_RETURN_CODE(noncentral_f_tail(2.0, 3.0, 0.0, 5.0), 40);
  EXPECT_RETURN_CODE(noncentral_f_tail(-1.0, 1.0, 20.0, 5.0), 41);
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The 5 % point of F(df1, df2), as the power table forms it.
double critical_f(double df1, double df2) {
  const double y = inverse_incomplete_beta(df2 / 2.0, df1 / 2.0, 0.05);
  return ((1.0 - y) / y) * (df2 / df1);
}

// The batched sum against the plain one-term-at-a-time sum, bit for bit: at
// the 5 % point (passes that end within
// their first batch once the power nears 1), near the mean (long passes on
// both sides of the mode), at f = 0 and f = ∞ (every pass ends at its first
// term), for a Poisson mean below 1 (the downward pass is k = 0 alone) and
// small ones whose downward pass runs out at k = 0 inside a batch.
TEST(NoncentralFTail, MatchesThePlainSumBitForBit) {
  struct Shape {
    double df1, df2;
  };
  const Shape shapes[] = {{1.0, 1.0}, {1.0, 20.0}, {3.0, 12.0}, {3.0, 60.0}, {10.0, 4000.0}, {2.5, 30000.0}};
  const double lambdas[] = {1e-12, 0.5, 3.0, 7.0, 10.0, 33.0, 100.0, 1000.0, 10000.0};
  for (const Shape& s : shapes) {
    for (const double lambda : lambdas) {
      for (const double f : {critical_f(s.df1, s.df2), (s.df1 + lambda) / s.df1, 0.0, INF}) {
        const double fast = noncentral_f_tail(f, s.df1, s.df2, lambda);
        const double plain = plain::noncentral_f_tail(f, s.df1, s.df2, lambda);
        EXPECT_TRUE(same_bits(fast, plain)) << "f = " << f << ", df1 = " << s.df1 << ", df2 = " << s.df2
                                            << ", lambda = " << lambda << ": " << fast << " vs " << plain;
      }
    }
  }
}

// Tails of every kind in one batch, as the rows of a table ask for them: each
// is the plain one-at-a-time sum to the last bit, or the code that sum fails
// with, whatever its neighbours are. Among them: passes that end at their
// first (batched) term, long ones, the central tail, a NaN and an unbounded
// noncentrality, and failures of the first term below and at the mode.
TEST(NoncentralFTails, BatchMatchesThePlainSumsBitForBit) {
  struct Shape {
    double df1, df2;
  };
  const Shape shapes[] = {{1.0, 20.0}, {3.0, 12.0}, {3.0, 3996.0}, {10.0, 4000.0}, {2.5, 30000.0}};
  std::vector<NoncentralFTail> tails;
  for (const Shape& s : shapes) {
    for (const double lambda : {0.0, 1e-12, 0.5, 7.0, 33.0, 250.0, 10000.0, NaN, 5e9}) {
      for (const double f : {critical_f(s.df1, s.df2), (s.df1 + lambda) / s.df1, 0.0, INF}) {
        tails.push_back({f, s.df1, s.df2, lambda});
      }
    }
  }
  tails.insert(tails.begin() + 3, {2.0, 3.0, 0.0, 5.0});  // code 40: no denominator degrees
  tails.push_back({-1.0, 1.0, 20.0, 5.0});                // code 41: y below 0
  std::vector<TailProbability> out(tails.size());
  noncentral_f_tails(tails, out);
  for (std::size_t i = 0; i < tails.size(); ++i) {
    const NoncentralFTail& t = tails[i];
    std::string where = "f = " + std::to_string(t.f) + ", df1 = " + std::to_string(t.df1) +
                        ", df2 = " + std::to_string(t.df2) + ", lambda = " + std::to_string(t.lambda);
    try {
      const double plain = plain::noncentral_f_tail(t.f, t.df1, t.df2, t.lambda);
      EXPECT_EQ(out[i].failure, 0) << where;
      EXPECT_TRUE(same_bits(out[i].value, plain)) << where << ": " << out[i].value << " vs " << plain;
    } catch (const RoutineFailure& failure) {
      EXPECT_EQ(out[i].failure, failure.code()) << where;
    }
  }
}

// A row of the generic F test with a million numerator degrees of freedom:
// some 1200 terms of some 560 series terms each.
TEST(NoncentralFTail, MatchesThePlainSumForAMillionNumeratorDegrees) {
  const double df1 = 1e6;
  const double df2 = 23510.0;
  const double f = critical_f(df1, df2);
  EXPECT_TRUE(same_bits(noncentral_f_tail(f, df1, df2, 23510.0), plain::noncentral_f_tail(f, df1, df2, 23510.0)));
}

// The Poisson mixture computes a batch's probabilities before it knows where
// the pass ends. A failure of a term past the end must not be raised, one
// before it must, as when the terms are taken one at a time. With h = 10 the
// downward pass asks for k = 9 | 8, 7 | 6, 5, 4, 3 | 2, 1, 0 and the upward
// pass for 10 | 11, 12 | 13, ...; the probability is 0 (the pass ends) at
// `end` and fails with code 40 at `failing`.
TEST(PoissonMixture, RaisesAFailureOnlyWhereTheTermsOneAtATimeReachIt) {
  struct Case {
    double end, failing;
    bool fails;
  };
  const Case cases[] = {
      {6.0, 5.0, false},    // past the end in the same batch
      {6.0, 7.0, true},     // before the end
      {1.0, 0.0, false},    // the last downward term, past the end
      {-1.0, 0.0, true},    // no end below the mode: the failure at k = 0
      {11.0, 12.0, false},  // upward, past the end in the same batch
      {12.0, 11.0, true},   // upward, before it
      {-1.0, 20.0, true},   // upward, in the batch of eight (17 to 24)
  };
  const double h = 10.0;
  for (const Case& c : cases) {
    std::optional<int> plain_failure;
    double plain_sum = 0.0;
    try {
      plain_sum = plain::poisson_mixture(h, 0.0, 1.0, [&](double k) {
        if (k == c.failing) throw RoutineFailure(40);
        return k == c.end ? 0.0 : 0.5;
      });
    } catch (const RoutineFailure& failure) {
      plain_failure = failure.code();
    }
    std::optional<int> fast_failure;
    double fast_sum = 0.0;
    try {
      fast_sum = sum_poisson_mixture(
          h, 0.0, MOST_MIXTURE_BATCH,
          [&](std::span<const double> k, std::span<MixtureProbability> out) {
            for (std::size_t j = 0; j < k.size(); ++j) {
              out[j] = k[j] == c.failing ? MixtureProbability{NaN, 40}
                                         : MixtureProbability{k[j] == c.end ? 0.0 : 0.5, 0};
            }
          },
          [](double result, double t) { return result + t; });
    } catch (const RoutineFailure& failure) {
      fast_failure = failure.code();
    }
    EXPECT_EQ(plain_failure.has_value(), c.fails) << "end " << c.end << ", failing " << c.failing;
    EXPECT_EQ(fast_failure, plain_failure) << "end " << c.end << ", failing " << c.failing;
    EXPECT_TRUE(same_bits(fast_sum, plain_sum)) << "end " << c.end << ", failing " << c.failing;
  }
}

}  // namespace
}  // namespace quorvan

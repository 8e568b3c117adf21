// The distribution of the sample correlation coefficient: worked values, the
// exact ends, the fault codes, the guards against endless loops, and the fast
// routines against a plain one-abscissa-at-a-time transcription, bit for bit.
#include "distributions/correlation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "distributions/correlation_densities.h"
#include "support/correlation_plain.h"

namespace quorvan {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double PI = 3.141592653589793;

double cdf(std::int32_t n, double r, double rho) {
  std::int32_t fault = -1;
  const double p = correlation_cdf(n, r, rho, fault);
  EXPECT_EQ(fault, 0) << "n=" << n << " r=" << r << " rho=" << rho;
  return p;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// {n, r, rho, expected, tolerance}: P(R <= r).
struct CdfCase {
  std::int32_t n;
  double r;
  double rho;
  double expected;
  double tolerance;
};

TEST(CorrelationCdf, WorkedValues) {
  const CdfCase cases[] = {
      // rho = 0, three pairs: acos(-r)/pi, by hand.
      {3, -0.5, 0.0, 1.0 / 3.0, 1e-15},
      // rho = 0, four pairs: R is uniform, (r + 1)/2.
      {4, 0.2, 0.0, 0.6, 1e-15},
      // Worked values given to the digits shown.
      {3, 0.2, 0.5, 0.302213, 5e-7},
      {4, 0.2, 0.5, 0.269821, 5e-7},
      {5, 0.1, 0.0, 0.56356, 5e-6},
      {8, -0.6, 0.6, 0.0012417, 5e-8},
      {16, 0.35, 0.3, 0.56582, 5e-6},
  };
  for (const CdfCase& c : cases) {
    EXPECT_NEAR(cdf(c.n, c.r, c.rho), c.expected, c.tolerance)
        << "n=" << c.n << " r=" << c.r << " rho=" << c.rho;
  }
}

TEST(CorrelationCdf, PowerOfTheTwoSidedTestAtThirtyPairs) {
  // rc = 0.361007 is the two-sided 5 % critical correlation for 28 degrees of
  // freedom (given to 6 decimals: its rounding moves the power by about 1e-6).
  const double rc = 0.361007;
  const double power = 1.0 + cdf(30, -rc, 0.5) - cdf(30, rc, 0.5);
  EXPECT_NEAR(power, 0.82769, 7e-6);
}

TEST(CorrelationCdf, EndsAreExact) {
  for (const std::int32_t n : {3, 4, 5, 17, 1000}) {
    for (const double rho : {-0.9, 0.0, 0.4}) {
      EXPECT_EQ(cdf(n, -1.0, rho), 0.0) << n << " " << rho;
      EXPECT_EQ(cdf(n, 1.0, rho), 1.0) << n << " " << rho;
    }
  }
}

TEST(CorrelationCdf, NegligibleTailsGiveExactZeroOrOne) {
  // n = 100, r = 0.1, rho = 0.6: the density at r (about 2.7e-7) passes the
  // 1e-10 test, but the density sum at the ends of the trimmed interval is below
  // 1e-6, so the integral is 0 (the true tail is about 5e-9).
  EXPECT_GT(correlation_density(100, 0.1, 0.6), 1e-10);
  EXPECT_NEAR(correlation_density(100, 0.1, 0.6), 2.7e-7, 0.05e-7);
  EXPECT_EQ(cdf(100, 0.1, 0.6), 0.0);
  // The mirror image is an upper tail: exactly 1.
  EXPECT_EQ(cdf(100, -0.1, -0.6), 1.0);
  // n = 20, r = -0.9, rho = 0.5: density about 1.9e-10, again the end-sum test.
  EXPECT_NEAR(correlation_density(20, -0.9, 0.5), 1.9e-10, 0.05e-10);
  EXPECT_EQ(cdf(20, -0.9, 0.5), 0.0);
  // A density at r below 1e-10 ends the computation at once.
  EXPECT_LE(correlation_density(1000, -0.5, 0.5), 1e-10);
  EXPECT_EQ(cdf(1000, -0.5, 0.5), 0.0);
  EXPECT_EQ(cdf(1000, 0.9, 0.5), 1.0);
}

TEST(CorrelationCdf, MirrorImagesAddToOne) {
  // P(R <= r | rho) + P(R <= -r | -rho) = 1; the two are integrated over
  // opposite tails, so they agree to the integral's tolerance.
  for (const std::int32_t n : {5, 12, 40, 300}) {
    for (const double rho : {-0.7, 0.05, 0.5}) {
      for (const double r : {-0.6, -0.1, 0.2, 0.75}) {
        EXPECT_NEAR(cdf(n, r, rho) + cdf(n, -r, -rho), 1.0, 2e-6) << n << " " << r << " " << rho;
      }
    }
  }
}

TEST(CorrelationCdf, FaultCodesInTheirOrder) {
  struct FaultCase {
    std::int32_t n;
    double r;
    double rho;
    std::int32_t fault;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const FaultCase cases[] = {
      {10, 0.5, 0.5, 0},
      {2, 0.5, 0.5, 1},
      {-7, 0.5, 0.5, 1},
      {10, 1.5, 0.5, 2},
      {10, -1.0000000000000002, 0.5, 2},
      {10, 0.5, 1.0, 3},
      {10, 0.5, -1.0, 3},
      // The last test that holds sets the code.
      {2, 1.5, 0.5, 2},
      {2, 0.5, -1.0, 3},
      {2, 0.5, 1.0, 3},
      {10, 1.5, 1.0, 3},
      {2, 1.5, 1.0, 3},
      // NaN fails the "inside" tests: without this the integral would never
      // converge. Infinities are simply outside.
      {50, NaN, 0.5, 2},
      {50, 0.5, NaN, 3},
      {50, NaN, NaN, 3},
      {50, inf, 0.5, 2},
      {50, -0.5, -inf, 3},
  };
  for (const FaultCase& c : cases) {
    std::int32_t fault = -1;
    const double p = correlation_cdf(c.n, c.r, c.rho, fault);
    EXPECT_EQ(fault, c.fault) << "n=" << c.n << " r=" << c.r << " rho=" << c.rho;
    if (c.fault != 0) {
      EXPECT_TRUE(std::isnan(p)) << "n=" << c.n << " r=" << c.r << " rho=" << c.rho;
    }
  }
}

TEST(CorrelationDensity, EndsAreZero) {
  for (const std::int32_t n : {5, 9, 400}) {
    for (const double rho : {-0.5, 0.0, 0.8}) {
      EXPECT_EQ(correlation_density(n, -1.0, rho), 0.0);
      EXPECT_EQ(correlation_density(n, 1.0, rho), 0.0);
    }
  }
}

TEST(CorrelationDensity, NullDensityClosedForm) {
  // With rho = 0 the density is Γ((n-1)/2)/(√π Γ((n-2)/2))·(1 - r²)^((n-4)/2);
  // for six pairs 0.75 at r = 0.
  EXPECT_NEAR(correlation_density(6, 0.0, 0.0), 0.75, 1e-15);
  for (const std::int32_t n : {5, 6, 7, 10, 51, 1000}) {
    for (const double r : {0.0, 0.3, -0.7, 0.95}) {
      const double log_constant = std::lgamma((n - 1) / 2.0) - 0.5 * std::log(PI) - std::lgamma((n - 2) / 2.0);
      const double expected = std::exp(log_constant + (n - 4) / 2.0 * std::log1p(-r * r));
      EXPECT_NEAR(correlation_density(n, r, 0.0), expected, 1e-12 * expected + 1e-300)
          << "n=" << n << " r=" << r;
    }
  }
}

TEST(CorrelationDensity, ThreeAndFourPairsAreTheClosedFormsAndFewerAreNaN) {
  // Never used by the distribution function, but defined: f3 and f4 themselves.
  // Null densities: 1/(π√(1 - r²)) for three pairs, 1/2 for four.
  EXPECT_NEAR(correlation_density(3, 0.6, 0.0), 1.0 / (PI * 0.8), 1e-15);
  EXPECT_NEAR(correlation_density(4, 0.6, 0.0), 0.5, 1e-15);
  EXPECT_TRUE(std::isnan(correlation_density(2, 0.6, 0.0)));
}

TEST(CorrelationIntegral, NullDensityOfFivePairs) {
  // The density of R for five pairs under rho = 0 is (2/π)√(1 - r²), whose
  // integral from 0 to x is (x√(1 - x²) + asin x)/π.
  const auto from_zero = [](double x) { return (x * std::sqrt(1.0 - x * x) + std::asin(x)) / PI; };
  EXPECT_NEAR(correlation_integral(0.0, 0.5, 5, 0.0), from_zero(0.5), 1e-6);
  EXPECT_NEAR(correlation_integral(-0.9, 0.9, 5, 0.0), 2.0 * from_zero(0.9), 1e-6);
  // The densities at the ends sum to less than 1e-6 (both are 0 at ±1): the
  // integral is taken to be 0 without looking inside.
  EXPECT_EQ(correlation_integral(-1.0, 1.0, 5, 0.0), 0.0);
}

TEST(CorrelationIntegral, ArgumentsThatWouldNeverConvergeAreRefused) {
  EXPECT_EQ(correlation_integral(0.2, 0.2, 10, 0.3), 0.0);  // 0/0 in the relative test
  EXPECT_TRUE(std::isnan(correlation_integral(NaN, 0.5, 10, 0.3)));
  EXPECT_TRUE(std::isnan(correlation_integral(-0.5, NaN, 10, 0.3)));
  EXPECT_TRUE(std::isnan(correlation_integral(-2.0, 0.5, 10, 0.3)));
  EXPECT_TRUE(std::isnan(correlation_integral(-0.5, 0.5, 10, 1.0)));
  EXPECT_TRUE(std::isnan(correlation_integral(-0.5, 0.5, 10, NaN)));
  EXPECT_TRUE(std::isnan(correlation_integral(-0.5, 0.5, 4, 0.3)));
  // Reversed limits integrate the other way round.
  EXPECT_NEAR(correlation_integral(0.5, -0.5, 10, 0.2), -correlation_integral(-0.5, 0.5, 10, 0.2), 2e-6);
}

// --- The fast routines against the plain transcription, bit for bit. ---

void expect_cdf_same_as_plain(std::int32_t n, double r, double rho) {
  std::int32_t plain_fault = -1;
  std::int32_t fast_fault = -1;
  const double expected = plain::correlation_cdf(n, r, rho, plain_fault);
  const double actual = correlation_cdf(n, r, rho, fast_fault);
  EXPECT_TRUE(same_bits(actual, expected))
      << "n=" << n << " r=" << r << " rho=" << rho << ": " << actual << " vs " << expected;
  EXPECT_EQ(fast_fault, plain_fault);
}

TEST(CorrelationFastPath, DistributionMatchesPlainBitForBitOverAGrid) {
  // Small n on a fine grid (both trimming strategies: sequential below 256 pairs,
  // the whole bisection tree in one batch from 256 on), including r = rho.
  const std::vector<double> rhos = {-0.95, -0.5, -0.1, 0.0, 0.02, 0.3, 0.6, 0.9};
  for (const std::int32_t n : {3, 4, 5, 6, 7, 9, 12, 16, 30, 64, 100, 255, 256}) {
    for (const double rho : rhos) {
      for (int i = -16; i <= 16; ++i) expect_cdf_same_as_plain(n, i / 16.0, rho);
      expect_cdf_same_as_plain(n, rho, rho);
      expect_cdf_same_as_plain(n, -0.999, rho);
      expect_cdf_same_as_plain(n, 0.3711, rho);
    }
  }
  // Larger n, where batches are split between two threads; 4101 pairs cross a
  // block of coefficients (4096 steps per block).
  for (const std::int32_t n : {1000, 4100, 4101, 20000}) {
    for (const double rho : {-0.05, 0.02, 0.3}) {
      const double rc = 2.0 / std::sqrt(static_cast<double>(n));
      for (const double r : {-rc, rc, rho + 0.5 * rc}) expect_cdf_same_as_plain(n, r, rho);
    }
  }
  // Study sizes for a small correlation: every halving up to about a thousand
  // midpoints per integral.
  expect_cdf_same_as_plain(200000, -0.0044, 0.005);
  expect_cdf_same_as_plain(200000, 0.0044, 0.005);
  // A density peaked within 1e-4 of 1: 17 halvings, whose last ones are
  // evaluated in several batches (2^16 midpoints each).
  expect_cdf_same_as_plain(6, 0.9999, 0.9999);
}

TEST(CorrelationFastPath, DensityAndIntegralMatchPlainBitForBit) {
  for (const std::int32_t n : {5, 6, 33, 4101, 200000}) {
    for (const double rho : {-0.6, 0.0, 0.01, 0.7}) {
      for (const double r : {-0.99, -0.3, -0.001, 0.0, 0.25, 0.6999, 0.9}) {
        EXPECT_TRUE(same_bits(correlation_density(n, r, rho), plain::correlation_density(n, r, rho)))
            << "n=" << n << " r=" << r << " rho=" << rho;
      }
    }
  }
  for (const std::int32_t n : {5, 40, 3000}) {
    for (const double rho : {-0.4, 0.2}) {
      EXPECT_TRUE(same_bits(correlation_integral(-0.3, 0.35, n, rho),
                            plain::correlation_integral(-0.3, 0.35, n, rho)))
          << "n=" << n << " rho=" << rho;
    }
  }
}

TEST(CorrelationFastPath, BaselineVectorsAndLargeTablesMatchPlain) {
  // The SSE2 code that runs where the processor has no AVX, on a batch large
  // enough to be shared between two threads, with 1 to 4 vectors per group.
  const std::int32_t n = 70000;
  const double rho = 0.2;
  std::vector<double> abscissae;
  for (int i = 0; i < 37; ++i) abscissae.push_back(-0.95 + i * 0.05);
  std::vector<double> densities(abscissae.size());
  CorrelationDensities(n, rho, VectorUnits::baseline).evaluate(abscissae, densities);
  for (std::size_t i = 0; i < abscissae.size(); ++i) {
    EXPECT_TRUE(same_bits(densities[i], plain::correlation_density(n, abscissae[i], rho))) << abscissae[i];
  }
  // Beyond 2^21 steps a batch divides the coefficients out a block at a time.
  const std::vector<double> near_rho = {0.0005, 0.001};
  for (const std::int32_t big : {(1 << 21) + 4, (1 << 21) + 5, (1 << 21) + 4100}) {
    std::vector<double> big_densities(near_rho.size());
    CorrelationDensities(big, 0.001).evaluate(near_rho, big_densities);
    for (std::size_t i = 0; i < near_rho.size(); ++i) {
      EXPECT_TRUE(same_bits(big_densities[i], plain::correlation_density(big, near_rho[i], 0.001)))
          << big << " " << near_rho[i];
    }
  }
}

}  // namespace
}  // namespace quorvan

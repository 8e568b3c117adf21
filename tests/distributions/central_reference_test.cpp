// Cross-check of the central distribution routines against an independent
// library (Boost.Math) over grids of arguments, each within the accuracy its
// algorithm states. A slip in a coefficient shows up here as a value outside
// that accuracy.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <cstdint>

#include "distributions/incomplete_beta.h"
#include "distributions/incomplete_gamma.h"
#include "distributions/log_gamma.h"
#include "distributions/normal.h"

namespace quorvan {
namespace {

namespace bm = boost::math;

const double BETA_SHAPES[] = {0.05, 0.3, 0.5, 1.0, 2.5, 7.0, 30.0, 200.0, 5000.0};
const double GAMMA_SHAPES[] = {0.05, 0.5, 1.0, 2.5, 10.0, 100.0, 1000.0, 1e4};

// Stirling's series from 7 on: 2e-11 absolute, plus the rounding of the result.
TEST(CentralReference, LogGamma) {
  for (double x = 0.5; x <= 1e6; x *= 1.07) {
    const double expected = bm::lgamma(x);
    EXPECT_NEAR(log_gamma(x), expected, 2e-11 + 4e-16 * std::fabs(expected)) << "x = " << x;
  }
}

// AS 66: 4e-12 absolute up to 1.28, 4e-11 relative from there to 18.66 (the
// published bounds, which the grid reaches to within 5 %).
TEST(CentralReference, NormalTail) {
  const bm::normal normal;
  for (double x = 0.0; x <= 18.66; x += 0.0137) {
    const double upper = bm::cdf(bm::complement(normal, x));
    const double tolerance = x <= 1.28 ? 4.4e-12 : 4.4e-11 * upper;
    EXPECT_NEAR(normal_tail(x, true), upper, tolerance) << "x = " << x;
    // Beyond 7 the complemented tail is exactly 1, off by at most Q(7) = 1.28e-12.
    EXPECT_NEAR(normal_tail(-x, true), bm::cdf(normal, x), x <= 7.0 ? 4.4e-12 : 1.3e-12) << "x = " << -x;
  }
}

// AS 70: about 1.5e-8 in z, from 1e-20 to 1 - 1e-16 (18.3e-9 at the very end).
TEST(CentralReference, NormalQuantile) {
  const bm::normal normal;
  for (double exponent = -20.0; exponent < 0.0; exponent += 0.01) {
    const double tail = std::pow(10.0, exponent);
    for (double p : {tail, 1.0 - tail}) {
      if (p >= 1.0) continue;
      std::int32_t fault;
      EXPECT_NEAR(normal_quantile(p, fault), bm::quantile(normal, p), 2e-8) << "p = " << p;
    }
  }
}

// AS 63 stops at a term of 1e-8; where the terms shrink slowly (by a factor
// near max(x, 1 - x)) the remainder grows to about 1e-8/min(x, 1 - x).
TEST(CentralReference, IncompleteBeta) {
  for (double p : BETA_SHAPES) {
    for (double q : BETA_SHAPES) {
      for (double x : {0.001, 0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 0.99, 0.999}) {
        EXPECT_NEAR(incomplete_beta(x, p, q), bm::ibeta(p, q, x), 2e-8 + 1e-8 / std::min(x, 1.0 - x))
            << "x = " << x << ", p = " << p << ", q = " << q;
      }
    }
  }
}

// AS 109 stops once the Newton step is 1e-7 or less: the root is good to
// about 1e-7 absolute (roots within 1e-6 of 0 or 1 have no better).
TEST(CentralReference, InverseIncompleteBeta) {
  for (double p : BETA_SHAPES) {
    for (double q : BETA_SHAPES) {
      for (double alpha : {0.001, 0.01, 0.05, 0.2, 0.5, 0.8, 0.95, 0.99, 0.999}) {
        const double expected = bm::ibeta_inv(p, q, alpha);
        if (expected < 1e-6 || expected > 1.0 - 1e-6) continue;
        EXPECT_NEAR(inverse_incomplete_beta(p, q, alpha), expected, 2e-7)
            << "p = " << p << ", q = " << q << ", alpha = " << alpha;
      }
    }
  }
}

// For a tiny alpha and a large shape the beta density underflows at the
// clamped start, and the Newton step is infinite: a step across the interval
// takes its place and the search still ends at the root.
TEST(CentralReference, InverseIncompleteBetaWhereTheDensityUnderflows) {
  const double cases[][3] = {{194.09430296707959, 1.888918963239095, 1.8119429184434853e-147},
                             {437.08285548285585, 0.63789634392916483, 2.3942210000136893e-123},
                             {2952.0786031025705, 3.6822225905788786, 8.4648356728714327e-178},
                             {89151.425425675887, 0.54926138346420006, 3.0272468823663728e-270},
                             {200.0, 2.0, 1e-200},
                             {5000.0, 3.0, 1e-300}};
  for (const auto& c : cases) {
    EXPECT_NEAR(inverse_incomplete_beta(c[0], c[1], c[2]), bm::ibeta_inv(c[0], c[1], c[2]), 2e-7)
        << "p = " << c[0] << ", q = " << c[1] << ", alpha = " << c[2];
  }
}

// r = √(1 - y) for the inverse y, so the inverse's 1e-7 becomes 1e-7/(2r).
TEST(CentralReference, CriticalCorrelation) {
  for (double n : {1.0, 2.0, 3.0, 5.0, 10.0, 30.0, 100.0, 1000.0, 1e5}) {
    const bm::students_t student(n);
    for (double alpha : {0.001, 0.01, 0.05, 0.1, 0.5, 0.9}) {
      const double t = bm::quantile(bm::complement(student, alpha / 2.0));
      const double expected = t / std::sqrt(n + t * t);
      EXPECT_NEAR(critical_correlation(alpha, n), expected, 1.5e-7 / (2.0 * expected) + 1e-9)
          << "n = " << n << ", alpha = " << alpha;
    }
  }
}

// AS 32: both branches stop at 1e-8.
TEST(CentralReference, IncompleteGamma) {
  for (double p : GAMMA_SHAPES) {
    for (double x : {0.001 * p, 0.1 * p, 0.5 * p, 0.9 * p, p, 1.1 * p, 2.0 * p, 5.0 * p, 20.0 * p, 0.01, 0.5,
                     1.0, 1.5, 3.0, 30.0}) {
      EXPECT_NEAR(incomplete_gamma(x, p), bm::gamma_p(p, x), 1e-8) << "x = " << x << ", p = " << p;
    }
  }
}

// AS 91: the Taylor steps stop at a relative change of 5e-7; every start is
// met (small chi-square, v ≤ 0.32, Wilson–Hilferty and its correction).
TEST(CentralReference, ChiSquareQuantile) {
  for (double v : {0.01, 0.05, 0.1, 0.3, 0.32, 0.5, 1.0, 2.0, 3.0, 7.5, 20.0, 50.0, 300.0, 1e4, 1e6}) {
    const bm::chi_squared chi_square(v);
    for (double p : {0.000002, 0.0001, 0.001, 0.01, 0.05, 0.2, 0.5, 0.8, 0.95, 0.99, 0.999, 0.99999, 0.999998}) {
      const double expected = bm::quantile(chi_square, p);
      EXPECT_NEAR(chi_square_quantile(p, v), expected, 5e-7 * expected) << "p = " << p << ", v = " << v;
    }
  }
}

}  // namespace
}  // namespace quorvan

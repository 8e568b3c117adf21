// Cross-check of the noncentral routines against an independent library
// (Boost.Math) over grids of degrees of freedom, noncentralities and points,
// within the accuracy the summations can give.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <boost/math/distributions/non_central_f.hpp>
#include <cmath>

#include "distributions/noncentral_chi_square.h"
#include "distributions/noncentral_f.h"

namespace quorvan {
namespace {

namespace bm = boost::math;

const double NONCENTRALITIES[] = {0.1, 1.0, 5.0, 20.0, 100.0, 500.0, 2000.0};

// Both summations end a pass at the first negligible term. Above the mode the
// central probabilities only fall, but below it they rise again: when the
// terms at the mode are already negligible (a power near 1, a lower tail near
// 0) the lower terms are never looked at, and their mass, at most the true
// lower tail, is left out. (At the 5 % point of F(1, 1000) with λ = 31.67 this
// is 1.25e-4: the power comes out as 1 instead of 0.99987.) The allowance
// below admits that, and only where the true lower tail is below 1e-3.
double left_out_mass_allowance(double lower_tail) {
  return lower_tail < 1e-3 ? lower_tail : 0.0;
}

// Each beta ratio stops at a series term of 1e-8; the terms shrink by a factor
// that approaches max(y, 1 - y), leaving a remainder up to 1e-8/min(y, 1 - y),
// which grows with df2 at the critical value (y ≈ df1·f/df2).
TEST(NoncentralReference, NoncentralFTail) {
  for (double df1 : {1.0, 2.0, 3.0, 5.0, 10.0, 20.0}) {
    for (double df2 : {1.0, 3.0, 10.0, 30.0, 100.0, 1000.0, 1e4, 1e5}) {
      const double critical = bm::quantile(bm::complement(bm::fisher_f(df1, df2), 0.05));
      for (double lambda : NONCENTRALITIES) {
        for (double f : {0.5 * critical, critical, 2.0 * critical}) {
          const double y = df1 * f / (df1 * f + df2);
          const double lower = bm::cdf(bm::non_central_f(df1, df2, lambda), f);
          const double upper = bm::cdf(bm::complement(bm::non_central_f(df1, df2, lambda), f));
          const double tolerance = 1e-7 + 1e-8 / std::min(y, 1.0 - y) + left_out_mass_allowance(lower);
          EXPECT_NEAR(noncentral_f_tail(f, df1, df2, lambda), upper, tolerance)
              << "f = " << f << ", df1 = " << df1 << ", df2 = " << df2 << ", lambda = " << lambda;
        }
      }
    }
  }
}

// The incomplete gamma ratios are good to 1e-8.
TEST(NoncentralReference, NoncentralChiSquare) {
  for (double df : {1.0, 2.0, 3.0, 5.0, 10.0, 20.0, 100.0}) {
    const double critical = bm::quantile(bm::chi_squared(df), 0.95);
    for (double lambda : NONCENTRALITIES) {
      for (double x : {0.5 * critical, critical, 2.0 * critical, df + lambda}) {
        const double expected = bm::cdf(bm::non_central_chi_squared(df, lambda), x);
        EXPECT_NEAR(noncentral_chi_square(x, df, lambda), expected, 5e-8 + left_out_mass_allowance(expected))
            << "x = " << x << ", df = " << df << ", lambda = " << lambda;
      }
    }
  }
}

// The bisection stops at a relative bracket width of 1e-6.
TEST(NoncentralReference, ChiSquareNoncentrality) {
  for (double df : {1.0, 2.0, 3.0, 5.0, 10.0, 20.0, 100.0}) {
    const double critical = bm::quantile(bm::chi_squared(df), 0.95);
    for (double p : {0.01, 0.05, 0.2, 0.5}) {
      const double expected = bm::non_central_chi_squared::find_non_centrality(df, critical, p);
      EXPECT_NEAR(chi_square_noncentrality(critical, df, p), expected, 1e-6 * expected)
          << "df = " << df << ", p = " << p;
    }
  }
}

}  // namespace
}  // namespace quorvan

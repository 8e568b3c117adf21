// The F test's power and the noncentrality it needs, computed to near double
// precision with Boost.Math: the accurate path where the classic routines
// (inverse_incomplete_beta, noncentral_f_tail) report that their own error
// may pass what a power must meet (see power/f_test.cpp).
#pragma once

#include <limits>

namespace quorvan {

// The upper level point of the central F(df1, df2), as the point of the beta
// variable y = df1·F/(df1·F + df2) together with 1 − y, each to a relative
// accuracy near the double's (Boost's ibetac_inv on the tail that holds it),
// so that F = (y / (1 − y))·(df2 / df1) loses nothing where y or 1 − y is tiny.
// Domain: df1, df2 > 0 and finite, 0 < level < 1. Fails: RoutineFailure with
// code 50 for unusable degrees of freedom, 51 for a level outside (0, 1).
struct CentralFPoint {
  double y;
  double one_minus_y;
  double f;  // (y / (1 − y))·(df2 / df1); +∞ where 1 − y underflows to 0
};
CentralFPoint precise_f_critical_point(double level, double df1, double df2);

// The power of the level-`level` F test with df1 and df2 degrees of freedom
// and noncentrality lambda: P(F' > F_crit), F' noncentral F.
// Method: F_crit from precise_f_critical_point; the tail from Boost's
//   noncentral F (a Poisson mixture of beta ratios summed outward from the
//   Poisson mode by recurrence until the terms are negligible against the sum,
//   Boost's series tolerance of about 1e-16 relative), in double precision.
//   A noncentrality below 1e-30 gives the central tail.
// Accuracy: measured against independent high-precision computations
//   (tests/distributions/f_power_fidelity_test.cpp, bench/f_power_accuracy.cpp):
//   within 1e-12 absolute for df2 up to some 1e6, df1 to 1e9, levels to
//   1e-300 and powers to within 1e-12 of 1; beyond df2 = 1e6 within some
//   df2·1e-17 (1e-8 at 1e9 to 1e10).
// Cost: about 1.5 microseconds, most of it the critical point (Boost's
//   inverse), growing with √lambda for large noncentralities.
// Domain: df1, df2 > 0, lambda ≥ 0, all finite; 0 < level < 1. Fails:
//   RoutineFailure with code 50 or 51 as above; code 41 where Boost reports
//   that its series did not converge (none found in the tests).
// `start`, when a number in (0, 1), is a close guess of the critical point's
// y (from the classic inverse): Newton steps from it replace Boost's inverse,
// which remains the fallback.
double precise_f_power(double level, double df1, double df2, double lambda,
                       double start = std::numeric_limits<double>::quiet_NaN());

// The noncentrality at which the chi-square test with df degrees of freedom
// at level `level` reaches `power`: the large-sample estimate that starts an
// F test's power-target search, for levels and targets beyond the classic
// chi-square routines (levels below 2e-6). Domain: df > 0, 0 < level < 1,
// level < power < 1. Fails: RoutineFailure with code 31 where no such
// noncentrality is found.
double precise_chi_square_noncentrality(double level, double df, double power);

}  // namespace quorvan

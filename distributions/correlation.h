// The distribution of the sample correlation coefficient R of n pairs drawn
// from a bivariate normal population with correlation rho.
//
// The routines are pure: no input or output, nothing kept between calls;
// only correlation_cdf_with_bound throws. Their results are exactly (bit for bit) those
// of the one-abscissa-at-a-time algorithm described below; the speed comes from
// evaluating many densities together (correlation_densities.h).
#pragma once

#include <cstdint>
#include <optional>

namespace quorvan {

// correlation_density: the density of R at r.
//   Domain: n >= 5, -1 <= r <= 1, |rho| < 1. Exactly 0 at r = -1 and r = 1.
//   Method: the closed-form densities for three and four pairs,
//     f3 = [s·acos(-s)/(1 - t)^1.5 + 1/(1 - t)]·(1 - u)/(π·√(1 - v)),
//     f4 = [(1 + 2t)·acos(-s)/(1 - t)^2.5 + 3s/(1 - t)²]·(1 - u)^1.5/π,
//   with u = rho², v = r², s = rho·r, t = u·v, then for j = 5..n the recurrence
//     f_j = ((2j - 5)/(j - 3))·c1·f_(j-1) + ((j - 3)/(j - 4))·c2·f_(j-2),
//     c1 = s·√((1 - u)(1 - v))/(1 - t), c2 = (1 - u)(1 - v)/(1 - t);
//   n - 4 steps, so the cost grows linearly with n.
//   Accuracy: where rho·r >= 0 the recurrence is stable (tests: within 1e-13
//   relative of the exact density up to n = 100). Where rho·r < 0 the wanted
//   solution is the smaller one of the recurrence and rounding leaves an absolute
//   error below 1e-16 (tests: up to 4e-18), which matters only where the density
//   is negligible anyway (the distribution function cuts off below 1e-10).
//   Failure: none reported. n = 3 and n = 4 give f3 and f4, n <= 2 gives NaN;
//   arguments outside the domain give NaN or meaningless values, never a hang.
double correlation_density(std::int32_t n, double r, double rho);

// correlation_integral: the integral of correlation_density(n, ·, rho) from a to b.
//   Domain: n >= 5, -1 <= a < b <= 1, |rho| < 1.
//   Method: Simpson's rule, the number of panels doubled (1, 2, 4, ... new
//   midpoints) until two successive values differ by at most 1e-6 and by at most
//   1e-4 of the newer one; no limit on the number of halvings. When the density
//   sum at the two ends is below 1e-6 the integral is taken to be 0 at once.
//   Accuracy: the convergence test above (a tail mass below about 1e-6 may read 0).
//   Failure: none reported. a = b gives 0; a > b gives minus the integral from b
//   to a; NaN arguments, limits outside [-1, 1], |rho| >= 1 or n < 5 give NaN.
double correlation_integral(double a, double b, std::int32_t n, double rho);

// correlation_cdf: P(R <= r).
//   Domain: n >= 3, -1 <= r <= 1, |rho| < 1.
//   Method: r = -1 gives 0 and r = 1 gives 1. n = 3 and n = 4 have closed forms
//     n = 3: [acos(-r) - rho·√((1 - r²)/(1 - rho²r²))·acos(-rho·r)]/π,
//     n = 4: [r·((1 - rho²)/(1 - rho²r²))^1.5·acos(-rho·r) + acos(rho)]/π
//            + [(1 - rho²)^1.5/(1 - rho²r²) - √(1 - rho²)]/(rho·π)  (last term only for rho ≠ 0).
//   For n >= 5 the tail on the far side of r from rho is integrated
//   (correlation_integral): below r when r <= rho, above r otherwise. If the
//   density at r is at most 1e-10 the tail is taken as empty (result 0, or 1 for
//   the upper tail). Otherwise four bisections of the interval between r and the
//   far end (-1 or 1), on whether the density at the midpoint exceeds 1e-10,
//   trim it to a whole number of sixteenths, and the integral runs from the
//   trimmed far end to r.
//   Accuracy: about 1e-6 absolute, 1e-4 relative in the tail (the integral's test);
//   a tail whose density at r is at most 1e-10, or whose densities at the two
//   ends of the trimmed interval sum to less than 1e-6, reads exactly 0 (or 1). Tests against the exact distribution for
//   n = 5 to 60: within 5.3e-7 (worst at n = 5, whose density has a square-root
//   edge at ±1). n = 3 and n = 4: within 1e-14. The time grows with n times the
//   abscissae (seconds from a million pairs on), and from some millions of
//   pairs the densities underflow and a tail can read 0: the power of the
//   test uses correlation_cdf_with_bound below and an exact sum
//   (correlation_exact.h) where the bound is too large.
//   Failure: `fault` is 0 for valid arguments, else 1 when n <= 2, 2 when r is not
//   in [-1, 1] (NaN included), 3 when rho is not in (-1, 1) (NaN included). The
//   tests are made in this order and the last that holds sets the code
//   (n = 2 with rho = 1 gives 3). With a fault nothing is computed and the result
//   is NaN.
double correlation_cdf(std::int32_t n, double r, double rho, std::int32_t& fault);

// correlation_cdf_with_bound: correlation_cdf's very result (bit for bit) and
// a bound on its error that the computation finds as it goes.
//   Bound: the sum of (1) each Simpson value's last change times 1/(2^p − 1),
//     the Richardson estimate of the error left (p = 4, or (n − 2)/2 for an odd
//     n below 11, whose density has a fractional power at ±1), (2) the rounding
//     of the density recurrence, 4 units per step of the value, and (3) every
//     mass left out (a tail whose density at r is negligible, the part cut off
//     by the trimming, an integral whose ends are negligible): the density where
//     the cut is made times the width left out, the density falling towards the
//     far end. An estimate rather than a proof: it assumes that Simpson's rule
//     has reached its asymptotic rate. Measured against the exact power of
//     the test (tests/distributions/correlation_fidelity_test.cpp), where the
//     bound stayed under 2e-8 the actual error passed it by up to 2.4 times
//     (12 pairs); the largest error of a kept classic value was 5.1e-8
//     (bench/correlation_accuracy.cpp, 3 to 13 pairs, level 0.05).
//   Work: the computation is abandoned, and nothing returned, once the density
//     recurrences would pass `work_budget` steps (one step per pair and
//     abscissa), so the caller bounds the time of a call in advance.
//   Failure: throws RoutineFailure with correlation_cdf's fault code (1, 2, 3).
struct BoundedProbability {
  double value;
  double error_bound;
};
std::optional<BoundedProbability> correlation_cdf_with_bound(std::int32_t n, double r, double rho,
                                                              double work_budget);

}  // namespace quorvan

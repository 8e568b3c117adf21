// The smallest detectable effect (a sensitivity analysis): at a given sample
// size and required power P, the smallest effect at which a test's exact power
// reaches P. The powers are those of f_test_power, correlation_power and
// proportions_power, so a table computed at the answer shows a power of at
// least P.
//
// Method, shared by every test: the effect is searched on an axis t on which
// doubling it is one step: t = ln x for a noncentrality x, and the log odds
// t = ln(x/(U − x)) for an effect bounded by U (|ρ| < 1, and the room between
// p1 and 0 or 1), so that steps and the final tolerance are relative at both
// ends of the interval. From a starting effect the search steps by doubling
// (or halving) until one end of a step reaches P and the other does not, then
// narrows that bracket by regula falsi with the Illinois modification,
// bisecting whenever the bracket has not halved over two steps, until it is
// at most 1e-7 wide on t. The answer is the bracket's upper end, whose power
// is known to reach P; the power at the bracket's lower end is known to fall
// short. Only these signs are used, so the search stays correct where the
// computed power is not monotonic to within its own error (about 1e-7 for the
// noncentral F, 1e-6 for the correlation).
//
// Accuracy: the effect to a relative 1e-7 (ρ and 1 − ρ alike; p2, 1 − p2 and
// |p2 − p1| alike), beyond the error of the power routines themselves.
// Feed-back: the power at the answer reaches P, and the power at the effect a
// relative 1e-4 closer to no effect (λ₁·(1 − 1e-4), |ρ|·(1 − 1e-4), or p2
// moved 1e-4 of |p2 − p1| towards p1) does not. The search checks the
// latter itself; where it fails (a stretch in which the power wavers about P
// by its own rounding) it searches again below that point, at most 8 times,
// and then returns its last answer, which still reaches P. At the search's
// lowest effect the second half does not apply (see each routine).
//
// Cost: typically 8 to 15 power evaluations. Each routine makes at most about
// 1000 (the axes are finite and every step shrinks the bracket by at least a
// quarter of the tolerance), so no search can hang.
#pragma once

#include <cstdint>
#include <optional>

#include "power/f_test.h"

namespace quorvan {

// The lower end of the F and correlation searches: the effect whose
// noncentrality, n·λ₁ or pairs·ρ², is this small. Its power exceeds the level
// by less than the routines' error, so a target at or below the level (and
// one a hair above it) is met there and the routine returns that effect.
constexpr double LEAST_SEARCHED_NONCENTRALITY = 1e-6;

// The upper end of the F search: a design that needs a noncentrality n·λ₁
// beyond this has no answer (the noncentral F grows slow with λ, and such an
// effect is no longer a question of power).
constexpr double GREATEST_SEARCHED_NONCENTRALITY = 1e7;

// The bounded searches (|ρ| and p2) come no closer to the end of their
// interval than this fraction of its length U (and never closer than 1e-15,
// so that p2 stays below 1 in doubles): a power not reached there has no answer.
constexpr double NEAREST_APPROACH_TO_END = 1e-12;

// The noncentrality per unit sample size λ₁ at which the F test of `design`
// (its own noncentrality_per_unit is ignored) first reaches `power` with n per
// cell, n·λ₁ being searched from LEAST_SEARCHED_NONCENTRALITY to
// GREATEST_SEARCHED_NONCENTRALITY.
// Domain: the design's (0 < level < 1, df1 > 0), 0 < power < 1.
// Returns: empty when n < 1 or df2(n) < 1 (no test), or when no n·λ₁ up to
// GREATEST_SEARCHED_NONCENTRALITY reaches the power (for example a tiny level
// with df2 of 1 or 2); LEAST_SEARCHED_NONCENTRALITY / n when the power is met
// there (a power at or below the level).
// Fails: RoutineFailure from f_test_power, codes 40, 41 (incomplete beta) or
// 50, 51 (its inverse), for a design outside its domain.
std::optional<double> detectable_noncentrality(const FTestDesign& design, std::int32_t n, double power);

// The |ρ| at which the two-sided test of zero correlation at `level` with
// `pairs` pairs first reaches `power`, searched from
// √(LEAST_SEARCHED_NONCENTRALITY / pairs) up to 1 − NEAREST_APPROACH_TO_END.
// Domain: 0 < level < 1, 0 < power < 1.
// Returns: empty when pairs < 3 (no degrees of freedom: no test) or when no
// |ρ| in the searched range reaches the power; the lower end itself when the
// power is met there (a power at or below the level).
// Fails: RoutineFailure from correlation_power (code 51 for a level outside [0, 1]).
// Cost: that of correlation_power, which grows linearly with the pairs
// (about 30 ms per evaluation at 100 000 pairs).
std::optional<double> detectable_correlation(double level, std::int32_t pairs, double power);

// The second proportions p2 nearest to p1, one on each side, at which the
// two-sided test of two proportions (first group N1 = `first_size`, second
// r·N1) first reaches `power`.
struct DetectableProportions {
  std::optional<double> above;  // p2 in (p1, 1)
  std::optional<double> below;  // p2 in (0, p1)
};

// Each side is searched outward from d0 = (r + 1)/(2·r·N1), the distance
// |p2 − p1| at which N1 is half the continuity correction c: there the
// effective size is 0 and the power is at its least. Nearer to p1 the
// correction's effective size (2·N1 − c)²/(4·N1) grows again as the distance
// shrinks, so the formula's power rises towards p1 without describing the
// test; that stretch is not searched. Outward from d0 the power need not
// rise all the way (near 0 or 1 it can fall again), so the search starts at
// d0 and doubles the odds of the distance, and the answer is the first
// crossing of the power over that grid.
// Domain: 0 < level < 1, 0 < p1 < 1, r > 0, 0 < power < 1.
// Returns for each side: empty when N1 < 1, when d0 leaves no room on that
// side, or when no p2 up to NEAREST_APPROACH_TO_END of the end reaches the
// power; p1 ± d0 itself when the power is met there (a power below about α/2).
// Fails: never (the normal routines have no failure).
DetectableProportions detectable_second_proportion(double level, double p1, double ratio, std::int32_t first_size,
                                                   double power);

}  // namespace quorvan

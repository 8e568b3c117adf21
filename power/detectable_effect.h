// The smallest detectable effect (a sensitivity analysis): at a given sample
// size and required power P, the smallest effect at which a test's exact power
// (f_test_power, correlation_power, proportions_power) reaches P.
//
// Method, shared by every test: the effect x is searched on an axis t on which
// one step doubles it: t = ln x for a noncentrality, and the log odds
// t = ln(x/(U − x)) for an effect bounded by U (|ρ| < 1; |p2 − p1| within the
// room between p1 and 0 or 1), so that steps and the tolerance are relative
// at both ends of the interval. From a starting effect the search steps up or
// down by doublings until a step crosses P, then narrows that bracket by
// regula falsi with the Illinois modification, bisecting whenever the bracket
// has not halved over two steps, until it is at most 1e-7 wide on t. Its
// invariant: the power at the lower end falls short of P, at the upper end it
// reaches P. Only these signs are used, so the search stays valid where the
// computed power wavers by its own error (about 1e-7 for the noncentral F,
// 2e-8 for the correlation) or is not monotonic at all.
//
// Accuracy: the answer is the bracket's upper end, to a relative 1e-7 of the
// effect (ρ and 1 − ρ alike; |p2 − p1|, p2 and 1 − p2 alike), beyond the error
// that the power routines' own error causes (in the tests: within 4e-7 of
// exact references for the F tests and the correlation, 2e-8 for two proportions).
// Targets within about 1e-4 of 1 inherit a flaw of the noncentral F near 1
// (distributions/noncentral_f.h): past the noncentrality where its sum stops
// at the Poisson mode the computed power jumps to 1 (for 4 groups of 45 at
// level 0.05, from 0.99996 to 1 − 7e-11 at n·λ₁ = 43), so every target in
// between is met there, below the exact answer (n·λ₁ = 47.8 for 0.99999).
// Feed-back: the power at the answer reaches P, always. The effect a relative
// 1e-4 closer to no effect (λ₁·(1 − 1e-4), |ρ|·(1 − 1e-4), or p2 moved by
// 1e-4 of |p2 − p1| towards p1) lies a thousand times the bracket's width below
// its lower end, so its power falls short too unless the computed power falls
// over that stretch, which it did in no case tried (6000 random designs of
// every kind, levels 0.001 to 1, targets from a hair above the level to
// within 1e-8 of 1). At the search's lowest effect (see each routine) the
// second half does not apply.
//
// Cost, in power evaluations: the F tests and the correlation start from a
// normal approximation and take 8 to 13 in typical designs (a median of 14
// and 11 over the random designs above, at most 71); two proportions scan
// each side from its least distance, some 35 for both sides, each a fraction
// of a microsecond. The axes are finite and the bracket halves at least every
// three steps, so no search makes more than about 200 (the F axis spans at
// most some 105 doublings, for df1 in the 10¹⁸). Designs of 10⁷ × 10⁷
// levels take some 0.05 s; at 2³¹ − 1 levels each the noncentral F has no
// digits left and the search ends at once with its failure (code 41). An
// axis with an end that is not finite (a least distance or noncentrality
// that underflows to 0 or overflows) has no answer, and the narrowing ends
// where no double lies between the bracket's ends, so every search ends
// after a bounded number of evaluations.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include "power/f_test.h"
#include "power/proportions_power.h"

namespace quorvan {

// A caller's request to end a search early: asked before each power
// evaluation; once it answers true the search throws SearchStopped. Empty:
// never asked.
using StopRequested = std::function<bool()>;

class SearchStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "the search was stopped"; }
};

// The lower end of the F and correlation searches: the effect whose
// noncentrality, n·λ₁ or pairs·ρ², is this small. Its power exceeds the level
// by less than the routines' error, so a target at or below the level (and
// one a hair above it) is met there and the routine returns that effect.
constexpr double LEAST_SEARCHED_NONCENTRALITY = 1e-6;

// The upper end of the F search, per numerator degree of freedom (times
// max(1, df1)): a design that needs a noncentrality n·λ₁ beyond it has no
// answer (it arises only at extreme levels or targets with a few denominator
// degrees of freedom). The noncentrality needed grows with df1 (about
// df1·(F_crit − 1) with a few df2), so the end scales with it.
constexpr double GREATEST_SEARCHED_NONCENTRALITY = 1e7;

// The bounded searches (|ρ| and p2) come no closer to the end of their
// interval than this fraction of its length U (and never closer than 1e-15,
// so that p2 stays below 1 in doubles): a power not reached there has no answer.
constexpr double NEAREST_APPROACH_TO_END = 1e-12;

// The noncentrality per unit sample size λ₁ at which the F test of `design`
// (its own noncentrality_per_unit is ignored) first reaches `power` with n per
// cell, n·λ₁ being searched from LEAST_SEARCHED_NONCENTRALITY to
// GREATEST_SEARCHED_NONCENTRALITY·max(1, df1).
// Domain: the design's (0 < level < 1, df1 > 0), 0 < power < 1.
// Returns: empty when n < 1 or df2(n) < 1 (no test), or when no n·λ₁ up to
// that end reaches the power (for example a tiny level
// with df2 of 1 or 2); LEAST_SEARCHED_NONCENTRALITY / n when the power is met
// there (a power at or below the level).
// Fails: RoutineFailure from f_test_power, codes 40, 41 (incomplete beta) or
// 50, 51 (its inverse), for a design outside its domain.
std::optional<double> detectable_noncentrality(const FTestDesign& design, std::int32_t n, double power,
                                               const StopRequested& stop = {});

// The |ρ| at which the test of zero correlation at `level` with `pairs` pairs
// first reaches `power`, searched from √(LEAST_SEARCHED_NONCENTRALITY / pairs)
// up to 1 − NEAREST_APPROACH_TO_END: the two-sided test by default, or a
// one-sided one, whose answer is signed as its alternative wants (−|ρ| for
// less; the power falls on the other side, so that side has no answer).
// Domain: 0 < level < 1, 0 < power < 1.
// Returns: empty when pairs < 3 (no degrees of freedom: no test) or when no
// |ρ| in the searched range reaches the power; the lower end itself when the
// power is met there (a power at or below the level).
// Fails: RoutineFailure from correlation_power (code 51 for a level outside [0, 1]).
// Cost: that of correlation_power: where its classic computation stands it
// grows linearly with the pairs (some 40 ms per evaluation at 100 000 pairs);
// from some thousands of pairs on the exact sum mostly takes over, in
// microseconds whatever the pairs.
std::optional<double> detectable_correlation(double level, std::int32_t pairs, double power,
                                             const StopRequested& stop = {},
                                             Alternative alternative = Alternative::two_sided);

// The smallest effect x > 0 at which `power_at_effect(x)` first reaches
// `power`, for a test whose noncentrality is x²·noncentrality_per_effect (the
// t tests' d, the chi-square test's w): searched as the F tests' λ₁, from
// `guess`, between the effects of noncentrality LEAST_SEARCHED_NONCENTRALITY
// and GREATEST_SEARCHED_NONCENTRALITY. Empty when none up to there reaches it.
// Fails as power_at_effect does; throws SearchStopped once `stop` answers true.
std::optional<double> detectable_scale_effect(const std::function<double(double)>& power_at_effect, double power,
                                              double noncentrality_per_effect, double guess,
                                              const StopRequested& stop = {});

// A starting guess for it: (z(1 − α/2) + z(P))/√noncentrality_per_effect.
double normal_detectable_effect(double level, double power, double noncentrality_per_effect);

// The second proportions p2 nearest to p1, one on each side, at which the
// two-sided test of two proportions (first group N1 = `first_size`, second
// r·N1 rounded up, at least 1; r below is the whole groups' N2/N1) first reaches `power`.
struct DetectableProportions {
  std::optional<double> above;  // p2 in (p1, 1)
  std::optional<double> below;  // p2 in (0, p1)
};

// Each side is searched outward from d0 = (r + 1)/(2·r·N1), the distance
// |p2 − p1| at which N1 is half the continuity correction c: there the
// correction cancels the difference, and nearer to p1 the corrected power
// stays below its value at d0 (about α/2), so that stretch is not searched
// (for the uncorrected and arcsine methods it holds powers between α/2 and
// the one at d0, which the search leaves out too). Outward from d0 the power need not
// rise all the way (near 0 or 1 it can fall again), so the search starts at
// d0 and doubles the odds of the distance, and the answer is the first
// crossing of the power over that grid.
// Domain: 0 < level < 1, 0 < p1 < 1, r > 0, 0 < power < 1.
// Returns for each side: empty when N1 < 1 or N2 passes the largest sample
// size, when d0 leaves no room on that side, or when no p2 up to
// NEAREST_APPROACH_TO_END of the end reaches the
// power; p1 ± d0 itself when the power is met there (a small power, about
// α/2 when the two groups' variances are alike). A power that is not a
// number (designs beyond about 1e154, see proportions_power) does not reach.
// Fails: never (the normal routines have no failure).
// The alternative and the method of the proportions test searched
// (a one-sided test reaches the power on the side of its alternative only).
struct ProportionsTest {
  Alternative alternative = Alternative::two_sided;
  ProportionsMethod method = ProportionsMethod::corrected;
};
DetectableProportions detectable_second_proportion(double level, double p1, double ratio, std::int32_t first_size,
                                                   double power, const StopRequested& stop = {},
                                                   const ProportionsTest& test = {});

}  // namespace quorvan

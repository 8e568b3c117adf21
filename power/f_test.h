// The F tests: one-way and two-way analysis of variance, randomized blocks,
// the paired t-test (as an F test with one numerator degree of freedom) and a
// generic F test. Each is a design: the level α, the numerator degrees of
// freedom df1, the denominator degrees of freedom df2(N) at N per cell, and
// the noncentrality per unit sample size λ₁ (the noncentrality at N is N·λ₁).
//
// The power at N is the exact power of the level-α F test:
//   P(F' > F_crit), F' noncentral F(df1, df2(N), N·λ₁),
//   F_crit = ((1 − y)/y)·(df2/df1) with y = I⁻¹(df2/2, df1/2; α),
// the upper α point of the central F found through the inverse incomplete beta.
//
// Accuracy: the powers agree with an independent computation to one unit in
// the fifth decimal while df2 stays below about 10⁴. The inverse finds y to an
// absolute 1e-7 or so, and F_crit multiplies that error by df2, so beyond that
// the fourth decimal drifts, and from df2 near 10⁸ on y no longer moves from
// the inverse's starting clamp and the powers are wrong. The noncentral F
// itself is good to about 1e-7 for df2 up to 100 (distributions/noncentral_f.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "power/plan.h"

namespace quorvan {

// How df2 follows from N. Each form is evaluated in doubles, in the order
// written, since the counts may be as large as 2^31 − 1 and their products
// leave every integer type.
enum class DenominatorForm {
  one_way,                    // (N − 1)·k
  two_way_with_interactions,  // (N − 1)·a·b
  two_way_main_effects,       // a·b·N − a − b + 1
  blocks,                     // (k − 1)·(N − 1); the paired t-test is k = 2
  generic,                    // C1·N − C0
};

struct FTestDesign {
  double level;                   // α, 0 < α < 1
  double numerator_df;            // df1 > 0
  double noncentrality_per_unit;  // λ₁; usable when positive and finite
  DenominatorForm form;
  double groups = 0;    // k, or the levels a of factor A
  double levels_b = 0;  // b, two-way designs
  double c1 = 0;        // generic: df2 = C1·N − C0
  double c0 = 0;

  // df2 at `n` per cell (may be below 1 for small n: no test there).
  double denominator_df(double n) const;
};

// One-way analysis of variance with k ≥ 2 groups of N: df1 = k − 1, df2 = (N − 1)·k.
FTestDesign one_way_design(double level, std::int32_t groups, double noncentrality_per_unit);

// The main effect of factor A (a ≥ 2 levels) in an a × b design (b ≥ 2) with N
// per cell: df1 = a − 1; df2 = (N − 1)·a·b with interactions in the model,
// a·b·N − a − b + 1 without. `noncentrality_per_level` is λ₁ as for a one-way
// design of the a levels; each level has b cells, so the design's λ₁ is b times it.
FTestDesign two_way_design(double level, std::int32_t levels_a, std::int32_t levels_b, bool interactions,
                           double noncentrality_per_level);

// The A × B interaction in an a × b design (a, b ≥ 2) with interactions in
// the model and N per cell: df1 = (a − 1)(b − 1), df2 = (N − 1)·a·b. As for
// two_way_design, `noncentrality_per_level` times b is the design's λ₁ (the
// interaction's Σ(αβ)²/σ² over the cells, or f²·a·b).
FTestDesign two_way_interaction_design(double level, std::int32_t levels_a, std::int32_t levels_b,
                                       double noncentrality_per_level);

// Randomized blocks with k ≥ 2 treatments and N blocks: df1 = k − 1, df2 = (k − 1)·(N − 1).
FTestDesign blocks_design(double level, std::int32_t treatments, double noncentrality_per_unit);

// The two-sided paired t-test with N pairs, as F(1, N − 1): λ₁ = (difference / sd)².
FTestDesign paired_design(double level, double noncentrality_per_unit);

// Any F test with df1 > 0, df2 = C1·N − C0 and noncentrality C·N.
FTestDesign generic_f_design(double level, double numerator_df, double c1, double c0, double c);

// The ways of stating the alternative of the analysis-of-variance designs,
// each giving λ₁:
// - the sum of squared deviations SS of the k effects from their mean
//   (summed in order; 0 when they are all equal, or when their differences
//   underflow), then λ₁ = SS/σ² with σ the within-cell standard deviation;
double effects_sum_of_squares(std::span<const double> effects);
// - k means spread evenly over a range R: SS = ((k³ − k)·h)·h/12, h = R/(k − 1);
double range_sum_of_squares(std::int32_t groups, double range);
double noncentrality_from_sum_of_squares(double sum_of_squares, double sd);
// - the average squared effect over the error variance D: λ₁ = D·k.
double noncentrality_from_effect_ratio(double effect_ratio, std::int32_t groups);

// The paired t-test's λ₁ = (difference / sd)·(difference / sd).
double paired_noncentrality(double difference, double sd);

// Whether a table can be computed: λ₁ positive and finite. It overflows for
// huge effects or a tiny standard deviation and underflows to 0 for tiny
// effects over a huge one.
bool noncentrality_usable(const FTestDesign& design);

// The power at `n` ≥ 1 per cell; empty where df2(n) < 1 (no test). Requires a
// usable noncentrality. The precise power (distributions/precise_f.h),
// within 1e-12 of the exact one, but where classic_f_test_power prints other
// five decimals: there that one, within 1e-7 (some 3 powers in 10⁴).
// Fails: RoutineFailure from the incomplete beta (codes 40, 41, 50, 51) for
// shapes no design within its domain gives; code 41 also where df1 or df2
// passes 10⁸ (no classic check there) and the precise power is not a
// probability (its series, at df in the 10¹⁸, loses every digit).
std::optional<double> f_test_power(const FTestDesign& design, std::int32_t n);

// The power at `n` by the classic computation (the inverse incomplete beta's
// Newton search to an absolute 1e-7, then the Poisson mixture of beta tails),
// checked against a bound on its own error and replaced by the precise power
// where that bound passes 8e-8 and the two differ by more than 5e-8: within
// 1e-7 of the exact power. The tables' printed digits are this power's.
// Empty where df2(n) < 1; fails as f_test_power.
std::optional<double> classic_f_test_power(const FTestDesign& design, std::int32_t n);

// The first N per cell with df2 ≥ 1, by bisection (df2 grows with N in every
// design); the largest sample size when none has a test.
std::int32_t smallest_f_test_size(const FTestDesign& design);

// The table of a design.
// - SizeRange: one row per size of the range where df2 ≥ 1; ends complete.
// - PowerTarget: a large-sample estimate n_est of the size needed (the
//   noncentrality at which a chi-square test with df1 degrees of freedom at
//   level α reaches the power, divided by λ₁) sets the rows searched: from 10
//   below it (5 % below from n_est = 220 on, at least 1), in steps of 1 below
//   an estimate of 500, 10 below 5000, 100 below 50 000, and so on; the rows
//   go up until the first power above the target, where the table ends
//   reached. Where the estimate cannot be computed (levels or targets beyond
//   the chi-square routines, df1 in the billions), reaches the largest size,
//   or lies so far below the size needed that the walk would pass 10 000
//   rows, the exact smallest size is found by doubling and bisection on the
//   power, and the rows go from 4 below it. The table ends out_of_reach,
//   with no row, where no size up to the largest reaches the target: the
//   same answer as the catalogue's size search.
// An unusable noncentrality ends noncentrality_unusable before anything else.
TableOutcome f_test_table(const FTestDesign& design, const Plan& plan, TableObserver& observer,
                          const WorkLimits& limits = {});

}  // namespace quorvan

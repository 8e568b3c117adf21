// The power of a test whose statistic is (approximately) normal: the common
// last step of the methods written as a normal approximation (Fisher's z,
// Steiger's tests, the Wald tests of regression coefficients, Noether's
// rank tests).
#pragma once

#include "power/plan.h"

namespace quorvan {

// With Z normal with mean `shift` and standard deviation `spread` under the
// alternative, and N(0, 1) under the null: two-sided
// Φ((shift − z(α/2))/spread) + Φ((−shift − z(α/2))/spread), greater
// Φ((shift − z(α))/spread), less Φ((−shift − z(α))/spread), z(p) the upper
// p point. Domain: 0 < level < 1, spread > 0. Accuracy: that of
// normal_probability_below, a few units of rounding.
// Fails: RoutineFailure with code 51 for a level outside (0, 1).
double normal_test_power(double level, Alternative alternative, double shift, double spread = 1.0);

// A sample-size formula of the form √N·|Δ| = z·a + z(β)·b solved for the
// power: Φ((√N·Δ' − z·a)/b), with z = z(α/2) and Δ' = |Δ| two-sided, z = z(α)
// and Δ' = Δ (greater) or −Δ (less) one-sided. One tail only, as such
// formulas are written (Hsieh; Signorini; Zhu and Lakkis; Noether).
// `scaled_effect` is √N·Δ. Fails: code 51 for a level outside (0, 1).
double formula_power(double level, Alternative alternative, double scaled_effect, double null_root,
                     double alternative_root);

}  // namespace quorvan

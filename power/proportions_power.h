// The power of the two-sided test of equal proportions in two independent
// groups, by the normal approximation with a continuity correction, and the
// first-group size at which a power target is reached.
#pragma once

#include <cstdint>
#include <optional>

#include "power/plan.h"

namespace quorvan {

// One round's alternative and what follows from it. The first group has N1
// subjects, the second r·N1.
struct ProportionsDesign {
  double level;       // α of the two-sided test
  double first;       // p1
  double second;      // p2
  double ratio;       // r, group 2 to group 1
  double difference;  // d = |p2 − p1|
  double pooled;      // p̄ = (r·p2 + p1)/(r + 1)
  double correction;  // c = (r + 1)/(r·d): the continuity correction in first-group subjects
  Alternative alternative = Alternative::two_sided;  // greater: p2 > p1; less: p2 < p1
  bool corrected = true;  // false: the plain normal approximation (n_eff = N1)
};

// Domain: 0 < level < 1; 0 < p1, p2 < 1 with p1 ≠ p2; r > 0.
ProportionsDesign make_proportions_design(double level, double first, double second, double ratio);

// The same with a one-sided alternative, or without the continuity
// correction: a one-sided test takes z(1 − α) for z(1 − α/2) and the signed
// difference (p2 − p1 for greater, p1 − p2 for less) for d in the power and
// the size below; the uncorrected test takes n_eff = N1 and n_est itself.
ProportionsDesign make_proportions_design(double level, double first, double second, double ratio,
                                          Alternative alternative, bool corrected);

// Power with N1 = `first_size` ≥ 1: the effective size n_eff = N1 − c + c²/(4·N1)
// (the size that the continuity correction enlarges to N1, when N1 ≥ c/2), then
// P(Z > x) with x = (z(1 − α/2)·√((r + 1)·p̄·(1 − p̄)) − d·√(r·n_eff)) /
// √(r·p1·(1 − p1) + p2·(1 − p2)): the uncorrected test with n_eff and r·n_eff
// subjects, on the side of the alternative only. n_eff is exactly 0 at
// N1 = c/2; a negative value from rounding there is taken as 0. Accuracy:
// that of the normal routines, about 1e-8. Extreme designs (r or c beyond
// about 1e154) can make the result not a number, which prints as asterisks.
double proportions_power(const ProportionsDesign& design, std::int32_t first_size);

// N1 for a power target (0 < target < 1): n_est = X² with
// X = (z(1 − α/2)·√((r + 1)·p̄·(1 − p̄)) − z(1 − target)·√(r·p1·(1 − p1) + p2·(1 − p2))) / (√r·d),
// enlarged by the continuity correction to n_cc = (n_est/4)·(1 + √(1 + 2c/n_est))²
// and rounded up (within 1e-6). When X is exactly 0 (a target below one half
// that the uncorrected test meets with no subjects) n_cc is the limit of the
// correction as n_est falls to 0, c/2. Empty when N1 would pass the largest
// sample size (or cannot be computed at all).
std::optional<std::int32_t> proportions_first_size(const ProportionsDesign& design, double target);

// N2 = r·N1 rounded up, a product within 1e-6 above a whole number taken as
// that number, and at least 1. Empty when it would pass the largest sample
// size (power/second_group.h says from which N1 on).
std::optional<std::int32_t> second_group_size(double ratio, std::int32_t first_size);

// The table of a design, by the first group's size N1; each row also carries N2.
// - SizeRange: one row per N1 of the range; ends complete.
// - PowerTarget: one row, at proportions_first_size, ending reached there; or
//   out_of_reach with no row when that size is empty.
TableOutcome proportions_table(const ProportionsDesign& design, const Plan& plan, TableObserver& observer,
                               const WorkLimits& limits = {});

}  // namespace quorvan

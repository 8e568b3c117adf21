// The power of the test of equal proportions in two independent groups, by
// three large-sample methods, and the first-group size at which a power
// target is reached.
#pragma once

#include <cstdint>
#include <optional>

#include "power/plan.h"

namespace quorvan {

// How the test is approximated. The first group has N1 subjects, the second
// N2 = r·N1 rounded up and at least 1 (second_group_size); the formulas take
// the ratio of those whole groups, N2/N1, for r, except the dialogue's
// classic one, which takes r as given.
enum class ProportionsMethod {
  // The normal approximation of p̂2 − p̂1 with the continuity correction
  // ½·(1/N1 + 1/n2) taken off the observed difference (Fleiss, Levin and Paik,
  // section 4.3; Yates).
  corrected,
  // The same without the correction: the plain two-sample z test.
  uncorrected,
  // The normal approximation of 2·arcsin√p̂2 − 2·arcsin√p̂1, whose variance is
  // 1/N1 + 1/n2 whatever the proportions (Cohen's h).
  arcsine,
  // The console dialogue's table: the corrected formula with the effective
  // size N1 − c + c²/(4·N1) (squared, so it rises again below N1 = c/2),
  // z(1 − α/2) from Algorithm AS 70 and the size from its closed form. Kept
  // as it is, digit for digit, for the dialogue alone.
  dialogue_classic,
};

// One round's alternative and what follows from it.
struct ProportionsDesign {
  double level;       // α
  double first;       // p1
  double second;      // p2
  double ratio;       // r, group 2 to group 1
  double difference;  // d = |p2 − p1|
  double pooled;      // p̄ = (r·p2 + p1)/(r + 1)
  double correction;  // c = (r + 1)/(r·d): the continuity correction in first-group subjects
  Alternative alternative = Alternative::two_sided;  // greater: p2 > p1; less: p2 < p1
  ProportionsMethod method = ProportionsMethod::corrected;
};

// Domain: 0 < level < 1; 0 < p1, p2 < 1 with p1 ≠ p2; r > 0. The first form
// is the two-sided corrected test; `corrected` false is the uncorrected one.
ProportionsDesign make_proportions_design(double level, double first, double second, double ratio);
ProportionsDesign make_proportions_design(double level, double first, double second, double ratio,
                                          Alternative alternative, bool corrected);
ProportionsDesign make_proportions_design(double level, double first, double second, double ratio,
                                          Alternative alternative, ProportionsMethod method);

// The method's name as an answer shows it.
const char* proportions_method_name(ProportionsMethod method);

// Power with N1 = `first_size` ≥ 1, the chance that the test rejects on the
// side of its alternative (for the two-sided test, on the side of the true
// difference, at α/2: the textbook formula, which leaves out the rejections
// on the other side, at most α/2 and vanishing as the power grows), with r
// the whole groups' N2/N1 (not a number where N2 passes the largest size):
//   normal approximations: Φ((Δ·√(r·N1) − k − z·√((r + 1)·p̄·(1 − p̄))) / √(r·p1·(1 − p1) + p2·(1 − p2)))
//     with k = (r + 1)/(2·√(r·N1)) corrected, 0 uncorrected;
//   arcsine: Φ(H·√(N1·r/(r + 1)) − z), H = 2·arcsin√p2 − 2·arcsin√p1;
// Δ (H) is the signed difference on the side of the alternative (p2 − p1 for
// greater, p1 − p2 for less, |p2 − p1| two-sided), z the upper α point
// (α/2 two-sided) taken from the tail. The correction only lowers the power,
// and a one-sided test against the other side stays below its level unless
// the groups' variances differ much (r far from 1).
// Accuracy: against the closed forms at 40 digits (mpmath; 3 240 powers over
// levels 1e-300 to 0.5, N1 1 to 2^31 − 1, r 0.01 to 1000, p from 0.001 to
// 0.999, tests/power/proportions_fidelity_test.cpp): within 1.3e-12
// absolutely and 1.3e-10 relatively (the powers near 1e-300 at tiny levels);
// the quantile and Φ are Boost.Math's, to a few units in the last place.
// dialogue_classic: that of AS 66 and AS 70, about 1e-8, and a quantile of
// 0 below levels of about 2e-16. Extreme designs (r or c beyond about 1e154) can make the
// result not a number, which prints as asterisks.
double proportions_power(const ProportionsDesign& design, std::int32_t first_size);

// The smallest N1 whose power reaches the target (0 < target < 1), found by
// bisection on the power above, which rises with N1 except for a one-sided
// test against the other side (rising to the peak at N1 = c/2 corrected, at
// N1 = 1 otherwise, then falling), searched up to its peak. Empty when no N1
// up to the largest one with a second group (largest_first_size) reaches the target.
// dialogue_classic: n_est = X² with
// X = (z(1 − α/2)·√((r + 1)·p̄·(1 − p̄)) − z(1 − target)·√(r·p1·(1 − p1) + p2·(1 − p2))) / (√r·d),
// enlarged by the continuity correction to n_cc = (n_est/4)·(1 + √(1 + 2c/n_est))²
// and rounded up (within 1e-6); when X is exactly 0, n_cc is the limit c/2.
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

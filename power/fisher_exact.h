// Fisher's exact test of two independent proportions: its exact power,
// Σ over both binomials of 1{p-value ≤ α}, with no normal approximation.
#pragma once

#include <cstdint>
#include <optional>

#include "power/design_refusal.h"
#include "power/detectable_effect.h"
#include "power/plan.h"

namespace quorvan {

// Group 1 of N1 with proportion p1, group 2 of N2 = ratio·N1 rounded up
// with p2. Domain (fisher_refusal): 0 < level < 1, 0 < p1, p2 < 1, p1 ≠ p2,
// ratio > 0; greater tests p2 > p1, less p2 < p1 (group 2 against group 1,
// as for the other tests of two groups).
struct FisherDesign {
  double level;
  double p1;
  double p2;
  double ratio = 1;
  Alternative alternative = Alternative::two_sided;
};

std::optional<DesignRefusal> fisher_refusal(const FisherDesign& design);

// The power at N1, and the attained level: the rejection probability when
// both groups have the pooled proportion (N1·p1 + N2·p2)/(N1 + N2).
// The test: given the margin s = x1 + x2, x1 is hypergeometric; greater
// rejects when P(X1 ≤ x1 | s) ≤ α, less when P(X1 ≥ x1 | s) ≤ α, two-sided
// when the tables of that margin no more probable than the observed one
// (within a relative 1e-7, so that equal probabilities computed apart stay
// equal) have a total probability ≤ α.
// Method: for each margin the hypergeometric probabilities, relative to the
// mode's, by their ratio recurrence outward until they fall below 1e-17 of
// it (or a thousandth of a level below 1e-14: the tables beyond, in either
// tail, have p-values below that and are in the region of the level); the
// region is the tables taken in increasing probability from the two ends
// while the running p-value stays within α (the hypergeometric is unimodal,
// so the region is both tails); its binomial weights b1(x1)·b2(s − x1) are
// summed. Margins and counts whose binomial probabilities are below 1e-17
// of the largest are skipped (the power left out is of that order).
// Cost: grows as N1 + N2 (some 17 standard deviations of margins, with as
// many tables each): some 1 ms of CPU at 1 000 per group; the size search
// (power/sized_power.h, its scan shared between the engine's threads) for
// power 0.8 at p1 = 0.6, p2 = 0.4 some 30 ms of CPU (first N1 102, checked
// to 204; 10 ms on two cores), at 0.5 against 0.4 some 0.35 s (first 404,
// checked to 808; 0.17 s on two cores; 0.53 s of CPU with the pruning at
// 1e-30 in place of 1e-17) (bench/exact_tests_bench.cpp).
// Accuracy: within 1e-13 of exact rational enumeration, levels down to 1e-20
// (tests/power/fisher_exact_test.cpp).
// Domain: any level in (0, 1).
// Empty where N2 would pass the largest sample size.
struct FisherAnswer {
  double power;
  double attained_level;
};
std::optional<FisherAnswer> fisher_answer(const FisherDesign& design, std::int32_t first_size);

// The p2 nearest to p1, above and below (for the sides the alternative
// tests: greater looks above p1, less below), at which the power at N1
// reaches the target: bisection between p1 and 0 or 1 (60 halvings). The
// power need not rise strictly with the distance (a discrete test), so the
// answer is a crossing, found as its bracket closes; empty for a side whose
// end falls short. Throws SearchStopped once `stop` answers true (asked
// before each power).
struct DetectableSecondProportion {
  std::optional<double> above;
  std::optional<double> below;
};
DetectableSecondProportion fisher_detectable_p2(const FisherDesign& design, std::int32_t first_size, double target,
                                                const StopRequested& stop = {});

inline constexpr const char* FISHER_METHOD = "Fisher's exact test, exact unconditional power";

}  // namespace quorvan

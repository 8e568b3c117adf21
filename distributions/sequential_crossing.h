// Crossing probabilities of a group-sequential test: the standardized
// statistics Z_1, …, Z_K observed at information fractions 0 < t_1 < … < t_K,
// jointly normal with E[Z_k] = θ·√t_k and Cov(Z_j, Z_k) = √(t_j/t_k) (j ≤ k),
// that is Z_k = B(t_k)/√t_k for a Brownian motion B with drift θ. At each
// look the test continues while lower_k < Z_k < upper_k and stops otherwise,
// and stops as well where |Z_k| < inner_k (a two-sided design's region of
// futility), when inner_k > 0: it then continues on two intervals.
//
// Method: recursive numerical integration (Armitage, McPherson and Rowe,
// 1969, in the form of Jennison and Turnbull, 2000, ch. 19). The density of
// Z_k on the paths that have continued so far is carried from look to look
// by f_k(z) = ∫ f_{k−1}(u)·(√t_k/√Δ)·φ((z√t_k − u√t_{k−1} − θΔ)/√Δ) du,
// Δ = t_k − t_{k−1}, and the probability of stopping above upper_k is
// ∫ f_{k−1}(u)·Φ̄((upper_k·√t_k − u√t_{k−1} − θΔ)/√Δ) du (below alike).
// Each integral is a composite 20-point Gauss–Legendre rule on the
// continuation interval cut to θ√t_k ± 8 (f_k is at most the unconditional
// density φ(z − θ√t_k), so the cut loses less than 1.3e-15), in panels no
// wider than 7 standard deviations of the narrower of the two kernels that
// touch the look (√(Δ/t_k) before it and after it) and 7 in z; the
// kernel's terms beyond 9 standard deviations (below 1e-18) are skipped.
//
// Accuracy: within 5e-16 of 20-digit nested quadrature for K ≤ 3
// (tests/reference/sequential_crossing_reference.py), and within 1e-12 of
// the same integrals with panels four times narrower for K up to 20, uneven
// steps and futility bounds (tests/power/group_sequential_test.cpp).
// Cost: O(K·n·m) kernel evaluations, n the nodes of a look (40 to 60 for a
// look at unit scale, some 150 for steps of 1/20) and m those within the
// kernel's reach: some 0.05 ms per pass over three looks, 2 ms over twenty.
// An inner region splits the continuation interval in two, each integrated
// by its own panels, so its edges cost no accuracy (the same check of
// finer panels holds with it).
// Domain: fractions increasing in (0, 1]; bounds may be infinite, and
// lower_k ≥ upper_k stops every path; θ finite. Fails: RoutineFailure 60 for
// fractions that do not increase from 0, 61 for a bound that is NaN.
#pragma once

#include <cstddef>
#include <vector>

namespace quorvan {

// The region of continuation at one look: the test stops when Z ≤ lower or
// Z ≥ upper (±infinity for no bound on that side), or when |Z| < inner
// (0: no inner region).
struct ContinuationBounds {
  double lower;
  double upper;
  double inner = 0;
};

// The probabilities of stopping at a look, having continued at every
// earlier one: above its upper bound, below its lower bound, and inside
// its inner region (|Z| < inner).
struct LookStopping {
  double above;
  double below;
  double inside = 0;
};

// The paths of Z that have continued through the looks passed so far, as
// their density at quadrature nodes, ready for the next look. Built before
// the first look (at t = 0, all the mass at Z = 0), so the first look is a
// step like any other.
class ContinuingPaths {
 public:
  // Fails: RoutineFailure 60 when `timing` is empty, does not start above 0
  // or does not increase.
  // `resolution` divides the panels' width: 1 is the accuracy stated above;
  // more checks the rule's convergence; less (down to 1/4) is a cheaper
  // rough rule for the first steps of a search (some 1e-7 at 1/2).
  // Fails: RoutineFailure 60 also for a resolution outside [1/4, 16].
  ContinuingPaths(std::vector<double> timing, double drift, double resolution = 1);

  // The looks passed so far (0 before the first).
  std::size_t looks_passed() const { return passed_; }

  // At the next look: the probability of continuing until then and stopping
  // above `upper` (or below `lower`) there, and the density of that
  // probability in the bound (−d/d upper of stopping_above).
  // stopping_inside: … and stopping with |Z| < inner (0 for inner ≤ 0).
  double stopping_above(double upper) const;
  double stopping_below(double lower) const;
  double stopping_inside(double inner) const;
  double stopping_above_density(double upper) const;

  // Passes the next look, continuing in (lower, upper) outside [−inner,
  // inner] (no path continues when lower ≥ upper). Fails: RoutineFailure 61
  // when a bound is NaN; 60 when every look is passed.
  void pass(double lower, double upper, double inner = 0);

 private:
  double next_time() const;
  // (bound·√t_next − u·√t − θΔ)/√Δ at node u, bound standardized for the step.
  double step_argument(double bound, double node) const;

  std::vector<double> timing_;
  double drift_;
  double resolution_;
  std::size_t passed_ = 0;
  double time_ = 0;                 // t of the last look passed
  std::vector<double> nodes_;       // z at the quadrature nodes, increasing
  std::vector<double> weighted_;    // quadrature weight × density at each node
};

// The probabilities of stopping at each look of a whole design (one entry
// per look, as many as `bounds`, which must match `timing`).
std::vector<LookStopping> stopping_probabilities(const std::vector<double>& timing,
                                                 const std::vector<ContinuationBounds>& bounds, double drift,
                                                 double resolution = 1);

}  // namespace quorvan

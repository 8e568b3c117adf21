// The upper tail of the noncentral F distribution: the power of an F test.
#pragma once

#include <span>

namespace quorvan {

// P(F' > f) for F' noncentral F with df1 and df2 degrees of freedom and
// noncentrality lambda (the mixing Poisson distribution has mean lambda/2).
// Method: 1 minus the Poisson mixture Σ w(k)·I_y(df1/2 + k, df2/2) with
//   y = df1·f/(df1·f + df2), summed outward from the Poisson mode; a pass ends at
//   a log-weight below -80 or a term below 1e-10. Not clamped to [0, 1].
//   The beta ratios of a pass are computed a batch at a time (1, 2, 4, ... up
//   to 32 terms) and added one by one in the order above, so every result is
//   bit for bit that of taking the terms one at a time.
// Accuracy: about 1e-7 for df2 up to 100. The beta ratios' series remainder
//   grows with df2 at the usual f (measured: 6e-6 at df2 = 1e4, 6e-5 at 1e5),
//   and the Poisson weights carry the rounding of k·ln(lambda/2), some
//   1e-16·lambda·ln(lambda) in their logarithm. Below the mode the beta ratios
//   grow again, so when the terms at the mode are already negligible (a power
//   near 1) the downward pass ends there and the lower terms are never looked
//   at: their mass, at most the true P(F' ≤ f), is left out (at the 5 % point
//   of F(1, 1000) with lambda = 31.67 the result is 0.9999999999, the true
//   power 0.99987).
// Domain: f ≥ 0, df1 > 0, df2 > 0, lambda > 0; arguments are not checked, and
//   bad ones throw RoutineFailure with incomplete_beta's codes 40 and 41. If df1·f
//   overflows, y is taken as its limit 1.
// Edges: lambda = 0 gives the central tail 1 - I_y(df1/2, df2/2); a negative or
//   NaN lambda gives NaN. Where lambda/2 + 0.499999 reaches 2^31 (the mode no
//   longer fits the 32-bit term index) or lambda is +∞, the result is the limit
//   for lambda → ∞: 1 when y < 1, 0 when y rounds to 1. It is the exact tail to
//   within 1e-11 whenever df1·f ≤ lambda/100.
double noncentral_f_tail(double f, double df1, double df2, double lambda);

// A tail with a bound on the Poisson mass its passes left out.
struct BoundedTail {
  double value;     // noncentral_f_tail's result, the very double
  double unsummed;  // ≥ the mixture terms not summed (0 for the central and limiting cases)
};

// noncentral_f_tail with the bound of MixturePass::unsummed_bound
// (distributions/poisson_mixture.h) for both passes: where it exceeds the
// accuracy wanted, the passes stopped before the mass of the lower terms was
// spent (a power near 1), and the tail must be summed in full elsewhere.
// Fails as noncentral_f_tail.
BoundedTail noncentral_f_tail_bounded(double f, double df1, double df2, double lambda);

// The arguments of one tail P(F' > f), as for noncentral_f_tail.
struct NoncentralFTail {
  double f;
  double df1;
  double df2;
  double lambda;
};

// One tail of a batch, or the return code with which computing it failed
// (0 when `value` holds).
struct TailProbability {
  double value;
  int failure;
  double unsummed = 0.0;  // as BoundedTail::unsummed
};

// Many tails at once, for the rows of a power table: out[i] is
// noncentral_f_tail_bounded(tails[i]...), or the code (40, 41) it would
// throw; tails and out have the same size.
void noncentral_f_tails(std::span<const NoncentralFTail> tails, std::span<TailProbability> out);

}  // namespace quorvan

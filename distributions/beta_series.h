// The power series of the incomplete beta ratio (Algorithm AS 63), one ratio
// at a time. Used by incomplete_beta.cpp and noncentral_f.cpp; not part of
// the program's interface.
//
// The series of I_x(p, q) is one dependent chain: each term is the last one
// times two factors, divided by a third,
//   term = term·temp·rx/(pp + ai),
// taken in the published order with no fused multiply-add, so that every sum
// is bit for bit that of the plain transcription (tests/support).
#pragma once

#include <cstdint>

namespace quorvan {

// One ratio I_x(p, q) set up for its series: the tail it is summed on (the one
// with x·(p + q) ≤ p) and the reduction formulae's state before the first term.
struct BetaSeries {
  double xx;          // the point on that tail: x, or 1 - x when complemented
  double cx;          // the other one: 1 - x, or x
  double pp;          // the shapes on that tail: p and q, or q and p
  double qq;
  double psq;         // p + q
  double rx;          // the factor of the first ns terms: xx/cx (xx when ns = 0)
  std::int64_t ns;    // terms before the factor changes to xx (saturates at 2^63 - 1)
  bool complemented;  // the series runs on the upper tail: I = 1 - ratio
};

// True for shapes the beta ratio accepts: p, q > 0 with a finite sum.
bool usable_beta_shapes(double p, double q);

// The return code of I_x(p, q) at these arguments: 40 when the shapes are not
// usable (tested first), 41 when x is outside [0, 1] or NaN, 0 when I_x(p, q)
// can be computed.
int beta_ratio_failure(double x, double p, double q);

// ln B(p, q) = ln Γ(p) + ln Γ(q) - ln Γ(p + q), given ln Γ(q): one taken for
// many p is taken once. Never fails.
double log_beta(double p, double q, double log_gamma_q);

// The series of I_x(p, q). Requires 0 < x < 1 and usable shapes.
BetaSeries start_beta_series(double x, double p, double q);

// The sum of the series: 1 + Σ term, up to the first term with
// |term| ≤ 1e-8 and |term| ≤ 1e-8·sum (that term included). Never fails.
double sum_beta_series(const BetaSeries& series);

// I_x(p, q) from the sum of its series:
//   sum·exp(pp·ln xx + (qq - 1)·ln cx - ln B(p, q))/pp,
// subtracted from 1 when the series ran on the upper tail. The logarithms are
// the caller's, so that one taken for many ratios is taken once.
double finish_beta_series(const BetaSeries& series, double sum, double log_xx, double log_cx,
                          double log_beta);

}  // namespace quorvan

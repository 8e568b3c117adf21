// The density of the sample correlation coefficient R at many abscissae at
// once, for one number of pairs n and one population correlation rho. Used by
// correlation.cpp; not part of the program's interface.
//
// Every value is bit for bit the one of the scalar recurrence
//   f_j = ((2j - 5)/(j - 3))·c1·f_(j-1) + ((j - 3)/(j - 4))·c2·f_(j-2),  j = 5..n,
// started from the closed-form densities f_3 and f_4 (see correlation_density):
// the same operations on the same doubles in the same order, with no fused
// multiply-add and no reassociation. What is faster is only how the work is laid
// out:
// - the coefficients (2j - 5)/(j - 3) and (j - 3)/(j - 4) do not depend on the
//   abscissa and are divided out once per object (for n up to 2^21; beyond that
//   a block at a time, to bound the memory), not once per step and abscissa;
// - the recurrences of many abscissae advance together, several vectors of
//   independent chains per loop (AVX when the processor has it, chosen at run
//   time; SSE2 otherwise), so that the latency of one chain's dependent
//   multiplications is hidden;
// - a large batch is shared between threads, one per processor, in tasks of a
//   few vectors taken by whichever thread is free.
// Each step costs four multiplications and an addition per abscissa; with
// enough abscissae the multiplier units are the limit.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "distributions/vector_units.h"

namespace quorvan {

class CorrelationDensities {
 public:
  // Densities of R for n pairs and population correlation rho.
  CorrelationDensities(std::int32_t n, double rho, VectorUnits units = VectorUnits::widest);

  // densities[i] = correlation_density(n, abscissae[i], rho) for every i; the
  // two spans have the same size.
  void evaluate(std::span<const double> abscissae, std::span<double> densities) const;

  // The density at one abscissa.
  double at(double abscissa) const;

 private:
  std::int32_t n_;
  double rho_;
  VectorUnits units_;
  // (2j - 5)/(j - 3) and (j - 3)/(j - 4) interleaved for j = 5..n; empty when
  // n is too large to keep them all.
  std::vector<double> coefficients_;
};

// The density at a single abscissa, the coefficients divided out step by step:
// their divisions overlap the latency of the one chain, so one value costs no
// more than with a table, and no table is built.
double correlation_density_alone(std::int32_t n, double r, double rho);

}  // namespace quorvan

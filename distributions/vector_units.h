// The choice of vector instructions for the routines that run many independent
// recurrences side by side (the correlation densities). Every choice
// gives the same doubles: the lanes of a vector round exactly as scalar code.
#pragma once

namespace quorvan {

// Which vector instructions run the recurrences: the widest the processor has
// (AVX-512 or AVX, chosen at run time), AVX at most, or the SSE2 of every
// x86-64 processor (the last two for the tests of those paths).
enum class VectorUnits { widest, avx, baseline };

// True when `units` allows AVX and the processor has it.
inline bool use_avx(VectorUnits units) {
#if defined(__x86_64__) || defined(__i386__)
  return units != VectorUnits::baseline && __builtin_cpu_supports("avx");
#else
  (void)units;
  return false;
#endif
}

// True when `units` asks for the widest vectors and the processor has AVX-512
// (its foundation instructions).
inline bool use_avx512(VectorUnits units) {
#if defined(__x86_64__) || defined(__i386__)
  return units == VectorUnits::widest && __builtin_cpu_supports("avx512f");
#else
  (void)units;
  return false;
#endif
}

}  // namespace quorvan

// The choice of vector instructions for the routines that run many independent
// recurrences side by side (correlation densities, beta series). Either choice
// gives the same doubles: the lanes of a vector round exactly as scalar code.
#pragma once

namespace quorvan {

// Which vector instructions run the recurrences: the widest the processor has
// (AVX, chosen at run time), or the SSE2 of every x86-64 processor (for the
// tests of that path).
enum class VectorUnits { widest, baseline };

// True when `units` asks for the widest vectors and the processor has AVX.
inline bool use_avx(VectorUnits units) {
#if defined(__x86_64__) || defined(__i386__)
  return units == VectorUnits::widest && __builtin_cpu_supports("avx");
#else
  (void)units;
  return false;
#endif
}

}  // namespace quorvan

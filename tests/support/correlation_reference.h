// Powers of the test of zero correlation at 40 digits, with the critical
// square of r (tests/reference/correlation_reference.py, mpmath): the
// independent reference of the correlation fidelity test and of
// bench/correlation_accuracy.cpp.
#pragma once

#include <cstdint>

namespace quorvan {

struct CorrelationReference {
  std::int32_t pairs;
  double level;
  double rho;
  double power;
  double critical_square;
};

inline constexpr CorrelationReference CORRELATION_REFERENCES[] = {
#include "../reference/correlation_reference.inc"
};

}  // namespace quorvan

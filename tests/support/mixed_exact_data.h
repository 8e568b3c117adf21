// The mixed designs of the "exact data" references (tests/reference/
// mixed_exact_data_reference.py): data sets whose sample means and covariance equal
// the population's, analysed by an ordinary analysis of variance, give each
// effect's noncentrality, epsilons and powers exactly.
#pragma once

#include <cstdint>

#include "power/mixed_design.h"

namespace quorvan {

struct ExactDataDesign {
  MixedDesign design;
  std::int32_t subjects;
};

inline const ExactDataDesign EXACT_DATA_DESIGNS[] = {
#include "reference/mixed_exact_data_designs.inc"
};

// One effect of design number `design`.
struct ExactDataEffect {
  int design;
  const char* name;
  double lambda, epsilon, epsilon_hf, uncorrected, greenhouse_geisser, huynh_feldt;
};

inline const ExactDataEffect EXACT_DATA_EFFECTS[] = {
#include "reference/mixed_exact_data_effects.inc"
};

}  // namespace quorvan

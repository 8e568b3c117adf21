// One-way analysis of covariance: K groups, Q covariates, N subjects in all.
// The test of the groups after adjusting for the covariates is an F test with
//   λ = f²·N, df1 = K − 1, df2 = N − K − Q,
// f the Cohen's f of the adjusted group means (their standard deviation over
// the residual standard deviation); its power is the exact noncentral F tail.
// With Q = 0 it is the one-way analysis of variance with N/K per group.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "power/detectable_effect.h"
#include "power/noncentral_f_test.h"

namespace quorvan {

struct AncovaDesign {
  double level;             // α, 0 < α < 1
  std::int32_t groups;      // K ≥ 2
  std::int32_t covariates;  // Q ≥ 0
  double f;                 // ≥ 0
};

// What is wrong with a design (fields level, groups, covariates, f); empty when nothing is.
std::optional<FieldRefusal> ancova_refusal(const AncovaDesign& design);

// The least N with a test: K + Q + 1.
std::int32_t ancova_least_subjects(const AncovaDesign& design);

NoncentralFTest ancova_test(const AncovaDesign& design, std::int32_t subjects);

// The power at N; empty below the least N. Fails as noncentral_f_test_power.
std::optional<double> ancova_power(const AncovaDesign& design, std::int32_t subjects);

// The smallest f whose power at N reaches `power` (detectable_scale_effect);
// empty below the least N or where none up to the search's end does.
std::optional<double> detectable_ancova_f(const AncovaDesign& design, std::int32_t subjects, double power,
                                          const StopRequested& stop = {});

inline constexpr const char* ANCOVA_METHOD = "exact noncentral F";

}  // namespace quorvan

// The session and its dialogues: the record of a round's answers and the
// routines that ask for them.
#pragma once

#include <array>
#include <cstdint>

#include "power/catalogue.h"
#include "power/plan.h"

namespace quorvan {

// The answers of a round. One instance lives for the whole run and is never
// reset: every answer is the default of the same question in the next round.
struct RoundSettings {
  std::int32_t mode = 1;                            // 1 to 7
  double level = static_cast<double>(0.05F);        // α; 0.05 in single precision, widened
  double required_power = static_cast<double>(0.8F);  // < 1: a power target; >= 1: the starting size
  std::int32_t start_size = 0;
  std::int32_t largest_size = 0;
  std::int32_t increment = 0;
  std::int32_t groups = 2;             // k; the levels of factor A in mode 2; 2 after mode 4
  std::int32_t factor_a_levels = 2;
  std::int32_t factor_b_levels = 2;
  bool interactions = false;           // mode 2
  std::int32_t method = 2;             // how the alternative is given: 1 to 3
  std::array<double, MAX_EFFECTS> effects{};
  double range = 0;
  double sd = 0;                       // within-cell sd (modes 1-3) = sd of the difference (mode 4)
  double effect_ratio = 0;
  double expected_difference = 0;
  double numerator_df = 0;             // df1
  double c1 = 0;                       // df2 = c1·N − c0 in mode 5 (whole numbers)
  double c0 = 0;
  double noncentrality_per_unit = 0;   // λ₁: the noncentrality at N is N·λ₁
  double alternative_correlation = 0;  // ρ, mode 6
  double first_proportion = 0;         // mode 7
  double second_proportion = 0;
  double size_ratio = 1.0;             // group 2 to group 1
};

// The program: banner, transcript offer, then rounds until the user stops.
// Returns the exit status. `limits` bound the tables' work (for fuzzing and
// tests); users get none.
int run_session(int argc, char** argv, const WorkLimits& limits = {});

// The mode, the level, the required power or starting size, and for a size
// range the largest size and the increment.
void ask_common_settings(RoundSettings& settings);

// Modes 1 to 3: the design's size, then the alternative, then the F-test table.
void ask_factorial_design(RoundSettings& settings, const WorkLimits& limits);

// The way of giving the alternative and its questions; sets noncentrality_per_unit.
void ask_alternative(RoundSettings& settings);

// Mode 4: expected difference and its standard deviation, then the F-test table.
void ask_paired_t(RoundSettings& settings, const WorkLimits& limits);

// Mode 5: numerator df, C1, C0 and C, then the F-test table.
void ask_generic_f(RoundSettings& settings, const WorkLimits& limits);

// Mode 6: ρ, then the power of the two-sided test of zero correlation.
void ask_correlation_test(RoundSettings& settings, const WorkLimits& limits);

// Mode 7: the two proportions and the ratio of group sizes, then the power of
// the two-sided normal test with continuity correction.
void ask_proportions_test(RoundSettings& settings, const WorkLimits& limits);

}  // namespace quorvan

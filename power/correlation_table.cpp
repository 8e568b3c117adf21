// Mode 6: the power of the two-sided test of zero correlation against a
// stated correlation ρ, over a range of sample sizes or up to a power target.
#include <cmath>
#include <string>

#include "dialogue/core/answers.h"
#include "dialogue/core/fields.h"
#include "dialogue/core/progress.h"
#include "dialogue/core/question.h"
#include "power/correlation_power.h"
#include "power/power.h"
#include "power/table_rows.h"

namespace quorvan {
namespace {

// ρ: |ρ| < 1, and never 0, also not as a kept default.
void ask_alternative_correlation(RoundSettings& s) {
  ask_until({"", " Enter the correlation coefficient",
             "    at the alternative [" + format_fixed(s.alternative_correlation, 5, 3) + "]:  "},
            [&] {
              const auto [ok, x] = read_number();
              if (!ok || std::fabs(x) >= 1) return false;
              if (x != 0) s.alternative_correlation = x;
              if (s.alternative_correlation == 0) return false;
              echo(format_general(s.alternative_correlation));
              return true;
            });
}

// The powers of one round. A computation at a large sample size can take
// long, so at a terminal the size being computed is shown on standard error
// after a second; that line is cleared before anything reaches the console.
class CorrelationPowers {
 public:
  CorrelationPowers(double level, double rho) : level_(level), rho_(rho) {}

  double at(std::int32_t pairs) {
    progress_.show("Computing the power at a sample size of " + std::to_string(pairs));
    return correlation_power(level_, pairs, rho_);
  }

  void write_row(std::int32_t pairs, double power) {
    progress_.clear();
    write_power_row(pairs, power);
  }

  void write_out_of_reach() {
    progress_.clear();
    write_size_out_of_reach();
  }

 private:
  double level_;
  double rho_;
  ProgressLine progress_;
};

// One row per sample size of the range, whatever the power. A range that
// starts at 1 or 2 ends the program at its first row (return code 50).
void size_range_table(const RoundSettings& s, CorrelationPowers& powers) {
  write_column_heading();
  walk_sample_sizes(s.start_size, s.largest_size, s.increment, [&](std::int32_t pairs) {
    powers.write_row(pairs, powers.at(pairs));
    return true;
  });
}

// Rows 3 and 4, then doubling until the power reaches the target, then a
// bisection of the last doubling interval; the last row is the smallest size
// of that interval found to reach the target. At 3 and 4 the power must
// exceed the target; later on reaching it is enough.
void power_target_table(const RoundSettings& s, CorrelationPowers& powers) {
  const double target = s.required_power;
  const double power3 = powers.at(3);
  const double power4 = powers.at(4);
  if (power3 <= target && power4 <= target &&
      correlation_target_beyond_reach(s.level, target, s.alternative_correlation)) {
    powers.write_out_of_reach();  // instead of a search that could not end
    return;
  }
  write_column_heading();
  powers.write_row(3, power3);
  if (power3 > target) return;
  powers.write_row(4, power4);
  if (power4 > target) return;

  std::int32_t pairs = 4;
  double power = power4;
  do {
    if (pairs > sample_size_ceiling() / 2) {  // doubling would pass the largest size
      powers.write_out_of_reach();
      return;
    }
    pairs *= 2;
    power = powers.at(pairs);
    powers.write_row(pairs, power);
  } while (!(power >= target));

  std::int32_t lo = pairs / 2;
  std::int32_t hi = pairs;
  double power_hi = power;
  do {
    const std::int32_t mid = (lo + hi) / 2;  // hi ≤ 2^30: no overflow
    const double power_mid = powers.at(mid);
    if (power_mid < target) {
      lo = mid;
    } else {
      hi = mid;
      power_hi = power_mid;
    }
  } while (hi - lo > 1);
  powers.write_row(hi, power_hi);
}

}  // namespace

void correlation_power_table(RoundSettings& settings) {
  ask_alternative_correlation(settings);
  {
    CorrelationPowers powers(settings.level, settings.alternative_correlation);
    if (settings.required_power >= 1) {
      size_range_table(settings, powers);
    } else {
      power_target_table(settings, powers);
    }
  }
  ask_continue();
}

}  // namespace quorvan

#include "power/correlation_power.h"

#include <cmath>

#include "distributions/correlation.h"
#include "distributions/incomplete_beta.h"
#include "distributions/normal.h"
#include "power/table_rows.h"

namespace quorvan {

double correlation_power(double level, std::int32_t pairs, double rho) {
  const double rc = critical_correlation(level, static_cast<double>(pairs) - 2.0);
  std::int32_t fault = 0;  // cannot be set: pairs ≥ 3, |rc| ≤ 1 and |rho| < 1
  return 1 + correlation_cdf(pairs, -rc, rho, fault) - correlation_cdf(pairs, rc, rho, fault);
}

bool correlation_target_beyond_reach(double level, double target, double rho) {
  constexpr double SAFETY_FACTOR = 4;
  std::int32_t fault = 0;
  const double z_level = normal_quantile(1 - level / 2, fault);
  if (fault != 0) return false;
  const double z_target = normal_quantile(target - level / 2, fault);
  if (fault != 0) return false;  // target − α/2 at or below 0: met at once
  const double deviate = z_level + z_target;
  if (!(deviate > 0)) return false;
  const double ratio = deviate / std::atanh(std::fabs(rho));
  const double least_pairs = ratio * ratio + 3;  // infinite for a vanishing ρ
  return least_pairs > SAFETY_FACTOR * LARGEST_SAMPLE_SIZE;
}

}  // namespace quorvan

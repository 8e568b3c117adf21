#include "distributions/correlation_tails.h"

#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "distributions/correlation.h"
#include "distributions/correlation_exact.h"
#include "distributions/normal.h"
#include "distributions/routine_failure.h"

namespace quorvan {
namespace {

// P(R > r) for r ≥ 0.
double upper_tail_above_zero(std::int32_t pairs, double r, double rho) {
  const CriticalSquare critical{r * r, (1 - r) * (1 + r)};
  if (const std::optional<double> exact = correlation_upper_tail(pairs, critical, rho)) return *exact;
  std::int32_t fault = 0;
  return 1 - correlation_cdf(pairs, r, rho, fault);  // arguments checked by the caller: no fault
}

}  // namespace

double correlation_exceedance(std::int32_t pairs, double r, double rho) {
  if (pairs < 3) throw RoutineFailure(1);
  if (!(r >= -1 && r <= 1)) throw RoutineFailure(2);
  if (!(std::fabs(rho) < 1)) throw RoutineFailure(3);
  if (r >= 0) return upper_tail_above_zero(pairs, r, rho);
  return 1 - upper_tail_above_zero(pairs, -r, -rho);
}

double correlation_upper_point(std::int32_t pairs, double level, double rho) {
  if (pairs < 3) throw RoutineFailure(1);
  if (!(std::fabs(rho) < 1)) throw RoutineFailure(3);
  if (!(level > 0 && level < 1)) throw RoutineFailure(4);
  // With 3 pairs Fisher's scale has no variance: one step of 1 then.
  const double step = pairs > 3 ? 1 / std::sqrt(pairs - 3.0) : 1.0;
  // f(z) = P(R > tanh z) − level falls with z.
  const auto excess = [&](double z) { return correlation_exceedance(pairs, std::tanh(z), rho) - level; };
  double lo = std::atanh(rho) + normal_quantile(1 - level) * step;
  double hi = lo;
  double f_lo = excess(lo);
  double f_hi = f_lo;
  // Step outward until the sign changes; tanh reaches ±1 in doubles near |z| = 19.
  while (f_lo < 0) {
    hi = lo;
    f_hi = f_lo;
    lo -= step;
    f_lo = excess(lo);
  }
  while (f_hi > 0) {
    lo = hi;
    f_lo = f_hi;
    hi += step;
    f_hi = excess(hi);
  }
  if (f_lo == 0) return std::tanh(lo);
  if (f_hi == 0) return std::tanh(hi);
  std::uintmax_t iterations = 200;
  const std::pair<double, double> root = boost::math::tools::toms748_solve(
      excess, lo, hi, f_lo, f_hi, boost::math::tools::eps_tolerance<double>(50), iterations);
  return std::tanh(0.5 * (root.first + root.second));
}

}  // namespace quorvan

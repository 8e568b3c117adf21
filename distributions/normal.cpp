#include "distributions/normal.h"

#include <boost/math/special_functions/erf.hpp>
#include <cmath>

#include "distributions/boost_policy.h"
#include "distributions/routine_failure.h"

namespace quorvan {

namespace {

// Upper tail P(Z > z) for 0 ≤ z ≤ 1.28: a rational function of y = z²/2,
// its denominator evaluated from the inside out.
double central_upper_tail(double z) {
  const double y = 0.5 * z * z;
  double denominator = y + 5.92885724438;                          // y + a3
  denominator = y + 2.62433121679 + 48.6959930692 / denominator;   // y + a2 + b2 / ...
  denominator = y + 5.75885480458 - 29.8213557808 / denominator;   // y + a1 + b1 / ...
  return 0.5 - z * (0.398942280444 - 0.399903438504 * y / denominator);
}

// Upper tail P(Z > z) for z > 1.28: a continued fraction, evaluated from the
// inside out.
double far_upper_tail(double z) {
  const double y = 0.5 * z * z;
  double fraction = z + 3.99019417011;                          // z + c6
  fraction = z + 0.742380924027 + 30.789933034 / fraction;      // z + c5 + d5 / ...
  fraction = z + 4.8385912808 - 15.1508972451 / fraction;       // z + c4 + d4 / ...
  fraction = z - 0.151679116635 + 5.29330324926 / fraction;     // z + c3 + d3 / ...
  fraction = z + 0.000398064794 + 1.98615381364 / fraction;     // z + c2 + d2 / ...
  fraction = z - 3.8052e-8 + 1.00000615302 / fraction;          // z + c1 + d1 / ...
  return 0.398942280385 * std::exp(-y) / fraction;
}

}  // namespace

double normal_tail(double x, bool upper) {
  constexpr double COMPLEMENT_LIMIT = 7.0;  // beyond it 1 - tail is exactly 1
  constexpr double UPPER_LIMIT = 18.66;     // beyond it the upper tail is exactly 0
  constexpr double FORMULA_SWITCH = 1.28;

  bool up = upper;
  double z = x;
  if (z < 0.0) {
    up = !up;
    z = -z;
  }
  double tail;
  if (z > COMPLEMENT_LIMIT && (!up || z > UPPER_LIMIT)) {
    tail = 0.0;
  } else if (z <= FORMULA_SWITCH) {
    tail = central_upper_tail(z);
  } else {
    tail = far_upper_tail(z);
  }
  return up ? tail : 1.0 - tail;
}

bool normal_quantile_in_range(double p) {
  // A NaN is no probability; beyond 1e-20 a tail is too far out, or p is not a probability.
  return !std::isnan(p) && (p > 0.5 ? 1.0 - p : p) >= 1e-20;
}

double normal_quantile(double p, std::int32_t& fault) {
  fault = normal_quantile_in_range(p) ? 0 : 1;
  return normal_quantile(p);
}

double normal_quantile(double p) {
  if (!normal_quantile_in_range(p)) return 0.0;
  const double ps = p > 0.5 ? 1.0 - p : p;
  if (ps == 0.5) {
    return 0.0;
  }
  const double r = std::sqrt(std::log(1.0 / (ps * ps)));
  const double numerator =
      (((-0.0000453642210148 * r - 0.0204231210245) * r - 0.342242088547) * r - 1.0) * r - 0.322232431088;
  const double denominator =
      (((0.0038560700634 * r + 0.10353775285) * r + 0.531103462366) * r + 0.588581570495) * r + 0.099348462606;
  const double magnitude = r + numerator / denominator;
  return p < 0.5 ? -magnitude : magnitude;
}

double normal_upper_point(double level) {
  if (!(level > 0.0 && level < 1.0)) throw RoutineFailure(51);
  return std::sqrt(2.0) * boost::math::erfc_inv(2.0 * level, DoublePolicy());
}

double normal_probability_below(double x) {
  if (std::isnan(x)) return x;
  return 0.5 * boost::math::erfc(-x / std::sqrt(2.0), DoublePolicy());
}

}  // namespace quorvan

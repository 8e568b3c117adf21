#include "distributions/correlation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "distributions/correlation_densities.h"
#include "distributions/routine_failure.h"

namespace quorvan {
namespace {

constexpr double PI = 3.141592653589793;
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double NEGLIGIBLE_DENSITY = 1e-10;  // density below which a tail is cut off
constexpr double NEGLIGIBLE_ENDS = 1e-6;      // end sum below which an integral is 0
constexpr double ABSOLUTE_CHANGE = 1e-6;      // Simpson convergence, absolute
constexpr double RELATIVE_CHANGE = 1e-4;      // Simpson convergence, relative to the newest value
constexpr int TRIM_HALVINGS = 4;
// Below this n the four trimming densities are computed one after another; from
// it on, all fifteen midpoints the bisection could visit are computed at once
// (their recurrences run side by side, which costs about as much as one).
constexpr std::int32_t SPECULATIVE_TRIM_FROM = 256;
// Simpson halvings whose midpoints (1 + 2 + 4 + 8) are computed in one batch at
// the start: almost every integral needs all of them.
constexpr std::int64_t FIRST_BATCH_HALVINGS = 4;
// Midpoints per batch in the later halvings (a few MiB of working memory).
constexpr std::int64_t SLICE_POINTS = std::int64_t{1} << 16;
constexpr double ROUNDING = 1.1102230246251565e-16;  // 2^-53

// What an evaluation of the distribution may have left out, and the work it
// may spend (see correlation_cdf_with_bound). Null where nobody asks.
struct ErrorTally {
  std::int32_t n;
  double work_budget;  // density recurrence steps allowed
  double work = 0.0;   // density recurrence steps spent
  double bound = 0.0;  // the sum of the bounds of every part left out or approximated
  bool abandoned = false;

  // Whether `abscissae` more densities fit the budget; they are counted as spent.
  bool afford(std::int64_t abscissae) {
    work = work + static_cast<double>(abscissae) * static_cast<double>(n);
    abandoned = abandoned || work > work_budget;
    return !abandoned;
  }
};

// The error of a converged Simpson value is about its last change divided by
// 2^p − 1 (Richardson), with p the order of the rule on this density: 4 where
// it is smooth; for an odd n below 11 the density behaves as (1 − r²)^((n−4)/2)
// at ±1 and the order falls to (n − 2)/2 (1.5 at n = 5).
double richardson_factor(std::int32_t n) {
  const double order = n % 2 == 1 && n < 11 ? (n - 2) / 2.0 : 4.0;
  return 1.0 / (std::exp2(order) - 1.0);
}

// The sums of the density over the new midpoints of each Simpson halving of
// [a, a + w], halving after halving: T_k = f(x_1) + f(x_2) + ... + f(x_m) with
// m = 2^k and x_j = a + ((2j - 1)/(2m))·w, added in that order. The densities
// are evaluated in batches: the first halvings together, then one halving at a
// time, in slices that bound the memory however many halvings are needed.
class MidpointSums {
 public:
  MidpointSums(const CorrelationDensities& density, double a, double w) : density_(density), a_(a), w_(w) {}

  double next() {
    const std::int64_t k = halving_++;
    if (k < FIRST_BATCH_HALVINGS) {
      if (k == 0) evaluate_first_halvings();
      return add(first_values_.data() + (std::int64_t{1} << k) - 1, std::int64_t{1} << k, 0.0);
    }
    const std::int64_t m = std::int64_t{1} << k;
    double sum = 0.0;
    for (std::int64_t first = 1; first <= m; first += SLICE_POINTS) {
      const std::int64_t count = std::min(SLICE_POINTS, m - first + 1);
      abscissae_.clear();
      for (std::int64_t j = first; j < first + count; ++j) abscissae_.push_back(midpoint(j, m));
      values_.resize(abscissae_.size());
      density_.evaluate(abscissae_, values_);
      sum = add(values_.data(), count, sum);
    }
    return sum;
  }

 private:
  double midpoint(std::int64_t j, std::int64_t m) const {
    return a_ + static_cast<double>(2 * j - 1) / static_cast<double>(2 * m) * w_;
  }

  // Halvings 0 to FIRST_BATCH_HALVINGS - 1 in one batch, halving k from 2^k - 1 on.
  void evaluate_first_halvings() {
    for (std::int64_t k = 0; k < FIRST_BATCH_HALVINGS; ++k) {
      const std::int64_t m = std::int64_t{1} << k;
      for (std::int64_t j = 1; j <= m; ++j) abscissae_.push_back(midpoint(j, m));
    }
    first_values_.resize(abscissae_.size());
    density_.evaluate(abscissae_, first_values_);
  }

  static double add(const double* values, std::int64_t count, double sum) {
    for (std::int64_t j = 0; j < count; ++j) sum = sum + values[j];
    return sum;
  }

  const CorrelationDensities& density_;
  double a_;
  double w_;
  std::int64_t halving_ = 0;
  std::vector<double> abscissae_;
  std::vector<double> values_;
  std::vector<double> first_values_;
};

// Simpson's rule on [a, b] with the panels doubled until two successive values
// agree; fa and fb are the densities at a and b.
// With a tally, the bound of the value's error is added to it: the mass left
// out when the ends are negligible (the density is monotone over a tail, so at
// most the larger end times the width), or the Richardson estimate of the last
// change plus the rounding of the density recurrence (some 4 units per step);
// a halving that would pass the tally's budget abandons the integral (NaN).
double simpson(const CorrelationDensities& density, double a, double b, double fa, double fb,
               ErrorTally* tally = nullptr) {
  const double w = b - a;
  double h = w;
  double sum = fa + fb;
  if (sum < NEGLIGIBLE_ENDS) {
    if (tally != nullptr) tally->bound = tally->bound + std::fmax(fa, fb) * std::fabs(w);
    return 0.0;
  }
  double previous = h / 3.0 * sum;
  MidpointSums midpoint_sums(density, a, w);
  for (std::int64_t halving = 0;; ++halving) {  // no limit on the halvings: they end when two values agree
    if (tally != nullptr) {
      const std::int64_t new_abscissae = halving == 0                       ? (std::int64_t{1} << FIRST_BATCH_HALVINGS) - 1
                                         : halving < FIRST_BATCH_HALVINGS ? 0
                                                                          : std::int64_t{1} << halving;
      if (!tally->afford(new_abscissae)) return NOT_A_NUMBER;
    }
    h = h / 2.0;
    const double midpoints = midpoint_sums.next();
    sum = sum + 4.0 * midpoints;
    const double estimate = h / 3.0 * sum;
    const double change = std::fabs(estimate - previous);
    if (change <= ABSOLUTE_CHANGE && change / estimate <= RELATIVE_CHANGE) {
      if (tally != nullptr) {
        tally->bound = tally->bound + change * richardson_factor(tally->n) +
                       4.0 * static_cast<double>(tally->n) * ROUNDING * std::fabs(estimate);
      }
      return estimate;
    }
    previous = estimate;
    sum = sum - 2.0 * midpoints;  // the new midpoints weigh 2 from the next halving on
  }
}

// The far end of the interval between r and `far_end` (-1 or 1) after the four
// trimming bisections, and the density there.
struct TrimmedEnd {
  double at;
  double density;
};

// One bracket of the bisection: the midpoint moves the near end when its density
// is still significant, else the far end. The midpoint is (lo + hi)/2 whichever
// way round the bracket lies; the sum is the same.
struct Bracket {
  double far;
  double near;
  double mid() const { return (far + near) / 2.0; }
};

// Trims with the densities computed one after another.
TrimmedEnd trim_sequentially(const CorrelationDensities& density, double r, double far_end) {
  TrimmedEnd trimmed{far_end, 0.0};  // the density at r = ±1 is 0
  Bracket bracket{far_end, r};
  for (int halving = 0; halving < TRIM_HALVINGS; ++halving) {
    const double mid = bracket.mid();
    const double at_mid = density.at(mid);
    if (at_mid > NEGLIGIBLE_DENSITY) {
      bracket.near = mid;
    } else {
      bracket.far = mid;
      trimmed = {mid, at_mid};
    }
  }
  return trimmed;
}

// Trims with every midpoint the bisection could visit computed in one batch:
// node i of a binary tree (i = 1..15) holds a bracket, its child 2i the bracket
// after a significant density at its midpoint, 2i + 1 the bracket after a
// negligible one.
TrimmedEnd trim_together(const CorrelationDensities& density, double r, double far_end) {
  constexpr std::size_t NODES = (std::size_t{1} << TRIM_HALVINGS) - 1;
  std::array<Bracket, NODES + 1> brackets{};
  std::array<double, NODES + 1> mids{};
  brackets[1] = {far_end, r};
  for (std::size_t node = 1; node <= NODES; ++node) {
    mids[node] = brackets[node].mid();
    if (2 * node + 1 <= NODES) {
      brackets[2 * node] = {brackets[node].far, mids[node]};
      brackets[2 * node + 1] = {mids[node], brackets[node].near};
    }
  }
  std::array<double, NODES + 1> densities{};
  density.evaluate(std::span<const double>(mids).subspan(1), std::span<double>(densities).subspan(1));
  TrimmedEnd trimmed{far_end, 0.0};  // the density at r = ±1 is 0
  std::size_t node = 1;
  for (int halving = 0; halving < TRIM_HALVINGS; ++halving) {
    if (densities[node] > NEGLIGIBLE_DENSITY) {
      node = 2 * node;
    } else {
      trimmed = {mids[node], densities[node]};
      node = 2 * node + 1;
    }
  }
  return trimmed;
}

// The integral of the density over the tail on the far side of r (far_end is -1
// for the lower tail, 1 for the upper), or nothing when the density at r is
// negligible. With a tally, the mass cut off (the density falls towards the far
// end: at most the density where the cut is made times the width cut) joins
// the bound of the integral.
std::optional<double> far_tail(std::int32_t n, double r, double rho, double far_end, ErrorTally* tally = nullptr) {
  if (tally != nullptr && !tally->afford(1)) return NOT_A_NUMBER;
  const double at_r = correlation_density_alone(n, r, rho);
  if (at_r <= NEGLIGIBLE_DENSITY) {
    if (tally != nullptr) tally->bound = tally->bound + at_r * std::fabs(far_end - r);
    return std::nullopt;
  }
  if (tally != nullptr && !tally->afford(n < SPECULATIVE_TRIM_FROM ? TRIM_HALVINGS : 15)) return NOT_A_NUMBER;
  const CorrelationDensities density(n, rho);
  const TrimmedEnd trimmed = n < SPECULATIVE_TRIM_FROM ? trim_sequentially(density, r, far_end)
                                                       : trim_together(density, r, far_end);
  if (tally != nullptr) tally->bound = tally->bound + trimmed.density * std::fabs(far_end - trimmed.at);
  if (far_end < r) return simpson(density, trimmed.at, r, trimmed.density, at_r, tally);
  return simpson(density, r, trimmed.at, at_r, trimmed.density, tally);
}

double cdf_three_pairs(double r, double rho) {
  const double rho2 = rho * rho;
  const double r2 = r * r;
  return (std::acos(-r) - rho * std::sqrt((1.0 - r2) / (1.0 - rho2 * r2)) * std::acos(-rho * r)) / PI;
}

double cdf_four_pairs(double r, double rho) {
  const double rho2 = rho * rho;
  const double r2 = r * r;
  double result =
      (r * std::pow((1.0 - rho2) / (1.0 - rho2 * r2), 1.5) * std::acos(-rho * r) + std::acos(rho)) / PI;
  if (rho != 0.0) {
    result = result + (std::pow(1.0 - rho2, 1.5) / (1.0 - rho2 * r2) - std::sqrt(1.0 - rho2)) / (rho * PI);
  }
  return result;
}

}  // namespace

double correlation_density(std::int32_t n, double r, double rho) {
  return correlation_density_alone(n, r, rho);
}

double correlation_integral(double a, double b, std::int32_t n, double rho) {
  // Guards, each against an endless doubling: a NaN or out-of-range argument
  // never converges, and a = b makes every estimate 0 and the relative test 0/0.
  const bool limits_valid = a >= -1.0 && a <= 1.0 && b >= -1.0 && b <= 1.0;
  if (!limits_valid || !(std::fabs(rho) < 1.0) || n < 5) return NOT_A_NUMBER;
  if (a == b) return 0.0;
  const CorrelationDensities density(n, rho);
  const std::array<double, 2> ends{a, b};
  std::array<double, 2> at_ends{};
  density.evaluate(ends, at_ends);
  return simpson(density, a, b, at_ends[0], at_ends[1]);
}

namespace {

// correlation_cdf after its checks, with an optional tally.
double checked_cdf(std::int32_t n, double r, double rho, ErrorTally* tally) {
  const double result = (r + 1.0) / 2.0;
  if (std::fabs(r) == 1.0) return result;  // 0 at r = -1, 1 at r = 1
  if (n == 3) return cdf_three_pairs(r, rho);
  if (n == 4) return cdf_four_pairs(r, rho);
  if (r <= rho) return far_tail(n, r, rho, -1.0, tally).value_or(0.0);
  const std::optional<double> upper = far_tail(n, r, rho, 1.0, tally);
  return upper ? 1.0 - *upper : 1.0;
}

// The fault code of correlation_cdf. Written as negated "inside" tests so that
// NaN fails them: the integral would otherwise never converge.
std::int32_t cdf_fault(std::int32_t n, double r, double rho) {
  std::int32_t fault = 0;
  if (n <= 2) fault = 1;
  if (!(std::fabs(r) <= 1.0)) fault = 2;
  if (!(std::fabs(rho) < 1.0)) fault = 3;
  return fault;
}

}  // namespace

double correlation_cdf(std::int32_t n, double r, double rho, std::int32_t& fault) {
  fault = cdf_fault(n, r, rho);
  if (fault != 0) return NOT_A_NUMBER;
  return checked_cdf(n, r, rho, nullptr);
}

std::optional<BoundedProbability> correlation_cdf_with_bound(std::int32_t n, double r, double rho,
                                                              double work_budget) {
  if (const std::int32_t fault = cdf_fault(n, r, rho)) throw RoutineFailure(fault);
  ErrorTally tally{n, work_budget};
  const double value = checked_cdf(n, r, rho, &tally);
  if (tally.abandoned) return std::nullopt;
  return BoundedProbability{value, tally.bound};
}

}  // namespace quorvan

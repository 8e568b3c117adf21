#include "distributions/correlation_exact.h"

#include <boost/math/policies/policy.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <cmath>
#include <exception>
#include <limits>

#include "distributions/routine_failure.h"

namespace quorvan {
namespace {

// Boost.Math reports every error by an exception (caught below), never by a
// message or errno. `promote` computes double arguments in long double.
template <bool promote>
using ThrowingPolicy = boost::math::policies::policy<
    boost::math::policies::promote_double<promote>,
    boost::math::policies::domain_error<boost::math::policies::throw_on_error>,
    boost::math::policies::pole_error<boost::math::policies::throw_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::throw_on_error>,
    boost::math::policies::evaluation_error<boost::math::policies::throw_on_error>,
    boost::math::policies::rounding_error<boost::math::policies::throw_on_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>>;

// The results: in long double (Boost's default for double arguments), as in
// double its ratio lost up to 1e-9 near x = 1 − 2.5e-18.
using InLongDouble = ThrowingPolicy<true>;

// In double: the ends of the sum, which are decisions (is a tail above
// NEGLECTED?), not results: most of the incomplete-beta calls of the
// doubling and bisection. A few 1e-16 relative (1e-9 at worst) cannot move
// a tail across 1e-13 but where it lies within that of it, and a term moved
// in or out there weighs about 1e-13. Also the seeds and the critical
// square's start where they are as accurate (ComponentLaw,
// polished_critical_square). Long double is emulated in software under
// WebAssembly (IEEE binary128), where the search in long double was some
// 40% of a power's time.
using InDouble = ThrowingPolicy<false>;

constexpr double NEGLECTED = 1e-13;                     // weight left out at each end of the sum
constexpr std::int64_t RESEED_EVERY = 4096;             // terms between fresh values from Boost.Math
constexpr std::int64_t MOST_TERMS = std::int64_t{1} << 27;  // beyond: no answer (see the header)
constexpr double LARGEST_INDEX = 4503599627370496.0;    // 2^52: every index below is exact
constexpr double DOUBLE_SEEDS_UP_TO = 5000.0;           // the largest shape b seeded in double (10 002 pairs)

// The negative-binomial law of K: P(K = k) = w_k with shape a and success
// probability p = 1 − rho² (and q = rho²).
struct MixingLaw {
  double a;
  double p;
  double q;
  // The weights are seeded from the smaller of p and q: Boost.Math takes the
  // other one as 1 − x, so a q of 1e-12 seen through p = 1 − q would keep
  // only four digits, w_(1/2), which goes as √q, would lose the rest, and
  // w_0 = p^a would be off by some a·1e-16 relative (7e-8 at 10⁹ pairs).

  // P(K ≤ k) = I_p(a, k + 1), to decide on the sum's ends.
  double at_most(double k) const { return boost::math::ibeta(a, k + 1.0, p, InDouble()); }

  // P(K ≥ k) = 1 − I_p(a, k) for k ≥ 1, to decide on the sum's ends.
  double at_least(double k) const { return k <= 0.0 ? 1.0 : boost::math::ibetac(a, k, p, InDouble()); }

  // w_k = p/(a + k)·p^(a−1)·q^k/B(a, k + 1).
  double weight(double k) const {
    if (q == 0.0) return k == 0.0 ? 1.0 : 0.0;
    if (q < p) return p / (a + k) * boost::math::ibeta_derivative(k + 1.0, a, q, InLongDouble());
    return p / (a + k) * boost::math::ibeta_derivative(a, k + 1.0, p, InLongDouble());
  }
};

// The beta laws of R² given K = k: Beta(1/2 + k, b), seen at c.
struct ComponentLaw {
  double b;
  double c;
  double one_minus_c;

  // E_k = I_c(1/2 + k, b), from whichever side of 1/2 c lies on; in long
  // double for the sums' seeds (seed_below), in double to decide on their ends.
  template <typename Policy>
  double below(double k, const Policy& policy) const {
    if (c <= 0.5) return boost::math::ibeta(k + 0.5, b, c, policy);
    return boost::math::ibetac(b, k + 0.5, one_minus_c, policy);
  }

  // Whether E_k and the density are seeded in double: with c ≤ 1/2 (no
  // ratio near x = 1, where double lost up to 1e-9) and b ≤ DOUBLE_SEEDS_UP_TO
  // (Boost.Math's power terms lose more with larger shapes: 1.7e-11 at 10⁸
  // pairs). There the sums moved by at most 6.3e-13 from those seeded in long
  // double over 5 280 cases, the errors against 40-digit references unchanged
  // (at most 5.3e-12), and the power of a few hundred pairs is some 20% faster
  // in WebAssembly.
  bool seeded_in_double() const { return c <= 0.5 && b <= DOUBLE_SEEDS_UP_TO; }

  // E_k as the sums start from it, at each reseed.
  double seed_below(double k) const { return seeded_in_double() ? below(k, InDouble()) : below(k, InLongDouble()); }

  // The density of Beta(1/2 + k, b) at c.
  double density(double k) const {
    if (seeded_in_double()) return boost::math::ibeta_derivative(k + 0.5, b, c, InDouble());
    if (c <= 0.5) return boost::math::ibeta_derivative(k + 0.5, b, c, InLongDouble());
    return boost::math::ibeta_derivative(b, k + 0.5, one_minus_c, InLongDouble());
  }

  // T_k = E_k − E_(k+1) = density·c·(1 − c)/(1/2 + k).
  double step(double k) const { return density(k) * c * one_minus_c / (k + 0.5); }
};

// The first k in [from, LARGEST_INDEX] at which `holds` (false, then true for
// good) is true, by doubling the distance from `from` and then bisecting;
// LARGEST_INDEX when it never holds below it.
template <typename Predicate>
double first_index(double from, const Predicate& holds) {
  if (holds(from)) return from;
  double below = from;  // holds(below) is false
  double distance = 1.0;
  double above = from + distance;
  while (!holds(above)) {
    if (above >= LARGEST_INDEX) return LARGEST_INDEX;
    below = above;
    distance = distance * 2.0;
    above = std::fmin(from + distance, LARGEST_INDEX);
  }
  while (above - below > 1.0) {  // ends: the bracket of whole numbers halves each time
    const double mid = std::floor(below + (above - below) / 2.0);
    if (holds(mid)) {
      above = mid;
    } else {
      below = mid;
    }
  }
  return above;
}

// Σ w_k·E_k and Σ w_k·density_k over first ≤ k < end, the recurrences seeded
// afresh every RESEED_EVERY terms.
TailAndDensity mixture_sums(const MixingLaw& mixing, const ComponentLaw& component, double first, double end) {
  double below_sum = 0.0;
  double density_sum = 0.0;
  double weight = 0.0;
  double below = 0.0;
  double step = 0.0;
  for (double k = first; k < end; k = k + 1.0) {
    if (std::fmod(k - first, static_cast<double>(RESEED_EVERY)) == 0.0) {
      weight = mixing.weight(k);
      below = component.seed_below(k);
      step = component.step(k);
    }
    below_sum = below_sum + weight * below;
    density_sum = density_sum + weight * step * (k + 0.5);
    below = std::fmax(below - step, 0.0);
    step = step * component.c * (component.b + 0.5 + k) / (k + 1.5);
    weight = weight * mixing.q * (mixing.a + k) / (k + 1.0);
  }
  const double scale = component.c * component.one_minus_c;
  return {below_sum, density_sum / scale};
}

// The terms first ≤ k < end of the mixture over integer k (see
// correlation_square_tail): k_lo the first k with P(K ≤ k) above NEGLECTED,
// end the first k ≥ k_lo with E_k or P(K ≥ k) at most NEGLECTED. Nothing
// when that is more than MOST_TERMS terms. Boost.Math's errors propagate.
struct TermWindow {
  double first;
  double end;
};
std::optional<TermWindow> term_window(const MixingLaw& mixing, const ComponentLaw& component) {
  const double first = first_index(0.0, [&](double k) { return mixing.at_most(k) > NEGLECTED; });
  const double end = first_index(first, [&](double k) {
    return component.below(k, InDouble()) <= NEGLECTED || mixing.at_least(k) <= NEGLECTED;
  });
  if (end - first > static_cast<double>(MOST_TERMS)) return std::nullopt;
  return TermWindow{first, end};
}

// The laws of the mixture for `pairs` pairs, |rho| and the critical square.
MixingLaw mixing_law(std::int32_t pairs, double magnitude) {
  return {(pairs - 1.0) / 2.0, (1.0 - magnitude) * (1.0 + magnitude), magnitude * magnitude};
}
ComponentLaw component_law(std::int32_t pairs, const CriticalSquare& critical) {
  return {(pairs - 2.0) / 2.0, critical.square, critical.complement};
}

// The square x with I_x(1/2, b) = 1 − alpha and 1 − x, by Boost.Math's
// inverse on the smaller tail (1 − alpha is exact where alpha > 1/2).
template <typename Policy>
CriticalSquare start_critical_square(double alpha, double b, const Policy& policy) {
  double complement = 0.0;
  const double square = alpha > 0.5 ? boost::math::ibeta_inv(0.5, b, 1.0 - alpha, &complement, policy)
                                    : boost::math::ibetac_inv(0.5, b, alpha, &complement, policy);
  return {square, complement};
}

// One Newton step from a start within some 1e-14 relative (the inverse in
// double) on the smaller of x and 1 − x, the tail evaluated in long double
// and the density in double: the result is the long-double inverse's to the
// last bit but in a few cases in a thousand (one unit of rounding), at the
// cost of one incomplete-beta ratio in long double instead of the several of
// the inverse's iterations, which matters where long double is emulated in
// software (WebAssembly).
CriticalSquare polished_critical_square(double alpha, double b, const CriticalSquare& start) {
  const long double shape = b;
  long double square = start.square;
  long double complement = start.complement;
  // The tail compared is the smaller one: P(R² > x) = alpha below alpha = 1/2,
  // P(R² ≤ x) = 1 − alpha above.
  const bool upper = alpha <= 0.5;
  const long double target = upper ? static_cast<long double>(alpha) : 1.0L - static_cast<long double>(alpha);
  // Each tail straight from Boost.Math, not as 1 minus the other, which would
  // lose a small alpha or 1 − alpha.
  if (start.square <= 0.5) {
    const long double tail = upper ? boost::math::ibetac(0.5L, shape, square, InLongDouble())
                                   : boost::math::ibeta(0.5L, shape, square, InLongDouble());
    const double density = boost::math::ibeta_derivative(0.5, b, start.square, InDouble());
    square = upper ? square + (tail - target) / density : square - (tail - target) / density;
    complement = 1.0L - square;
  } else {
    const long double tail = upper ? boost::math::ibeta(shape, 0.5L, complement, InLongDouble())
                                   : boost::math::ibetac(shape, 0.5L, complement, InLongDouble());
    const double density = boost::math::ibeta_derivative(b, 0.5, start.complement, InDouble());
    complement = upper ? complement - (tail - target) / density : complement + (tail - target) / density;
    square = 1.0L - complement;
  }
  return {static_cast<double>(square), static_cast<double>(complement)};
}

}  // namespace

CriticalSquare critical_correlation_square(double alpha, double df) {
  const double b = df / 2.0;
  if (!(df > 0.0) || !std::isfinite(b)) throw RoutineFailure(50);
  if (!(alpha >= 0.0 && alpha <= 1.0)) throw RoutineFailure(51);
  if (alpha == 1.0) return {0.0, 1.0};
  if (alpha == 0.0) return {1.0, 0.0};
  try {
    return polished_critical_square(alpha, b, start_critical_square(alpha, b, InDouble()));
  } catch (const std::exception&) {
    // Where the inverse in double gives up (a handful of pairs and alpha
    // within about 1e-9 of 1), the whole inverse in long double.
  }
  try {
    return start_critical_square(alpha, b, InLongDouble());
  } catch (const std::exception&) {
    // Not reached for valid arguments; an answer that cannot be trusted is
    // reported as the inverse's failure.
    throw RoutineFailure(51);
  }
}

std::optional<TailAndDensity> correlation_square_tail(std::int32_t pairs, const CriticalSquare& critical,
                                                      double rho) {
  if (pairs < 3 || !(std::fabs(rho) < 1.0)) return std::nullopt;
  if (critical.square <= 0.0) return TailAndDensity{1.0, 0.0};
  if (critical.complement <= 0.0) return TailAndDensity{0.0, 0.0};
  const MixingLaw mixing = mixing_law(pairs, std::fabs(rho));
  const ComponentLaw component = component_law(pairs, critical);
  try {
    const std::optional<TermWindow> window = term_window(mixing, component);
    if (!window) return std::nullopt;
    const TailAndDensity sums = mixture_sums(mixing, component, window->first, window->end);
    return TailAndDensity{1.0 - sums.tail, sums.density};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<double> correlation_upper_tail(std::int32_t pairs, const CriticalSquare& critical, double rho) {
  if (pairs < 3 || !(std::fabs(rho) < 1.0)) return std::nullopt;
  if (critical.complement <= 0.0) return 0.0;  // P(R > 1)
  const MixingLaw mixing = mixing_law(pairs, std::fabs(rho));
  const ComponentLaw component = component_law(pairs, critical);
  try {
    // Σ w_k·E_k over the whole k and over k + 1/2 (both 0 where c = 0).
    double whole_sum = 0.0;
    double half_sum = 0.0;
    if (critical.square > 0.0) {
      const std::optional<TermWindow> window = term_window(mixing, component);
      if (!window) return std::nullopt;
      whole_sum = mixture_sums(mixing, component, window->first, window->end).tail;
      const double half_first = std::fmax(window->first - 1.0, 0.0) + 0.5;
      if (half_first < window->end) half_sum = mixture_sums(mixing, component, half_first, window->end).tail;
    }
    // H = I_(rho²)(1/2, a) = Σ w_(k+1/2), and 1 − H from the same side: given
    // 1 − rho² instead, Boost.Math would lose rho² to rounding when it is small.
    if (rho >= 0.0) {
      const double half_mass = boost::math::ibeta(0.5, mixing.a, mixing.q, InLongDouble());
      return 0.5 * ((1.0 - whole_sum) + (half_mass - half_sum));
    }
    const double half_mass_complement = boost::math::ibetac(0.5, mixing.a, mixing.q, InLongDouble());
    return 0.5 * ((half_mass_complement - whole_sum) + half_sum);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace quorvan

#include "distributions/beta_series.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "distributions/log_gamma.h"

namespace quorvan {
namespace {

constexpr double SERIES_TOLERANCE = 1e-8;  // absolute and relative size of the last term
// Vectors advanced together by one loop: enough independent chains to cover the
// latency of a term (two multiplications and a division) with the others' work.
constexpr int MOST_VECTORS = 4;

// The integer part of a positive value. It is held in 64 bits and saturates,
// so that shapes beyond the 32-bit range cannot overflow it; a count that large
// is never run down, since the series converges long before.
std::int64_t whole_part(double value) {
  constexpr double LIMIT = 9.2e18;  // just below 2^63
  return value < LIMIT ? static_cast<std::int64_t>(value) : std::numeric_limits<std::int64_t>::max();
}

// The state of G vectors of series, one lane per series. The count of terms
// before the factor changes is held as a double: the loop compares it with
// the number of terms taken, a whole number far below 2^53, so that the
// comparison is exact even where the count itself rounds (beyond 2^53).
template <typename Vec, int G>
struct Lanes {
  Vec term[G], sum[G], temp[G], rx[G], xx[G], pp[G], qq[G], psq[G], ns[G];
  Vec stopped[G];  // 1 in a lane whose series has ended, else 0
};

// The lanes of a vector of doubles, or the one lane of a double.
template <typename Vec>
constexpr std::size_t width() {
  return sizeof(Vec) / sizeof(double);
}

template <>
constexpr std::size_t width<double>() {
  return 1;
}

template <typename Vec>
__attribute__((always_inline)) inline double element(const Vec& v, std::size_t i) {
  return v[i];
}

template <typename Vec>
__attribute__((always_inline)) inline void set_element(Vec& v, std::size_t i, double value) {
  v[i] = value;
}

template <>
__attribute__((always_inline)) inline double element(const double& v, std::size_t) {
  return v;
}

template <>
__attribute__((always_inline)) inline void set_element(double& v, std::size_t, double value) {
  v = value;
}

// Sets `size` to the lane-wise magnitude of `v`: the sign bit cleared, exact
// for every value.
template <typename Vec>
__attribute__((always_inline)) inline void magnitude(const Vec& v, Vec& size) {
  using Bits = decltype(v < v);
  // Casts between vector types of one size keep the bits.
  size = (Vec)((Bits)v & std::numeric_limits<std::int64_t>::max());
}

template <>
__attribute__((always_inline)) inline void magnitude(const double& v, double& size) {
  size = std::fabs(v);
}

// The sum of the lanes, in lane order.
template <typename Vec>
__attribute__((always_inline)) inline double lane_sum(Vec& v) {
  double total = element(v, 0);
  for (std::size_t i = 1; i < width<Vec>(); ++i) total = total + element(v, i);
  return total;
}

// Lane `lane` of the lanes takes `series`; a lane without a series (series is
// null) has ended before it started, and its terms stay 0.
template <typename Vec, int G>
__attribute__((always_inline)) inline void load_lane(Lanes<Vec, G>& lanes, std::size_t lane,
                                                     const BetaSeries* series) {
  const std::size_t g = lane / width<Vec>();
  const std::size_t i = lane % width<Vec>();
  // No series: terms 0 from the start (pp = 1 keeps pp + ai away from 0).
  const BetaSeries none{.xx = 0.0, .cx = 0.0, .pp = 1.0, .qq = 1.0, .psq = 0.0, .rx = 0.0, .ns = 0, .complemented = false};
  const BetaSeries& s = series == nullptr ? none : *series;
  set_element(lanes.term[g], i, series == nullptr ? 0.0 : 1.0);
  set_element(lanes.sum[g], i, element(lanes.term[g], i));
  set_element(lanes.temp[g], i, s.qq - 1.0);  // qq - ai for the first term
  set_element(lanes.rx[g], i, s.rx);
  set_element(lanes.xx[g], i, s.xx);
  set_element(lanes.pp[g], i, s.pp);
  set_element(lanes.qq[g], i, s.qq);
  set_element(lanes.psq[g], i, s.psq);
  set_element(lanes.ns[g], i, static_cast<double>(s.ns));
  set_element(lanes.stopped[g], i, series == nullptr ? 1.0 : 0.0);
}

// Takes TERMS terms of every lane the quick way, where no series can end
// among them: every lane is past its first factors (the factor is xx and the
// next temp is psq, with no choice per lane), and no running lane's term
// falls to the tolerance, which every end needs. A stopped lane's term is 0,
// so adding it leaves the lane's sum as it is (a sum starts at 1 or 0, so it
// is never -0). The terms and sums are those of the full loop, bit for bit,
// at about two thirds of its work per term. Returns false, with every lane
// left as it was, when a running lane's term fell to the tolerance: the full
// loop then takes these terms and finds where the series ends.
template <typename Vec, int G, int TERMS>
__attribute__((always_inline)) inline bool quick_terms(Lanes<Vec, G>& lanes, const Vec (&may_end)[G], double& ai,
                                                      double& taken) {
  const Vec zero{};
  const Vec one = zero + 1.0;
  Vec term[G], sum[G], temp[G], psq[G];
  Vec least[G];  // the least magnitude of each lane's terms
  for (int g = 0; g < G; ++g) {
    term[g] = lanes.term[g];
    sum[g] = lanes.sum[g];
    temp[g] = lanes.temp[g];
    psq[g] = lanes.psq[g];
    least[g] = zero + std::numeric_limits<double>::infinity();
  }
  double index = ai;
  for (int term_index = 0; term_index < TERMS; ++term_index) {
    for (int g = 0; g < G; ++g) {
      term[g] = term[g] * temp[g] * lanes.rx[g] / (lanes.pp[g] + index);
      sum[g] = sum[g] + term[g];
      Vec size;
      magnitude(term[g], size);
      least[g] = size < least[g] ? size : least[g];
      temp[g] = psq[g];
      psq[g] = psq[g] + 1.0;
    }
    index = index + 1.0;
  }
  // One count per vector, then across them: g++ 12 takes a chain of choices
  // into one vector apart lane by lane.
  Vec near_lanes = zero;
  for (int g = 0; g < G; ++g) {
    const Vec near = least[g] <= may_end[g] ? one : zero;
    near_lanes = near_lanes + near;
  }
  if (lane_sum(near_lanes) != 0.0) return false;
  for (int g = 0; g < G; ++g) {
    lanes.term[g] = term[g];
    lanes.sum[g] = sum[g];
    lanes.temp[g] = temp[g];
    lanes.psq[g] = psq[g];
  }
  ai = index;
  taken = taken + TERMS;
  return true;
}

// Runs up to G·width series to their ends: sums[j] = the sum of series[j] for
// j < count. Each lane does what the loop of sum_beta_series does, in the same
// order. A lane stops at the end of its series: from the term after that, its
// sum is no longer changed (a choice between vectors, off the chain of terms)
// while the other lanes run on. Whether every lane has stopped is a sum across
// the lanes, which is looked at only every few terms, where the terms of the
// stopped lanes are set to 0 (so that they never drift into the slow range of
// subnormal numbers, nor overflow). Once every lane is past its first
// factors, a block of terms in which no series ends runs the quick way.
template <typename Vec, int G>
__attribute__((always_inline)) inline void run_lanes(const BetaSeries* series, std::size_t count,
                                                     double* sums) {
  constexpr std::size_t lanes_in_all = G * width<Vec>();
  // Terms between two looks at whether every lane has stopped; one series alone
  // looks at every term, as it has no other lanes to wait for.
  constexpr int TERMS_PER_LOOK = lanes_in_all == 1 ? 1 : 8;
  Lanes<Vec, G> lanes;
  for (std::size_t lane = 0; lane < lanes_in_all; ++lane) {
    load_lane(lanes, lane, lane < count ? series + lane : nullptr);
  }
  double most_ns = 0.0;  // no lane has first factors left once this many terms are taken
  for (std::size_t lane = 0; lane < count; ++lane) {
    most_ns = std::max(most_ns, static_cast<double>(series[lane].ns));
  }
  const Vec zero{};
  const Vec one = zero + 1.0;
  const Vec none = zero - 1.0;  // a bound that no magnitude meets
  double ai = 1.0;              // the index of the next term, as the scalar loop has it
  double taken = 0.0;           // terms taken since the start: ns counts down by this
  // Per lane, the magnitude at or below which a term may end a running
  // series (the tolerance), or a bound no magnitude meets in a stopped lane.
  Vec may_end[G];
  for (int g = 0; g < G; ++g) may_end[g] = lanes.stopped[g] == zero ? zero + SERIES_TOLERANCE : none;
  for (;;) {
    if constexpr (lanes_in_all > 1) {
      if (taken >= most_ns && quick_terms<Vec, G, TERMS_PER_LOOK>(lanes, may_end, ai, taken)) continue;
    }
    for (int term_index = 0; term_index < TERMS_PER_LOOK; ++term_index) {
      for (int g = 0; g < G; ++g) {
        lanes.term[g] = lanes.term[g] * lanes.temp[g] * lanes.rx[g] / (lanes.pp[g] + ai);
        lanes.sum[g] = lanes.stopped[g] == zero ? lanes.sum[g] + lanes.term[g] : lanes.sum[g];
        // |term| ≤ 1e-8 and |term| ≤ 1e-8·sum, as one comparison with a bound
        // that is 1e-8·sum where the first holds. (Comparisons only choose
        // between vectors here: g++ 12 takes masks combined by AND or OR apart
        // lane by lane on SSE2.)
        Vec size;
        magnitude(lanes.term[g], size);
        const Vec bound = size <= SERIES_TOLERANCE ? SERIES_TOLERANCE * lanes.sum[g] : none;
        lanes.stopped[g] = size <= bound ? one : lanes.stopped[g];
      }
      ai = ai + 1.0;
      taken = taken + 1.0;
      if (taken <= most_ns) {
        for (int g = 0; g < G; ++g) {
          // ns - taken ≥ 0: the first factors still hold; the factor turns to xx at 0.
          const auto counting = taken <= lanes.ns[g];
          lanes.temp[g] = counting ? lanes.qq[g] - ai : lanes.psq[g];
          lanes.psq[g] = counting ? lanes.psq[g] : lanes.psq[g] + 1.0;
          lanes.rx[g] = taken == lanes.ns[g] ? lanes.xx[g] : lanes.rx[g];
        }
      } else {
        // Every lane is past its first factors: the choices above all go one way.
        for (int g = 0; g < G; ++g) {
          lanes.temp[g] = lanes.psq[g];
          lanes.psq[g] = lanes.psq[g] + 1.0;
        }
      }
    }
    // Counts of 0 and 1 below 2^53: their sum is exact.
    Vec stopped_lanes = lanes.stopped[0];
    for (int g = 1; g < G; ++g) stopped_lanes = stopped_lanes + lanes.stopped[g];
    if (lane_sum(stopped_lanes) == static_cast<double>(lanes_in_all)) break;
    for (int g = 0; g < G; ++g) {
      lanes.term[g] = lanes.stopped[g] == one ? zero : lanes.term[g];
      may_end[g] = lanes.stopped[g] == zero ? may_end[g] : none;
    }
  }
  for (std::size_t lane = 0; lane < count; ++lane) {
    sums[lane] = element(lanes.sum[lane / width<Vec>()], lane % width<Vec>());
  }
}

// All the series, in groups of up to MOST_VECTORS vectors.
template <typename Vec>
__attribute__((always_inline)) inline void run_all(const BetaSeries* series, std::size_t count,
                                                   double* sums) {
  constexpr std::size_t w = width<Vec>();
  for (std::size_t first = 0; first < count;) {
    const std::size_t left = count - first;
    const std::size_t vectors = std::min<std::size_t>(MOST_VECTORS, (left + w - 1) / w);
    const std::size_t taken = std::min(left, vectors * w);
    switch (vectors) {
      case 4:
        run_lanes<Vec, 4>(series + first, taken, sums + first);
        break;
      case 3:
        run_lanes<Vec, 3>(series + first, taken, sums + first);
        break;
      case 2:
        run_lanes<Vec, 2>(series + first, taken, sums + first);
        break;
      default:
        run_lanes<Vec, 1>(series + first, taken, sums + first);
        break;
    }
    first += taken;
  }
}

using Sse2Vector = double __attribute__((vector_size(16)));

void run_all_sse2(const BetaSeries* series, std::size_t count, double* sums) {
  run_all<Sse2Vector>(series, count, sums);
}

#if defined(__x86_64__) || defined(__i386__)
using AvxVector = double __attribute__((vector_size(32)));

// The same code compiled for AVX: four lanes per vector. Only called where the
// processor has AVX; products, quotients and sums round exactly as in SSE2.
__attribute__((target("avx"))) void run_all_avx(const BetaSeries* series, std::size_t count,
                                                double* sums) {
  run_all<AvxVector>(series, count, sums);
}

using Avx512Vector = double __attribute__((vector_size(64)));

// And for AVX-512: eight lanes per vector, where the divider of some
// processors retires twice the quotients per cycle of AVX.
__attribute__((target("avx512f"))) void run_all_avx512(const BetaSeries* series, std::size_t count,
                                                      double* sums) {
  run_all<Avx512Vector>(series, count, sums);
}
#endif

}  // namespace

bool usable_beta_shapes(double p, double q) {
  return p > 0.0 && q > 0.0 && std::isfinite(p + q);
}

int beta_ratio_failure(double x, double p, double q) {
  if (!usable_beta_shapes(p, q)) {
    return 40;
  }
  return x >= 0.0 && x <= 1.0 ? 0 : 41;
}

double log_beta(double p, double q, double log_gamma_q) {
  return log_gamma(p) + log_gamma_q - log_gamma(p + q);
}

BetaSeries start_beta_series(double x, double p, double q) {
  BetaSeries s;
  s.psq = p + q;
  s.complemented = x * s.psq > p;
  const double one_minus_x = 1.0 - x;
  s.xx = s.complemented ? one_minus_x : x;
  s.cx = s.complemented ? x : one_minus_x;
  s.pp = s.complemented ? q : p;
  s.qq = s.complemented ? p : q;
  s.ns = whole_part(s.cx * s.psq + s.qq);
  s.rx = s.ns == 0 ? s.xx : s.xx / s.cx;
  return s;
}

double sum_beta_series(const BetaSeries& series) {
  double sum = 0.0;
  run_lanes<double, 1>(&series, 1, &sum);
  return sum;
}

void sum_beta_series(std::span<const BetaSeries> series, std::span<double> sums,
                     [[maybe_unused]] VectorUnits units) {
  // One or two series are bound by the latency of a term, which wider vectors
  // do not shorten; one runs fastest without a vector's bookkeeping.
  if (series.size() == 1) {
    run_lanes<double, 1>(series.data(), 1, sums.data());
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  if (series.size() > MOST_VECTORS * width<AvxVector>() && use_avx512(units)) {
    run_all_avx512(series.data(), series.size(), sums.data());
    return;
  }
  if (series.size() > width<Sse2Vector>() && use_avx(units)) {
    run_all_avx(series.data(), series.size(), sums.data());
    return;
  }
#endif
  run_all_sse2(series.data(), series.size(), sums.data());
}

double finish_beta_series(const BetaSeries& series, double sum, double log_xx, double log_cx,
                          double log_beta) {
  const double ratio =
      sum * std::exp(series.pp * log_xx + (series.qq - 1.0) * log_cx - log_beta) / series.pp;
  return series.complemented ? 1.0 - ratio : ratio;
}

}  // namespace quorvan

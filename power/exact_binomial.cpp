#include "power/exact_binomial.h"

#include <boost/math/distributions/binomial.hpp>
#include <cmath>

#include "distributions/binomial.h"
#include "distributions/boost_policy.h"

namespace quorvan {

namespace {

constexpr double NEGLIGIBLE_WEIGHT = 1e-18;  // of the mode's weight: where McNemar's sum over d stops
constexpr int PROPORTION_BISECTIONS = 60;     // halvings of at most (0, 1): below 1e-18

bool within(double tail, double share) { return tail <= share * (1 + LEVEL_SLACK); }

// The share of α each tail may take.
double tail_share(double level, Alternative alternative) {
  return alternative == Alternative::two_sided ? level / 2 : level;
}

// The smallest count k of P(X ≥ k | n, p0) within `share` (n + 1 when none).
std::int32_t upper_critical(double share, double p0, std::int32_t n) {
  std::int32_t failing = 0;   // P(X ≥ 0) = 1 is never within a share below 1
  std::int32_t passing = n + 1;
  while (passing - failing > 1) {
    const std::int32_t middle = failing + (passing - failing) / 2;
    (within(binomial_at_least(middle, n, p0), share) ? passing : failing) = middle;
  }
  return passing;
}

// The largest count k of P(X ≤ k | n, p0) within `share` (−1 when none).
std::int32_t lower_critical(double share, double p0, std::int32_t n) {
  std::int32_t passing = -1;
  std::int32_t failing = n;  // P(X ≤ n) = 1
  while (failing - passing > 1) {
    const std::int32_t middle = passing + (failing - passing) / 2;
    (within(binomial_at_most(middle, n, p0), share) ? passing : failing) = middle;
  }
  return passing;
}

// Bisection on a proportion between `from` (the power falls short) and `to`
// (it reaches), the power rising towards `to`.
template <typename Power>
double proportion_reaching(double from, double to, const Power& power, double target) {
  for (int step = 0; step < PROPORTION_BISECTIONS; ++step) {
    const double middle = (from + to) / 2;
    (power(middle) >= target ? to : from) = middle;
  }
  return to;
}

// Each side's proportion at which `power(p)` reaches the target, between
// `null` and 0 or 1, for the sides the alternative tests.
template <typename Power>
DetectableProportion detectable_sides(double null, Alternative alternative, const Power& power, double target) {
  DetectableProportion found;
  if (alternative != Alternative::less && power(1.0) >= target) {
    found.above = proportion_reaching(null, 1.0, power, target);
  }
  if (alternative != Alternative::greater && power(0.0) >= target) {
    found.below = proportion_reaching(null, 0.0, power, target);
  }
  return found;
}

bool is_proportion(double p) { return p > 0 && p < 1; }

}  // namespace

CriticalCounts binomial_critical_counts(double level, double p0, Alternative alternative, std::int32_t n) {
  const double share = tail_share(level, alternative);
  CriticalCounts counts{-1, n + 1};
  if (alternative != Alternative::less) counts.upper = upper_critical(share, p0, n);
  if (alternative != Alternative::greater) counts.lower = lower_critical(share, p0, n);
  return counts;
}

double rejection_probability(const CriticalCounts& counts, std::int32_t n, double p) {
  return binomial_at_most(counts.lower, n, p) + binomial_at_least(counts.upper, n, p);
}

DiscreteAnswer binomial_test_answer(const BinomialDesign& design, std::int32_t n) {
  const CriticalCounts counts = binomial_critical_counts(design.level, design.p0, design.alternative, n);
  return {counts, rejection_probability(counts, n, design.p1), rejection_probability(counts, n, design.p0)};
}

std::optional<DesignRefusal> binomial_refusal(const BinomialDesign& design) {
  if (!(design.level > 0 && design.level < 1)) return DesignRefusal{"level", "the level must lie between 0 and 1"};
  if (!is_proportion(design.p0)) return DesignRefusal{"p0", "the proportion must lie between 0 and 1"};
  if (!is_proportion(design.p1)) return DesignRefusal{"p1", "the proportion must lie between 0 and 1"};
  if (design.alternative == Alternative::greater && !(design.p1 > design.p0)) {
    return DesignRefusal{"p1", "the alternative greater needs p1 above p0"};
  }
  if (design.alternative == Alternative::less && !(design.p1 < design.p0)) {
    return DesignRefusal{"p1", "the alternative less needs p1 below p0"};
  }
  if (design.p1 == design.p0) return DesignRefusal{"p1", "p1 must differ from p0"};
  return std::nullopt;
}

DetectableProportion binomial_detectable_p1(const BinomialDesign& design, std::int32_t n, double target) {
  const CriticalCounts counts = binomial_critical_counts(design.level, design.p0, design.alternative, n);
  return detectable_sides(
      design.p0, design.alternative, [&](double p) { return rejection_probability(counts, n, p); }, target);
}

McNemarDesign mcnemar_from_odds_ratio(double level, double discordant, double odds_ratio, Alternative alternative) {
  return {level, discordant * odds_ratio / (1 + odds_ratio), discordant / (1 + odds_ratio), alternative};
}

std::optional<DesignRefusal> mcnemar_refusal(const McNemarDesign& design) {
  if (!(design.level > 0 && design.level < 1)) return DesignRefusal{"level", "the level must lie between 0 and 1"};
  if (!is_proportion(design.p12)) return DesignRefusal{"p12", "the proportion must lie between 0 and 1"};
  if (!is_proportion(design.p21)) return DesignRefusal{"p21", "the proportion must lie between 0 and 1"};
  if (!(design.p12 + design.p21 <= 1)) {
    return DesignRefusal{"p21", "the discordant proportions p12 + p21 must not exceed 1"};
  }
  if (design.alternative == Alternative::greater && !(design.p12 > design.p21)) {
    return DesignRefusal{"p12", "the alternative greater needs p12 above p21"};
  }
  if (design.alternative == Alternative::less && !(design.p12 < design.p21)) {
    return DesignRefusal{"p12", "the alternative less needs p12 below p21"};
  }
  return std::nullopt;
}

namespace {

// Σ_d Bin(d; N, πD)·P(reject | d) at the conditional proportions `p` (the
// alternative's) and 1/2 (the null's).
McNemarAnswer mcnemar_sum(const McNemarDesign& design, std::int32_t pairs, double p) {
  const double discordant = design.p12 + design.p21;
  const boost::math::binomial_distribution<double, DoublePolicy> weights(pairs, discordant);
  const double share = tail_share(design.level, design.alternative);
  const auto mode = static_cast<std::int32_t>(std::floor((pairs + 1.0) * discordant));
  const std::int32_t top = mode < pairs ? mode : pairs;
  const double peak = boost::math::pdf(weights, top);
  std::int32_t first = top;
  while (first > 0 && boost::math::pdf(weights, first - 1) >= NEGLIGIBLE_WEIGHT * peak) --first;
  // Given d, X = the (1, 2) pairs is binomial(d, ·); the null's region is
  // symmetric: X ≤ k or X ≥ d − k, k the largest count of P(X ≤ k | d, 1/2)
  // within the share, which for d + 1 is k or k + 1.
  std::int32_t k = lower_critical(share, 0.5, first);
  McNemarAnswer sum{0, 0};
  for (std::int32_t d = first; d <= pairs; ++d) {
    const double weight = boost::math::pdf(weights, d);
    if (d > top && weight < NEGLIGIBLE_WEIGHT * peak) break;
    while (k + 1 < d && within(binomial_at_most(k + 1, d, 0.5), share)) ++k;
    const CriticalCounts counts{design.alternative == Alternative::greater ? -1 : k,
                                design.alternative == Alternative::less ? d + 1 : d - k};
    sum.power += weight * rejection_probability(counts, d, p);
    sum.attained_level += weight * rejection_probability(counts, d, 0.5);
  }
  return sum;
}

}  // namespace

McNemarAnswer mcnemar_answer(const McNemarDesign& design, std::int32_t pairs) {
  return mcnemar_sum(design, pairs, design.p12 / (design.p12 + design.p21));
}

DetectableProportion mcnemar_detectable_p12(const McNemarDesign& design, std::int32_t pairs, double target) {
  const double discordant = design.p12 + design.p21;
  DetectableProportion conditional = detectable_sides(
      0.5, design.alternative, [&](double p) { return mcnemar_sum(design, pairs, p).power; }, target);
  if (conditional.above) *conditional.above *= discordant;
  if (conditional.below) *conditional.below *= discordant;
  return conditional;
}

}  // namespace quorvan

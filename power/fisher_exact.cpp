#include "power/fisher_exact.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "distributions/binomial.h"
#include "power/exact_binomial.h"
#include "power/proportions_power.h"

namespace quorvan {

namespace {

constexpr double TIE_TOLERANCE = 1e-7;  // relative: tables this close in probability count as equally probable
constexpr int PROPORTION_BISECTIONS = 60;

bool is_proportion(double p) { return p > 0 && p < 1; }

// Probabilities below these shares of the largest are left out. Of a
// binomial: a few such terms fall geometrically, so the power and the
// attained level left out are of the order of 1e-17, below the rounding of
// their sums. Of each margin's hypergeometric distribution: the tables left
// out are all in a two-sided or that side's one-sided region (their p-value
// is at most the mass left out), so the share must stay well below the
// level: 1e-17, or a thousandth of a level below 1e-14.
constexpr double NEGLIGIBLE = 1e-17;
constexpr double LEVEL_SHARE = 1e-3;  // of the level: the largest hypergeometric share left out

double negligible_table(double level) { return std::min(NEGLIGIBLE, level * LEVEL_SHARE); }

// The indices lo..hi of the terms of a unimodal sequence not below
// NEGLIGIBLE of its largest.
struct Stretch {
  std::int32_t lo;
  std::int32_t hi;
};
Stretch central_stretch(const std::vector<double>& terms) {
  const auto peak = std::max_element(terms.begin(), terms.end());
  const double least = *peak * NEGLIGIBLE;
  auto lo = peak;
  while (lo != terms.begin() && *(lo - 1) >= least) --lo;
  auto hi = peak;
  while (hi + 1 != terms.end() && *(hi + 1) >= least) ++hi;
  return {static_cast<std::int32_t>(lo - terms.begin()), static_cast<std::int32_t>(hi - terms.begin())};
}

// The hypergeometric probabilities of x1 given the margin s, relative to
// the mode's (which is 1), over their central stretch lo..hi of the support
// first..last, and their sum.
struct MarginWeights {
  std::int32_t first;
  std::int32_t last;
  std::int32_t lo;
  std::vector<double> weight;  // of x1 = lo, lo + 1, ...
  double total;
  std::vector<double> below;  // the weights below the mode, outward: kept to spare an allocation per margin
};

void fill_margin(std::int32_t n1, std::int32_t n2, std::int32_t s, double negligible, MarginWeights& margin) {
  margin.first = std::max(0, s - n2);
  margin.last = std::min(s, n1);
  const auto mode = static_cast<std::int32_t>(
      std::clamp<double>(std::floor((s + 1.0) * (n1 + 1.0) / (n1 + n2 + 2.0)), margin.first, margin.last));
  // Outward from the mode by the ratio of neighbouring probabilities, each
  // side until it is negligible.
  std::vector<double>& below = margin.below;
  below.clear();
  for (double w = 1, x = mode; x > margin.first;) {
    w *= x * (n2 - s + x) / ((n1 - x + 1) * (s - x + 1));
    if (w < negligible) break;
    below.push_back(w);
    --x;
  }
  margin.lo = mode - static_cast<std::int32_t>(below.size());
  margin.weight.assign(below.rbegin(), below.rend());
  margin.weight.push_back(1);
  for (double w = 1, x = mode; x < margin.last; ++x) {
    w *= (n1 - x) * (s - x) / ((x + 1) * (n2 - s + x + 1));
    if (w < negligible) break;
    margin.weight.push_back(w);
  }
  margin.total = 0;
  for (const double w : margin.weight) margin.total += w;
}

// The rejection region of the margin: x1 ≤ lower or x1 ≥ upper (lower <
// first or upper > last for an empty side), the p-values held against α·total.
CriticalCounts margin_region(const MarginWeights& margin, double level, Alternative alternative) {
  const std::vector<double>& w = margin.weight;
  const double allowed = level * margin.total * (1 + LEVEL_SLACK);
  const auto last = static_cast<std::int64_t>(w.size()) - 1;
  std::int64_t i = 0;     // the next table from the lower end
  std::int64_t j = last;  // the next table from the upper end
  double taken = 0;       // the probability of the tables in the region
  // greater (p2 above p1) rejects the tables with few successes in group 1
  // given the margin, less the tables with many.
  if (alternative == Alternative::less) {
    while (j >= 0 && taken + w[static_cast<std::size_t>(j)] <= allowed) taken += w[static_cast<std::size_t>(j--)];
    return {margin.first - 1, static_cast<std::int32_t>(margin.lo + j + 1)};
  }
  if (alternative == Alternative::greater) {
    while (i <= last && taken + w[static_cast<std::size_t>(i)] <= allowed) taken += w[static_cast<std::size_t>(i++)];
    return {static_cast<std::int32_t>(margin.lo + i - 1), margin.last + 1};
  }
  while (i <= j) {
    const bool from_lower = w[static_cast<std::size_t>(i)] <= w[static_cast<std::size_t>(j)];
    const double next = w[static_cast<std::size_t>(from_lower ? i : j)];
    // The p-value of that table: the region so far and every table left no
    // more probable (within the tie tolerance), found at both ends.
    const double tie = next * (1 + TIE_TOLERANCE);
    double p_value = taken + next;
    std::int64_t a = from_lower ? i + 1 : i;
    std::int64_t b = from_lower ? j : j - 1;
    while (a <= b && w[static_cast<std::size_t>(a)] <= tie) p_value += w[static_cast<std::size_t>(a++)];
    while (b >= a && w[static_cast<std::size_t>(b)] <= tie) p_value += w[static_cast<std::size_t>(b--)];
    if (p_value > allowed) break;
    taken += next;
    (from_lower ? ++i : --j);
  }
  return {static_cast<std::int32_t>(margin.lo + i - 1), static_cast<std::int32_t>(margin.lo + j + 1)};
}

FisherAnswer fisher_sum(const FisherDesign& design, std::int32_t n1, std::int32_t n2) {
  const std::vector<double> first = binomial_probabilities(n1, design.p1);
  const std::vector<double> second = binomial_probabilities(n2, design.p2);
  const double pooled = (n1 * design.p1 + n2 * design.p2) / (n1 + n2);
  const std::vector<double> margins = binomial_probabilities(n1 + n2, pooled);
  const Stretch one = central_stretch(first);
  const Stretch two = central_stretch(second);
  const Stretch under_null = central_stretch(margins);
  FisherAnswer answer{0, 0};
  const double negligible = negligible_table(design.level);
  MarginWeights margin;
  // The margins either the alternative (x1 + x2 within both stretches) or
  // the pooled proportion gives more than a negligible probability.
  for (std::int32_t s = std::min(one.lo + two.lo, under_null.lo); s <= std::max(one.hi + two.hi, under_null.hi);
       ++s) {
    fill_margin(n1, n2, s, negligible, margin);
    const CriticalCounts region = margin_region(margin, design.level, design.alternative);
    // Power: the region's tables within the binomials' stretches.
    const std::int32_t from = std::max(one.lo, s - two.hi);
    const std::int32_t to = std::min(one.hi, s - two.lo);
    const auto add_power = [&](std::int32_t x_from, std::int32_t x_to) {
      for (std::int32_t x = std::max(x_from, from); x <= std::min(x_to, to); ++x) {
        answer.power += first[static_cast<std::size_t>(x)] * second[static_cast<std::size_t>(s - x)];
      }
    };
    add_power(margin.first, region.lower);
    add_power(std::max(region.upper, region.lower + 1), margin.last);
    // Attained level: the region's conditional probability, the tables left
    // out of the margin's stretch being negligible.
    const std::int32_t stretch_end = margin.lo + static_cast<std::int32_t>(margin.weight.size()) - 1;
    double rejected = 0;
    for (std::int32_t x = margin.lo; x <= std::min(region.lower, stretch_end); ++x) {
      rejected += margin.weight[static_cast<std::size_t>(x - margin.lo)];
    }
    for (std::int32_t x = std::max({region.upper, region.lower + 1, margin.lo}); x <= stretch_end; ++x) {
      rejected += margin.weight[static_cast<std::size_t>(x - margin.lo)];
    }
    if (s >= under_null.lo && s <= under_null.hi) {
      answer.attained_level += margins[static_cast<std::size_t>(s)] * rejected / margin.total;
    }
  }
  return answer;
}

}  // namespace

std::optional<DesignRefusal> fisher_refusal(const FisherDesign& design) {
  if (!(design.level > 0 && design.level < 1)) return DesignRefusal{"level", "the level must lie between 0 and 1"};
  if (!is_proportion(design.p1)) return DesignRefusal{"p1", "the proportion must lie between 0 and 1"};
  if (!is_proportion(design.p2)) return DesignRefusal{"p2", "the proportion must lie between 0 and 1"};
  if (design.p1 == design.p2) return DesignRefusal{"p2", "p2 must differ from p1"};
  if (!(design.ratio > 0) || !std::isfinite(design.ratio)) {
    return DesignRefusal{"ratio", "the ratio of the group sizes must be a positive number"};
  }
  if (design.alternative == Alternative::greater && !(design.p2 > design.p1)) {
    return DesignRefusal{"p2", "the alternative greater needs p2 above p1"};
  }
  if (design.alternative == Alternative::less && !(design.p2 < design.p1)) {
    return DesignRefusal{"p2", "the alternative less needs p2 below p1"};
  }
  return std::nullopt;
}

std::optional<FisherAnswer> fisher_answer(const FisherDesign& design, std::int32_t first_size) {
  const std::optional<std::int32_t> second_size = second_group_size(design.ratio, first_size);
  if (!second_size || first_size < 1) return std::nullopt;
  return fisher_sum(design, first_size, *second_size);
}

DetectableSecondProportion fisher_detectable_p2(const FisherDesign& design, std::int32_t first_size,
                                                double target, const StopRequested& stop) {
  const auto power_at = [&](double p2) {
    if (stop && stop()) throw SearchStopped();
    FisherDesign at = design;
    at.p2 = p2;
    const std::optional<FisherAnswer> answer = fisher_answer(at, first_size);
    return answer ? answer->power : 0.0;
  };
  const auto side = [&](double end) -> std::optional<double> {
    if (!(power_at(end) >= target)) return std::nullopt;
    double from = design.p1;
    double to = end;
    for (int step = 0; step < PROPORTION_BISECTIONS; ++step) {
      const double middle = (from + to) / 2;
      (power_at(middle) >= target ? to : from) = middle;
    }
    return to;
  };
  DetectableSecondProportion found;
  if (design.alternative != Alternative::less) found.above = side(1.0);
  if (design.alternative != Alternative::greater) found.below = side(0.0);
  return found;
}

}  // namespace quorvan

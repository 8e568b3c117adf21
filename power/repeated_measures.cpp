/*
 * Computes power, the detectable f and the needed subjects for one effect of a repeated-measures
 * design, each as a noncentral F test. repeated_measures_test turns the design into λ = f²·N·c and
 * real degrees of freedom, with c taken from noncentrality_per_subject. repeated_measures_power
 * evaluates that test and returns empty below K + 1 subjects. The searches copy the design, set a
 * trial f and call that power, so they share its least-N check.
 */
#include "power/repeated_measures.h"

#include <cmath>
#include <numeric>
#include <vector>

#include "power/power_function_table.h"

namespace quorvan {
namespace {

// Only the within effect and the interaction take ε; the between effect is computed as if ε were
// 1.
bool uses_epsilon(RepeatedEffect effect) { return effect != RepeatedEffect::between; }

// The error's degrees of freedom of one within contrast, and the contrasts the
// effect tests, before ε.
double error_df(const RepeatedMeasuresDesign& d, std::int32_t subjects) {
  // N − K: N = 20 and K = 3 give 17, and the least N of K + 1 gives 1.
  return static_cast<double>(subjects) - d.groups;
}

double numerator_df(const RepeatedMeasuresDesign& d) {
  // Before ε this is M − 1 within, K − 1 between and (K − 1)(M − 1) for the interaction, so K = 3
  // and M = 4 give 3, 2 and 6.
  const double m = d.measures - 1.0;
  switch (d.effect) {
    case RepeatedEffect::within:
      return m;
    case RepeatedEffect::between:
      return d.groups - 1.0;
    case RepeatedEffect::interaction:
      break;
  }
  return (d.groups - 1.0) * m;
}

}  // namespace

std::optional<FieldRefusal> repeated_measures_refusal(const RepeatedMeasuresDesign& d) {
  if (!(d.level > 0 && d.level < 1)) return FieldRefusal{"level", "expects a number strictly between 0 and 1"};
  if (d.groups < 1) return FieldRefusal{"groups", "expects a whole number from 1"};
  if (d.effect != RepeatedEffect::within && d.groups < 2)
    return FieldRefusal{"groups", "expects 2 groups or more for the between effect and the interaction"};
  if (d.measures < 2) return FieldRefusal{"measures", "expects a whole number from 2"};
  if (!(d.f >= 0 && std::isfinite(d.f))) return FieldRefusal{"f", "expects a finite number of at least 0"};
  const double m = d.measures - 1.0;
  // The bounds keep both noncentrality denominators positive, 1 − ρ and 1 + (M − 1)ρ; with M = 4,
  // ρ must exceed −1/3.
  if (!(d.rho > -1.0 / m && d.rho < 1))
    return FieldRefusal{"rho", "expects a number strictly between -1/({measures} - 1) and 1"};
  // With ε ≥ 1/(M − 1), the within df1 of (M − 1)ε is at least 1; M = 5 needs ε ≥ 0.25.
  if (!(d.epsilon >= 1.0 / m && d.epsilon <= 1))
    return FieldRefusal{"epsilon", "expects a number from 1/({measures} - 1) to 1"};
  return std::nullopt;
}

std::int32_t repeated_measures_least_subjects(const RepeatedMeasuresDesign& d) { return d.groups + 1; }

double noncentrality_per_subject(const RepeatedMeasuresDesign& d, EffectConvention convention,
                                 std::int32_t subjects) {
  const double m = d.measures;
  const double eps = uses_epsilon(d.effect) ? d.epsilon : 1.0;
  const bool between = d.effect == RepeatedEffect::between;
  switch (convention) {
    case EffectConvention::population:
      // With M = 4, ρ = 0.5 and ε = 1, c is 4·1/0.5 = 8 within and for the interaction, and 4/2.5
      // = 1.6 between.
      return between ? m / (1 + (m - 1) * d.rho) : m * eps / (1 - d.rho);
    case EffectConvention::reported_partial_eta2:
      return between ? 1.0 : (m - 1) * eps;
    case EffectConvention::sample_partial_eta2:
      // The reported c times (N − K)/N: K = 2, M = 4, ε = 1 and N = 20 give 3·18/20 = 2.7.
      return noncentrality_per_subject(d, EffectConvention::reported_partial_eta2, subjects) *
             (error_df(d, subjects) / subjects);
    case EffectConvention::textbook:
      break;
  }
  return eps;
}

double population_f(const RepeatedMeasuresDesign& d, EffectConvention convention, double f, std::int32_t subjects) {
  // Keeps λ = f²·N·c equal across readings: a reported f of 0.4, with c of 3 against a population
  // c of 8, stands for 0.4·√(3/8) ≈ 0.245.
  return f * std::sqrt(noncentrality_per_subject(d, convention, subjects) /
                       noncentrality_per_subject(d, EffectConvention::population, subjects));
}

double f_in_convention(const RepeatedMeasuresDesign& d, EffectConvention convention, std::int32_t subjects) {
  return d.f * std::sqrt(noncentrality_per_subject(d, EffectConvention::population, subjects) /
                         noncentrality_per_subject(d, convention, subjects));
}

NoncentralFTest repeated_measures_test(const RepeatedMeasuresDesign& d, std::int32_t subjects) {
  const double eps = uses_epsilon(d.effect) ? d.epsilon : 1.0;
  // The df2 multiplier: (M − 1)ε contrasts per error subject, or 1 between, where df2 is N − K
  // alone.
  const double within_contrasts = d.effect == RepeatedEffect::between ? 1.0 : (d.measures - 1.0) * eps;
  const double lambda = d.f * d.f * static_cast<double>(subjects) *
                        noncentrality_per_subject(d, EffectConvention::population, subjects);
  // With K = 2, M = 4, ε = 0.5 and N = 20, the within test has df1 = 3·0.5 = 1.5 and df2 = 18·1.5
  // = 27.
  return {numerator_df(d) * (uses_epsilon(d.effect) ? eps : 1.0), error_df(d, subjects) * within_contrasts, lambda};
}

std::optional<double> repeated_measures_power(const RepeatedMeasuresDesign& d, std::int32_t subjects) {
  if (subjects < repeated_measures_least_subjects(d)) return std::nullopt;
  return noncentral_f_test_power(d.level, repeated_measures_test(d, subjects));
}

std::optional<double> detectable_repeated_f(const RepeatedMeasuresDesign& d, std::int32_t subjects, double power,
                                            const StopRequested& stop) {
  if (subjects < repeated_measures_least_subjects(d)) return std::nullopt;
  // λ per unit f² at this N, so λ = f²·per_f2; it scales the search, and the normal
  // approximation's effect at it seeds the search.
  const double per_f2 =
      static_cast<double>(subjects) * noncentrality_per_subject(d, EffectConvention::population, subjects);
  const auto power_at = [&](double f) {
    RepeatedMeasuresDesign at = d;
    at.f = f;
    return *repeated_measures_power(at, subjects);
  };
  return detectable_scale_effect(power_at, power, per_f2, normal_detectable_effect(d.level, power, per_f2), stop);
}

std::optional<std::int32_t> subjects_if_read_as(const RepeatedMeasuresDesign& d, EffectConvention convention,
                                                double typed, double power, std::int32_t ceiling) {
  return smallest_size_reaching(power, repeated_measures_least_subjects(d), ceiling, [&](std::int32_t n) {
    RepeatedMeasuresDesign read = d;
    // Converted again at each n, because the sample convention's c depends on N.
    read.f = population_f(d, convention, typed, n);
    return *repeated_measures_power(read, n);
  });
}

const char* convention_name(EffectConvention convention) {
  switch (convention) {
    case EffectConvention::population:
      return "f as the population effect";
    case EffectConvention::reported_partial_eta2:
      return "f from a reported partial eta squared";
    case EffectConvention::sample_partial_eta2:
      return "f from the partial eta squared of a sample of N";
    case EffectConvention::textbook:
      break;
  }
  return "f in the classic textbook convention, without rho";
}

double f_from_eta2(double eta2) { return std::sqrt(eta2 / (1 - eta2)); }

std::optional<FieldRefusal> cell_means_refusal(const RepeatedMeasuresDesign& d, std::span<const double> means,
                                               double sd) {
  const auto cells = static_cast<std::size_t>(d.groups) * static_cast<std::size_t>(d.measures);
  // Cells are read row by row: group g's measure j sits at g·M + j.
  if (means.size() != cells)
    return FieldRefusal{"cell_means", "expects " + std::to_string(cells) +
                                          " numbers separated by commas ({groups} times {measures}), row by row"};
  for (const double mean : means)
    if (!std::isfinite(mean)) return FieldRefusal{"cell_means", "expects finite numbers"};
  if (!(sd > 0 && std::isfinite(sd))) return FieldRefusal{"sd", "expects a finite number above 0"};
  return std::nullopt;
}

double f_from_cell_means(const RepeatedMeasuresDesign& d, std::span<const double> means, double sd) {
  const std::size_t k = static_cast<std::size_t>(d.groups);
  const std::size_t m = static_cast<std::size_t>(d.measures);
  std::vector<double> group_mean(k, 0.0);
  std::vector<double> measure_mean(m, 0.0);
  // Row and column averages weight each group and each measure equally, so the grand mean is the
  // mean of all K·M cells.
  for (std::size_t g = 0; g < k; ++g)
    for (std::size_t j = 0; j < m; ++j) {
      group_mean[g] += means[g * m + j] / static_cast<double>(m);
      measure_mean[j] += means[g * m + j] / static_cast<double>(k);
    }
  const double grand = std::accumulate(group_mean.begin(), group_mean.end(), 0.0) / static_cast<double>(k);
  double squares = 0;  // the effect's sum of squared deviations over its cells
  double cells = 0;
  switch (d.effect) {
    case RepeatedEffect::within:
      for (const double b : measure_mean) squares += (b - grand) * (b - grand);
      cells = static_cast<double>(m);
      break;
    case RepeatedEffect::between:
      for (const double a : group_mean) squares += (a - grand) * (a - grand);
      cells = static_cast<double>(k);
      break;
    case RepeatedEffect::interaction:
      for (std::size_t g = 0; g < k; ++g)
        for (std::size_t j = 0; j < m; ++j) {
          // The interaction remainder left after the group and measure deviations from the grand
          // mean are removed.
          const double r = means[g * m + j] - group_mean[g] - measure_mean[j] + grand;
          squares += r * r;
        }
      cells = static_cast<double>(k * m);
      break;
  }
  // Root mean square of the deviations over σ: K = 1, M = 2, means 10 and 12 and σ = 2 give
  // squares 2, cells 2 and f = 1/2 = 0.5.
  return std::sqrt(squares / cells) / sd;
}

}  // namespace quorvan

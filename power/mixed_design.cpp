/*
 * Turns a mixed design's cell means and within-subject covariance into the N-free quantities of
 * each main effect and interaction, then into its F tests and powers at N subjects. The other
 * functions index cell_means, sd and correlation by the sizes that mixed_design_refusal checks, so
 * the design must pass it first. mixed_effects builds the G × W mean matrix and Σ once and
 * projects both through Kronecker contrast bases for each factor subset. mixed_test then scales
 * those quantities by N, and mixed_power picks the tail routine.
 */
#include "power/mixed_design.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "distributions/small_matrix.h"

namespace quorvan {
namespace {

// With at most 8 factors, effect_subsets yields at most 2⁸ − 1 = 255 effects.
constexpr std::size_t MOST_FACTORS = 8;

std::int32_t product(const std::vector<std::int32_t>& levels) {
  return std::accumulate(levels.begin(), levels.end(), std::int32_t{1}, std::multiplies<>());
}

// Normalized Helmert contrasts of L levels as columns (L × (L − 1)): column j
// compares level j + 1 with the mean of the levels before it; orthonormal and
// orthogonal to the constant.
Matrix orthonormal_contrasts(std::int32_t levels) {
  // For L = 3 the columns are (1, −1, 0)/√2 and (1, 1, −2)/√6; each has unit length and sums to
  // zero.
  Matrix c(static_cast<std::size_t>(levels), static_cast<std::size_t>(levels - 1));
  for (std::size_t j = 1; j < static_cast<std::size_t>(levels); ++j) {
    const double scale = 1.0 / std::sqrt(static_cast<double>(j * (j + 1)));
    for (std::size_t i = 0; i < j; ++i) c(i, j - 1) = scale;
    c(j, j - 1) = -static_cast<double>(j) * scale;
  }
  return c;
}

// The unit-length averaging column of L levels (L × 1, entries 1/√L).
Matrix averaging(std::int32_t levels) {
  Matrix a(static_cast<std::size_t>(levels), 1);
  for (double& v : a.values) v = 1.0 / std::sqrt(static_cast<double>(levels));
  return a;
}

// The Kronecker product over factors of their contrasts (in the effect) or
// averaging column (not in it), as columns: rows are the cells.
Matrix cell_basis(const std::vector<std::int32_t>& levels, const std::vector<bool>& in_effect) {
  // Starting from the 1 × 1 identity leaves a design without between factors a single row.
  // kronecker(basis, next) makes the first factor's level change slowest, the order of cell_means.
  // For example, levels {2, 3} with only the first factor in the effect give a 6 × 1 column.
  Matrix basis(1, 1);
  basis(0, 0) = 1;
  for (std::size_t f = 0; f < levels.size(); ++f)
    basis = kronecker(basis, in_effect[f] ? orthonormal_contrasts(levels[f]) : averaging(levels[f]));
  return basis;
}

Matrix covariance(const MixedDesign& d) {
  const auto w = static_cast<std::size_t>(product(d.within_levels));
  Matrix sigma(w, w);
  for (std::size_t i = 0; i < w; ++i)
    for (std::size_t j = 0; j < w; ++j) {
      // Σ(i, j) = sd_i·R(i, j)·sd_j, where a single sd serves every within cell and compound
      // symmetry puts 1 on the diagonal and ρ elsewhere.
      const double r = d.correlation.empty() ? (i == j ? 1.0 : d.rho) : d.correlation[i * w + j];
      sigma(i, j) = d.sd[d.sd.size() == 1 ? 0 : i] * r * d.sd[d.sd.size() == 1 ? 0 : j];
    }
  return sigma;
}

std::optional<FieldRefusal> correlation_refusal(const MixedDesign& d, std::size_t w) {
  if (d.correlation.empty()) {
    // Compound symmetry is positive definite exactly when −1/(W − 1) < ρ < 1. W ≥ 2 because
    // mixed_design_refusal checks each within factor first, so W − 1 is never 0. The negated test
    // also refuses NaN.
    if (!(d.rho > -1.0 / static_cast<double>(w - 1) && d.rho < 1))
      return FieldRefusal{"rho", "expects a number strictly between -1/(W - 1) and 1, W the within cells"};
    return std::nullopt;
  }
  if (d.correlation.size() != w * w)
    return FieldRefusal{"correlation", "expects " + std::to_string(w * w) + " numbers (the within cells squared), row by row"};
  Matrix r(w, w);
  r.values = d.correlation;
  for (std::size_t i = 0; i < w; ++i) {
    // The diagonal must be exactly 1.0. The negated comparisons below also refuse NaN, and walking
    // only j < i checks each pair once against its mirror.
    if (r(i, i) != 1.0) return FieldRefusal{"correlation", "expects 1 on the diagonal"};
    for (std::size_t j = 0; j < i; ++j)
      if (!(r(i, j) == r(j, i)) || !(std::abs(r(i, j)) < 1)) return FieldRefusal{"correlation", "expects a symmetric matrix with entries between -1 and 1"};
  }
  if (!cholesky(r)) return FieldRefusal{"correlation", "expects a positive definite matrix"};
  return std::nullopt;
}

std::optional<FieldRefusal> factors_refusal(const std::vector<std::int32_t>& levels, const char* field) {
  for (const std::int32_t l : levels)
    if (l < 2 || l > MOST_CELLS) return FieldRefusal{field, "expects levels from 2 to 100000 for each factor"};
  return std::nullopt;
}

// The subsets of the factors, as flags, by size and then in the factors' order.
std::vector<std::vector<bool>> effect_subsets(std::size_t factors) {
  std::vector<std::vector<bool>> subsets;
  for (std::size_t size = 1; size <= factors; ++size) {
    std::vector<bool> pick(factors, false);
    std::fill(pick.begin(), pick.begin() + static_cast<std::ptrdiff_t>(size), true);
    // prev_permutation walks arrangements in falling lexicographic order (true above false), so
    // starting with the true flags first visits every subset of this size once. For 3 factors, the
    // pairs come as {1,2}, {1,3}, {2,3}.
    do subsets.push_back(pick);
    while (std::prev_permutation(pick.begin(), pick.end()));
  }
  return subsets;
}

MixedEffect effect_of(const MixedDesign& d, const Matrix& means, const Matrix& sigma, const std::vector<bool>& pick) {
  const std::size_t between = d.between_levels.size();
  const std::vector<bool> pick_between(pick.begin(), pick.begin() + static_cast<std::ptrdiff_t>(between));
  const std::vector<bool> pick_within(pick.begin() + static_cast<std::ptrdiff_t>(between), pick.end());
  MixedEffect e;
  for (std::size_t f = 0; f < pick.size(); ++f)
    if (pick[f]) {
      if (!e.name.empty()) e.name += ':';
      e.name += (f < between ? "B" + std::to_string(f + 1) : "W" + std::to_string(f - between + 1));
    }
  // With no between factor in the effect, c is the single averaging row, so a counts as 1.
  const Matrix c = transpose(cell_basis(d.between_levels, pick_between));  // a × G
  const Matrix u = cell_basis(d.within_levels, pick_within);               // W × u
  const Matrix contrast = multiply(multiply(c, means), u);                 // a × u
  const double groups = static_cast<double>(means.rows);
  // Dividing by G makes h1 = H/N at every N, so N enters only in mixed_test.
  Matrix h1 = multiply(transpose(contrast), contrast);  // H/N = n·BᵀB/N = BᵀB/G
  for (double& v : h1.values) v /= groups;
  const Matrix error = multiply(multiply(transpose(u), sigma), u);  // Σ_U
  const double uu = static_cast<double>(u.cols);
  e.between_df = static_cast<std::int32_t>(c.rows);
  e.within_df = static_cast<std::int32_t>(u.cols);
  e.trace_per_subject = trace(h1);
  e.mean_error_variance = trace(error) / uu;
  // The min caps ε at 1 against rounding; with u = 1 the ratio is tr²/tr² = 1.
  e.epsilon = std::min(1.0, trace(error) * trace(error) / (uu * trace_of_product(error, error)));
  const std::optional<Matrix> l = cholesky(add(h1, error));
  // tr((H₁ + Σ_U)⁻¹H₁) equals V by the trace's cyclic property. If the Cholesky factor fails, V is
  // taken as 0.
  e.pillai_per_subject = l ? trace(cholesky_solve(*l, h1)) : 0.0;
  return e;
}

}  // namespace

std::int32_t mixed_groups(const MixedDesign& d) { return product(d.between_levels); }

std::optional<FieldRefusal> mixed_design_refusal(const MixedDesign& d) {
  if (!(d.level > 0 && d.level < 1)) return FieldRefusal{"level", "expects a number strictly between 0 and 1"};
  if (d.within_levels.empty()) return FieldRefusal{"within", "expects one within factor or more"};
  if (auto refusal = factors_refusal(d.between_levels, "between")) return refusal;
  if (auto refusal = factors_refusal(d.within_levels, "within")) return refusal;
  if (d.between_levels.size() + d.within_levels.size() > MOST_FACTORS) return FieldRefusal{"within", "expects at most 8 factors, between and within"};
  // The products are formed in double so that many large factors cannot overflow int32 before the
  // bounds are checked. After the two checks below, the casts to size_t are exact.
  const double w = std::accumulate(d.within_levels.begin(), d.within_levels.end(), 1.0, std::multiplies<>());
  const double g = std::accumulate(d.between_levels.begin(), d.between_levels.end(), 1.0, std::multiplies<>());
  if (w > MOST_WITHIN_CELLS) return FieldRefusal{"within", "expects at most 200 within cells"};
  if (g * w > MOST_CELLS) return FieldRefusal{"between", "expects at most 100000 cells, between times within"};
  const auto cells = static_cast<std::size_t>(g * w);
  if (d.cell_means.size() != cells)
    return FieldRefusal{"cell_means", "expects " + std::to_string(cells) +
                                          " numbers (between cells times within cells), in the factors' order"};
  if (!std::all_of(d.cell_means.begin(), d.cell_means.end(), [](double m) { return std::isfinite(m); }))
    return FieldRefusal{"cell_means", "expects finite numbers"};
  if (d.sd.size() != 1 && d.sd.size() != static_cast<std::size_t>(w))
    return FieldRefusal{"sd", "expects one number, or one per within cell (" +
                                  std::to_string(static_cast<std::size_t>(w)) + ")"};
  if (!std::all_of(d.sd.begin(), d.sd.end(), [](double s) { return s > 0 && std::isfinite(s); }))
    return FieldRefusal{"sd", "expects finite numbers above 0"};
  return correlation_refusal(d, static_cast<std::size_t>(w));
}

std::int32_t mixed_least_subjects(const MixedDesign& d) {
  // This makes ν = N − G = W − 1, which is at least the u of any within effect, since a product of
  // (L − 1) never exceeds W − 1. For example, G = 2 and W = 3 give 4 subjects.
  return mixed_groups(d) + std::max(1, product(d.within_levels) - 1);
}

std::vector<MixedEffect> mixed_effects(const MixedDesign& d) {
  const auto g = static_cast<std::size_t>(mixed_groups(d));
  const auto w = static_cast<std::size_t>(product(d.within_levels));
  Matrix means(g, w);
  means.values = d.cell_means;
  const Matrix sigma = covariance(d);
  std::vector<MixedEffect> effects;
  for (const std::vector<bool>& pick : effect_subsets(d.between_levels.size() + d.within_levels.size()))
    effects.push_back(effect_of(d, means, sigma, pick));
  return effects;
}

double huynh_feldt_epsilon(const MixedEffect& e, std::int32_t groups, std::int32_t subjects) {
  const double nu = static_cast<double>(subjects) - groups;
  const double u = e.within_df;
  const double below = u * (nu - u * e.epsilon);
  // If ν ≤ u·ε the estimator's denominator is not positive, and ε̃ is 1. Example: u = 2, ε = 0.8,
  // N = 12, G = 2 give ν = 10 and (11·2·0.8 − 2)/(2·8.4) = 15.6/16.8 ≈ 0.929, which lies inside
  // [ε, 1].
  if (!(below > 0)) return 1.0;
  return std::clamp(((nu + 1) * u * e.epsilon - 2) / below, e.epsilon, 1.0);
}

MixedTestAtSize mixed_test(const MixedEffect& e, MixedTest test, std::int32_t groups, std::int32_t subjects) {
  const double n = subjects;
  const double nu = n - groups;
  const double a = e.between_df;
  const double u = e.within_df;
  if (test == MixedTest::pillai) {
    const double s = std::min(a, u);
    const double v = e.pillai_per_subject;
    const NoncentralFTest statistic{a * u, s * (nu - u + s), n * s * v / (s - v)};
    return {statistic, {statistic.df1, statistic.df2, 0.0}};
  }
  // The statistic always follows Box's ε-scaled F; only the critical value's ε depends on the
  // test. Uncorrected with a = 1, u = 2, ν = 10, ε = 0.8 gives statistic F(1.6, 16, 0.8λ) and
  // reference F(2, 20).
  const double lambda = n * e.trace_per_subject / e.mean_error_variance;
  const double eps = e.epsilon;
  double critical_eps = 1.0;
  if (test == MixedTest::greenhouse_geisser) critical_eps = eps;
  if (test == MixedTest::huynh_feldt) critical_eps = huynh_feldt_epsilon(e, groups, subjects);
  return {{eps * a * u, eps * nu * u, eps * lambda}, {critical_eps * a * u, critical_eps * nu * u, 0.0}};
}

double mixed_power(double level, const MixedEffect& e, MixedTest test, std::int32_t groups, std::int32_t subjects) {
  const MixedTestAtSize t = mixed_test(e, test, groups, subjects);
  // Exact equality holds when both sides are computed from the same ε, as with Greenhouse–Geisser,
  // Pillai or ε = 1. Otherwise the critical value and the tail come from different F
  // distributions.
  if (t.reference.df1 == t.statistic.df1 && t.reference.df2 == t.statistic.df2)
    return noncentral_f_test_power(level, t.statistic);
  return noncentral_f_exceedance(level, t.reference, t.statistic);
}

std::optional<double> detectable_mixed_scale(const MixedDesign& design, std::size_t effect, MixedTest test,
                                             std::int32_t subjects, double power, const StopRequested& stop) {
  const std::int32_t groups = mixed_groups(design);
  const MixedEffect unscaled = mixed_effects(design).at(effect);
  // Dividing out ε recovers the unscaled λ at t = 1. Multiplying every mean by t scales C·M·U by t
  // and leaves Σ_U unchanged, so λ = t²·per_t2, the growth the normal starting estimate relies on.
  const double per_t2 = mixed_test(unscaled, MixedTest::uncorrected, groups, subjects).statistic.noncentrality /
                        unscaled.epsilon;
  // A flat pattern gives λ = 0, which no t can raise, so no search is run.
  if (!(per_t2 > 0) || !std::isfinite(per_t2)) return std::nullopt;
  const auto power_at = [&](double t) {
    // Each trial rebuilds every effect of the scaled design and keeps the one at `effect`; .at
    // throws std::out_of_range for a position past the last effect.
    MixedDesign scaled = design;
    for (double& mean : scaled.cell_means) mean *= t;
    return mixed_power(design.level, mixed_effects(scaled).at(effect), test, groups, subjects);
  };
  return detectable_scale_effect(power_at, power, per_t2, normal_detectable_effect(design.level, power, per_t2), stop);
}

const char* mixed_test_method(MixedTest test) {
  switch (test) {
    case MixedTest::uncorrected:
      return "univariate, uncorrected: exact noncentral F with Box's epsilon";
    case MixedTest::greenhouse_geisser:
      return "univariate, Greenhouse-Geisser: exact noncentral F with Box's epsilon";
    case MixedTest::huynh_feldt:
      return "univariate, Huynh-Feldt (Lecoutre): exact noncentral F with Box's epsilon";
    case MixedTest::pillai:
      break;
  }
  return "multivariate, Pillai's trace: noncentral F approximation of O'Brien and Muller";
}

}  // namespace quorvan

/*
 * Computes the power of comparing two correlations and the smallest detectable second correlation.
 * Two independent samples are compared by the difference of Fisher transforms over its standard
 * error. One sample with a correlation matrix is handled by Steiger's covariances, built from a
 * matrix filled from the upper triangle. Both cases pass a standardized shift to
 * normal_test_power. The refusal routines test the level, the correlation ranges and positive
 * definiteness. The detectable searches bisect on the atanh scale through bisect_to_power.
 */
#include "power/correlations.h"

#include <array>
#include <cmath>
#include <limits>

#include "power/effect_bisection.h"
#include "power/normal_test.h"
#include "power/proportions_power.h"

namespace quorvan {

double cohens_q(double rho1, double rho2) { return std::atanh(rho1) - std::atanh(rho2); }

double independent_correlations_power(const IndependentCorrelationsDesign& design, std::int32_t first_size,
                                      std::int32_t second_size) {
  // For example, 13 pairs in each sample give √(1/10 + 1/10) ≈ 0.447. Sizes below 4
  // (LEAST_CORRELATIONS_SIZE) leave no Fisher variance.
  const double spread = std::sqrt(1.0 / (first_size - 3.0) + 1.0 / (second_size - 3.0));
  // For example, ρ1 = 0.5 and ρ2 = 0.3 give q ≈ 0.5493 − 0.3095 = 0.2398, so with 13 pairs each
  // the shift is about 0.536.
  return normal_test_power(design.level, design.alternative, cohens_q(design.rho1, design.rho2) / spread);
}

double independent_correlations_power(const IndependentCorrelationsDesign& design, std::int32_t first_size) {
  const std::optional<std::int32_t> second = second_group_size(design.ratio, first_size);
  // A NaN power compares false with any target, so the search in detectable_second_correlation
  // treats this size as falling short.
  if (!second) return std::numeric_limits<double>::quiet_NaN();
  return independent_correlations_power(design, first_size, *second);
}

namespace {

// The correlation matrix of 3 or 4 variables from its upper triangle.
using Matrix = std::array<std::array<double, 4>, 4>;

// Any count other than 3 is read as 4 variables; dependent_correlations_refusal first limits the
// count to 3 or 6.
int variables_of(const DependentCorrelationsDesign& design) { return design.upper_triangle.size() == 3 ? 3 : 4; }

Matrix matrix_of(const DependentCorrelationsDesign& design) {
  Matrix r{};
  const int k = variables_of(design);
  std::size_t next = 0;
  for (int i = 0; i < k; ++i) {
    r[i][i] = 1.0;
    // Fills both halves in row order. For 4 variables, `next` runs 0 to 5 over (0,1), (0,2),
    // (0,3), (1,2), (1,3), (2,3).
    for (int j = i + 1; j < k; ++j) r[i][j] = r[j][i] = design.upper_triangle[next++];
  }
  return r;
}

// The compared pairs of variables: (1, 2) against (1, 3), or against (3, 4).
struct ComparedPairs {
  int j, k, h, m;
};
ComparedPairs compared_pairs(const DependentCorrelationsDesign& design) {
  // The indices are zero-based. With 3 variables the routines compare r[0][1] with r[0][2], so j
  // and h coincide; with 4 they compare r[0][1] with r[2][3].
  return variables_of(design) == 3 ? ComparedPairs{0, 1, 0, 2} : ComparedPairs{0, 1, 2, 3};
}

// Whether a Cholesky factorization of the k × k matrix finds every pivot positive.
bool positive_definite(const Matrix& r, int k) {
  Matrix l{};
  for (int i = 0; i < k; ++i) {
    for (int j = 0; j <= i; ++j) {
      double sum = r[i][j];
      for (int p = 0; p < j; ++p) sum -= l[i][p] * l[j][p];
      if (i == j) {
        // A pivot of 1e-12 or less counts as failure, so nearly singular matrices are refused. The
        // negated test also rejects a NaN sum.
        if (!(sum > 1e-12)) return false;
        l[i][i] = std::sqrt(sum);
      } else {
        l[i][j] = sum / l[j][j];
      }
    }
  }
  return true;
}

// N·cov(r_jk, r_hm) in the limit (Pearson and Filon; Steiger's ψ), over
// (1 − ρ_jk²)(1 − ρ_hm²): the correlation of the two Fisher transforms.
double fisher_covariance(const Matrix& r, const ComparedPairs& p) {
  const double jk = r[p.j][p.k], hm = r[p.h][p.m];
  const double jh = r[p.j][p.h], jm = r[p.j][p.m], kh = r[p.k][p.h], km = r[p.k][p.m];
  // With 3 variables j = h, so jh is the diagonal 1. With every off-diagonal entry 0, psi is 0:
  // uncorrelated correlations.
  const double psi = 0.5 * jk * hm * (jh * jh + jm * jm + kh * kh + km * km) + jh * km + jm * kh -
                     jk * (jh * jm + kh * km) - hm * (jh * kh + jm * km);
  return psi / ((1 - jk * jk) * (1 - hm * hm));
}

}  // namespace

SteigerQuantities steiger_quantities(const DependentCorrelationsDesign& design) {
  const Matrix r = matrix_of(design);
  const ComparedPairs p = compared_pairs(design);
  Matrix pooled = r;
  const double mean = 0.5 * (r[p.j][p.k] + r[p.h][p.m]);
  // Both compared entries take their mean, e.g. 0.5 and 0.3 become 0.4. The null covariance comes
  // from this pooled matrix; the alternative one comes from r itself.
  pooled[p.j][p.k] = pooled[p.k][p.j] = pooled[p.h][p.m] = pooled[p.m][p.h] = mean;
  return {r[p.j][p.k], r[p.h][p.m], fisher_covariance(pooled, p), fisher_covariance(r, p)};
}

double dependent_correlations_power(const DependentCorrelationsDesign& design, std::int32_t n) {
  const SteigerQuantities s = steiger_quantities(design);
  // 2 − 2s̄ is the variance of z_a − z_b per unit of N − 3 under the null.
  const double null_variance = 2 - 2 * s.null_covariance;
  const double shift = std::sqrt((n - 3.0) / null_variance) * cohens_q(s.first, s.second);
  return normal_test_power(design.level, design.alternative, shift,
                           std::sqrt((2 - 2 * s.alternative_covariance) / null_variance));
}

namespace {

bool is_correlation(double rho) { return std::fabs(rho) < 1.0; }

const char* level_refusal(double level) {
  return level > 0.0 && level < 1.0 ? nullptr : "the level must lie strictly between 0 and 1";
}

}  // namespace

std::optional<std::string> independent_correlations_refusal(const IndependentCorrelationsDesign& design,
                                                            bool seeks_target) {
  if (const char* message = level_refusal(design.level)) return message;
  if (!is_correlation(design.rho1) || !is_correlation(design.rho2))
    return "each correlation must lie strictly between -1 and 1";
  // The negated comparison also refuses a NaN ratio, and isfinite refuses an infinite one.
  if (!(design.ratio > 0.0) || !std::isfinite(design.ratio)) return "the ratio of the sizes must be positive";
  if (seeks_target && design.rho1 == design.rho2)
    return "the two correlations are equal: no sample size reaches a power above the level";
  return std::nullopt;
}

std::optional<std::string> dependent_correlations_refusal(const DependentCorrelationsDesign& design,
                                                          bool seeks_target) {
  if (const char* message = level_refusal(design.level)) return message;
  const std::size_t count = design.upper_triangle.size();
  if (count != 3 && count != 6)
    return "the correlation matrix takes 3 values (3 variables) or 6 (4 variables), its upper triangle row by row";
  for (const double rho : design.upper_triangle)
    if (!is_correlation(rho)) return "each correlation must lie strictly between -1 and 1";
  if (!positive_definite(matrix_of(design), variables_of(design)))
    return "the correlation matrix is not positive definite";
  const SteigerQuantities s = steiger_quantities(design);
  if (seeks_target && s.first == s.second)
    return "the two correlations are equal: no sample size reaches a power above the level";
  return std::nullopt;
}

std::optional<double> detectable_second_correlation(const IndependentCorrelationsDesign& design,
                                                    std::int32_t first_size, double power) {
  // Under `less` the test expects ρ1 < ρ2, so the search goes up. A two-sided design goes toward
  // its own ρ2, and downward when ρ2 equals ρ1.
  const bool upward = design.alternative == Alternative::less ||
                      (design.alternative == Alternative::two_sided && design.rho2 > design.rho1);
  IndependentCorrelationsDesign trial = design;
  const auto reaches = [&](double z) {
    trial.rho2 = std::tanh(z);
    return independent_correlations_power(trial, first_size) >= power;
  };
  const std::optional<double> z =
      bisect_to_power(reaches, std::atanh(design.rho1), std::atanh(upward ? 1 - 1e-12 : -(1 - 1e-12)), 1e-10);
  if (!z) return std::nullopt;
  return std::tanh(*z);
}

namespace {

// The design with the second compared correlation set to `rho`.
DependentCorrelationsDesign with_second(const DependentCorrelationsDesign& design, double rho) {
  DependentCorrelationsDesign changed = design;
  // Index 1 holds ρ13 in a 3-entry triangle and index 5 holds ρ34 in a 6-entry one.
  changed.upper_triangle[design.upper_triangle.size() == 3 ? 1 : 5] = rho;
  return changed;
}

bool admissible(const DependentCorrelationsDesign& design) {
  return positive_definite(matrix_of(design), variables_of(design));
}

}  // namespace

std::optional<double> detectable_dependent_correlation(const DependentCorrelationsDesign& design, std::int32_t n,
                                                       double power) {
  const SteigerQuantities s = steiger_quantities(design);
  const bool upward = design.alternative == Alternative::less ||
                      (design.alternative == Alternative::two_sided && s.second > s.first);
  // The search starts at q = 0. If the matrix is not positive definite with the two correlations
  // equal, there is no starting point.
  if (!admissible(with_second(design, s.first))) return std::nullopt;
  // The last positive definite value on the way to ±1 (the admissible values form an interval).
  double inside = s.first;
  double outside = upward ? 1.0 : -1.0;
  // Each step halves the gap between an admissible value and ±1, so about 40 steps reach 1e-12.
  // `inside` never reaches ±1, which keeps atanh(inside) finite.
  while (std::fabs(outside - inside) > 1e-12) {
    const double middle = 0.5 * (inside + outside);
    (admissible(with_second(design, middle)) ? inside : outside) = middle;
  }
  const std::optional<double> z = bisect_to_power(
      [&](double z_second) {
        return dependent_correlations_power(with_second(design, std::tanh(z_second)), n) >= power;
      },
      std::atanh(s.first), std::atanh(inside), 1e-10);
  if (!z) return std::nullopt;
  return std::tanh(*z);
}

}  // namespace quorvan

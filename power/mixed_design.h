// Mixed designs: crossed between-subject factors (each subject in one cell of
// them) and crossed within-subject factors (each subject measured in every
// cell of them), N subjects spread evenly over the G between cells, the W
// within cells' measures multivariate normal with one covariance Σ = D·R·D in
// every group (D the standard deviations, R the correlation: compound symmetry
// ρ or a full matrix). Given the G × W population cell means, every main
// effect and interaction gets the power of its univariate test (uncorrected,
// Greenhouse–Geisser, Huynh–Feldt) and of its multivariate test (Pillai's trace).
//
// Method. For an effect, C (a × G) holds orthonormal contrasts of its between
// factors (each factor not in the effect averaged), U (W × u) orthonormal
// contrasts of its within factors (the others averaged; an effect of between
// factors only has u = 1, the subjects' mean). With n = N/G per cell, the
// hypothesis matrix is H = n·(C·M·U)ᵀ(C·M·U) and the error's covariance
// Σ_U = Uᵀ·Σ·U, on ν = N − G degrees of freedom. Then
// - univariate: the statistic is F with df1 = a·u, df2 = ν·u and noncentrality
//   λ = tr(H)/(tr(Σ_U)/u), exactly that of a data set whose sample means and
//   covariance equal the population's; under nonsphericity it follows
//   F(ε·df1, ε·df2, ε·λ) (Box's approximation), ε = (tr Σ_U)²/(u·tr(Σ_U²)) the
//   Greenhouse–Geisser ε of the population matrix. The uncorrected test takes
//   its critical value from F(df1, df2), the Greenhouse–Geisser test from
//   F(ε·df1, ε·df2), the Huynh–Feldt test from F(ε̃·df1, ε̃·df2), with
//   ε̃ = min(1, ((ν + 1)·u·ε − 2)/(u·(ν − u·ε))) (Huynh and Feldt's estimator
//   with Lecoutre's correction, evaluated at the population ε). Under
//   sphericity (compound symmetry) the three coincide with the exact power.
// - multivariate: Pillai's trace by the noncentral F approximation of O'Brien
//   and Muller: with s = min(a, u) and the population trace per subject
//   V = tr(H₁·(H₁ + Σ_U)⁻¹), H₁ = H/N, the statistic is taken as
//   F(a·u, s·(ν − u + s), λ = N·s·V/(s − V)). With s = 1 this is exactly
//   Hotelling's T² (the power of the exact test).
// Every power is the exact noncentral F tail of real degrees of freedom.
//
// Accuracy, as measured (tests/power/mixed_design_test.cpp): the univariate
// noncentralities, ε and ε̃ within 1e-9 and the powers within 3e-15 of an
// analysis of variance run on exact data (tests/reference/mixed_exact_data_reference.py: sums of
// squares from the data, ε from eigenvalues; five designs, 21 effects).
// Pillai's trace is an approximation: against the test run on 40 000
// simulated data sets per case it was 0.005 to 0.014 off for s = 2, and 0.027
// above for s = 3 with ν = 36 (where the test's real level is 0.042), 0.012
// with ν = 76. With s = 1 it is exact.
//
// N that is not a multiple of G: the formulas are taken at that N, the cells
// then differing by one subject; λ uses n = N/G, the balanced design's value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "power/detectable_effect.h"
#include "power/noncentral_f_test.h"

namespace quorvan {

struct MixedDesign {
  double level;                              // α, 0 < α < 1
  std::vector<std::int32_t> between_levels;  // each ≥ 2; none for one group
  std::vector<std::int32_t> within_levels;   // each ≥ 2; at least one factor
  // The G·W cell means: the between cells in order (the first factor's level
  // changing slowest), each with its W within cells in the same order.
  std::vector<double> cell_means;
  std::vector<double> sd;           // one for all within cells, or one per within cell
  double rho = 0;                   // compound symmetry, when `correlation` is empty
  std::vector<double> correlation;  // W × W, row by row; empty: compound symmetry ρ
};

// Bounds on a design's size, so that a table stays within a second.
constexpr std::int32_t MOST_WITHIN_CELLS = 200;
constexpr std::int32_t MOST_CELLS = 100000;

// What is wrong with a design (the level, the factors, the cell means' count,
// the standard deviations, ρ in (−1/(W − 1), 1), or a correlation matrix that
// is not symmetric with unit diagonal and positive definite): the field
// (level, between, within, cell_means, sd, rho, correlation) and what it
// expects; empty when nothing is.
std::optional<FieldRefusal> mixed_design_refusal(const MixedDesign& design);

// The least N with every test: G + W − 1 (ν ≥ u for the largest within effect).
std::int32_t mixed_least_subjects(const MixedDesign& design);

enum class MixedTest { uncorrected, greenhouse_geisser, huynh_feldt, pillai };

// One effect's quantities that do not depend on N.
struct MixedEffect {
  std::string name;            // its factors joined by ':' — B1, B2, ... between, W1, W2, ... within
  std::int32_t between_df;     // a
  std::int32_t within_df;      // u
  double trace_per_subject;    // tr(H)/N
  double mean_error_variance;  // tr(Σ_U)/u
  double epsilon;              // Greenhouse–Geisser ε of Σ_U (1 when u = 1)
  double pillai_per_subject;   // V = tr(H₁(H₁ + Σ_U)⁻¹)
};

// Every main effect and interaction of a design that mixed_design_refusal
// accepts: the main effects in the factors' order (between first), then the
// interactions of two factors, of three, ...
std::vector<MixedEffect> mixed_effects(const MixedDesign& design);

// The groups G (the between cells) of a design.
std::int32_t mixed_groups(const MixedDesign& design);

// The Huynh–Feldt ε̃ of an effect at N (see above).
double huynh_feldt_epsilon(const MixedEffect& effect, std::int32_t groups, std::int32_t subjects);

// The noncentral F the statistic of `test` follows at N, and the degrees of
// freedom of the central F its critical value comes from.
struct MixedTestAtSize {
  NoncentralFTest statistic;
  NoncentralFTest reference;  // noncentrality 0
};
MixedTestAtSize mixed_test(const MixedEffect& effect, MixedTest test, std::int32_t groups, std::int32_t subjects);

// The power at N (N ≥ mixed_least_subjects); fails as noncentral_f_exceedance.
double mixed_power(double level, const MixedEffect& effect, MixedTest test, std::int32_t groups,
                   std::int32_t subjects);

// The smallest detectable effect of a mixed design: the least factor t by
// which all the cell means can be multiplied (their pattern kept, every
// contrast scaled by t) so that `test` of the effect at position `effect` of
// mixed_effects reaches `power` at N, searched as the F tests' effects are
// (power/detectable_effect.h: detectable_scale_effect, from the normal
// estimate of the univariate noncentrality, which grows with t²). Empty
// where the effect is null (a flat pattern) or no t up to the search's end
// reaches the power. Requires N ≥ mixed_least_subjects.
std::optional<double> detectable_mixed_scale(const MixedDesign& design, std::size_t effect, MixedTest test,
                                             std::int32_t subjects, double power, const StopRequested& stop = {});

// The method's name of each test, as an answer states it.
const char* mixed_test_method(MixedTest test);

}  // namespace quorvan

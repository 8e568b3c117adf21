// Repeated-measures analysis of variance: N subjects in K groups (one between
// factor), each measured M times (one within factor), with the measures'
// correlation ρ and the nonsphericity correction ε. The test of one effect is
// an F test whose noncentrality and degrees of freedom follow from Cohen's f
// of the effect (f² = η²/(1 − η²), η² the effect's share of the variance in
// the population):
//   within:      λ = f²·N·M·ε/(1 − ρ),      df1 = (M − 1)ε,        df2 = (N − K)(M − 1)ε
//   between:     λ = f²·N·M/(1 + (M − 1)ρ), df1 = K − 1,           df2 = N − K
//   interaction: λ = f²·N·M·ε/(1 − ρ),      df1 = (K − 1)(M − 1)ε, df2 = (N − K)(M − 1)ε
// and its power is the exact noncentral F tail, real degrees of freedom
// included (power/noncentral_f_test.h). Measured: within 1e-15 of 40-digit
// references (mpmath, tests/reference/repeated_measures_reference.py) in
// twelve designs of every effect, ε from 0.3 to 1, df2 up to 2245.5.
//
// N that is not a multiple of K: the formulas are taken at that N (the groups
// then differ by one subject). This is exact for the within effect, and for
// the between and interaction effects when f weights each group by its share
// of the subjects (Cohen's convention for unequal groups); an f from cell means
// weights the groups equally, so there it is the balanced design's value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "power/detectable_effect.h"
#include "power/noncentral_f_test.h"

namespace quorvan {

enum class RepeatedEffect { within, between, interaction };

struct RepeatedMeasuresDesign {
  double level;          // α, 0 < α < 1
  std::int32_t groups;   // K ≥ 1; between and interaction: K ≥ 2
  std::int32_t measures; // M ≥ 2
  RepeatedEffect effect;
  double f;              // the effect's Cohen's f ≥ 0, as the population effect
  double rho;            // −1/(M − 1) < ρ < 1
  double epsilon = 1.0;  // 1/(M − 1) ≤ ε ≤ 1; the between effect ignores it
};

// What is wrong with a design (fields level, groups, measures, f, rho,
// epsilon); empty when nothing is. Checked in the order of the fields above.
std::optional<FieldRefusal> repeated_measures_refusal(const RepeatedMeasuresDesign& design);

// The least N with a test: K + 1 (one error degree of freedom).
std::int32_t repeated_measures_least_subjects(const RepeatedMeasuresDesign& design);

// λ, df1 and df2 at N subjects in all, by the formulas above (N ≥ the least).
NoncentralFTest repeated_measures_test(const RepeatedMeasuresDesign& design, std::int32_t subjects);

// The power at N; empty below the least N. Fails as noncentral_f_test_power
// for a design that repeated_measures_refusal refuses.
std::optional<double> repeated_measures_power(const RepeatedMeasuresDesign& design, std::int32_t subjects);

// The smallest population f whose power at N reaches `power`, searched as the
// F tests' effects are (power/detectable_effect.h: detectable_scale_effect);
// empty below the least N or where no f up to the search's end reaches it.
std::optional<double> detectable_repeated_f(const RepeatedMeasuresDesign& design, std::int32_t subjects, double power,
                                            const StopRequested& stop = {});

// The ways of reading an f, each with its own noncentrality λ = f²·N·c (c the
// noncentrality per subject and unit f² of noncentrality_per_subject):
// - population: f of the effect in the population; c = M·ε/(1 − ρ) for the
//   within effect and the interaction, M/(1 + (M − 1)ρ) between;
// - reported_partial_eta2: f² = η²p/(1 − η²p) with η²p the partial η² that an
//   analysis of a large sample reports, the effect's sum of squares over itself
//   plus its error's; c = (M − 1)·ε within and for the interaction, 1 between.
//   The correlation enters through the error term; ε does not change a sum of
//   squares, so it enters the noncentrality only, as for the population f;
// - sample_partial_eta2: the same partial η² as the analysis of a sample of
//   N reports it, its error on N − K subjects: c is the above times (N − K)/N
//   (λ = f²·(N − K)(M − 1)·ε, or f²·(N − K) between), so the f it stands for
//   depends on N;
// - textbook: the classic convention that takes no correlation, λ = f²·N·ε
//   (within, interaction) or f²·N (between): its f already holds ρ and M.
enum class EffectConvention { population, reported_partial_eta2, sample_partial_eta2, textbook };

// c of the convention at N subjects; requires a design that
// repeated_measures_refusal accepts and N ≥ its least.
double noncentrality_per_subject(const RepeatedMeasuresDesign& design, EffectConvention convention,
                                 std::int32_t subjects);

// The population f that an f read in `convention` stands for at N:
// f·√(c_convention / c_population). The design's own f is ignored.
double population_f(const RepeatedMeasuresDesign& design, EffectConvention convention, double f,
                    std::int32_t subjects);

// The design's (population) f as `convention` would state it at N: the
// inverse of population_f.
double f_in_convention(const RepeatedMeasuresDesign& design, EffectConvention convention, std::int32_t subjects);

// The smallest N at which the design reaches `power` when the number `typed`
// is read as an f of `convention` (population_f), N from the least up to
// `ceiling`: the N that a planner using that convention gives for the same
// input. Empty when none up to the ceiling reaches it.
std::optional<std::int32_t> subjects_if_read_as(const RepeatedMeasuresDesign& design, EffectConvention convention,
                                                double typed, double power, std::int32_t ceiling);

// The convention's name as an answer states it.
const char* convention_name(EffectConvention convention);

// Cohen's f from an η² in [0, 1): √(η²/(1 − η²)).
double f_from_eta2(double eta2);

// The effect's f from the K × M cell means (row by row: group 1's M means,
// then group 2's, ...) and the standard deviation σ of one measurement, the
// groups weighted equally: with μ̄ the grand mean, a_k the groups' and b_m the
// measures' deviations from it and (ab)_km the remainders,
//   within f² = Σ b_m²/(M·σ²), between f² = Σ a_k²/(K·σ²),
//   interaction f² = Σ (ab)_km²/(K·M·σ²).
// Requires means.size() == K·M (see cell_means_refusal) and σ > 0.
double f_from_cell_means(const RepeatedMeasuresDesign& design, std::span<const double> means, double sd);

// What is wrong with cell means and their σ for the design (fields
// cell_means, sd); empty when nothing is.
std::optional<FieldRefusal> cell_means_refusal(const RepeatedMeasuresDesign& design, std::span<const double> means,
                                              double sd);

// The method's name as an answer states it.
inline constexpr const char* REPEATED_MEASURES_METHOD = "exact noncentral F (real degrees of freedom)";

}  // namespace quorvan

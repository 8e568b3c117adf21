// Group-sequential designs: efficacy boundaries for K looks at information
// fractions t_1 < … < t_K = 1, optional non-binding futility boundaries by
// β-spending, and what follows from them: the error spent, the inflation of
// the maximum sample size over the fixed design, the expected sample size
// and the power at each look. Every probability is computed by recursive
// numerical integration (distributions/sequential_crossing.h), within 1e-12
// of the exact multivariate normal values.
//
// Conventions. Z_k is the standardized statistic at look k, large when the
// effect is in the direction of the alternative; E[Z_k] = θ·√t_k, θ being the
// drift at full information (θ = δ·√I_max, δ the effect, I the information).
// A one-sided design of level α rejects at the first look with Z_k ≥ c_k; a
// two-sided design of total level α at the first with |Z_k| ≥ c_k (symmetric
// bounds), each side spending half of α. A futility bound a_k stops the
// trial for futility when Z_k ≤ a_k (one-sided), or when |Z_k| < a_k
// (two-sided: a symmetric inner region, 0 ≤ a_k ≤ c_k); it is non-binding:
// the efficacy bounds are computed as if it were never obeyed, so α holds
// whether or not it is. The power is the probability of rejecting H0 in the
// direction of the effect (θ > 0: crossing an upper bound), so a design of
// one look is the fixed design exactly, one-sided or two-sided.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvan {

// The greatest number of looks.
constexpr int GREATEST_LOOK_COUNT = 20;

// The boundary families. The classical ones set c_k = C·t_k^(Δ − 1/2) with
// C chosen so that the error under θ = 0 is exactly α: O'Brien and Fleming
// (1979) Δ = 0, Pocock (1977) Δ = 1/2, Wang and Tsiatis (1987) Δ given.
// With spending, c_k is set look by look so that the error spent by look k
// is α(t_k) (Lan and DeMets, 1983).
enum class BoundaryFamily { obrien_fleming, pocock, wang_tsiatis, spending };

// The spending functions, as the share ε(t) of a total error ε spent by t:
//  Lan–DeMets O'Brien–Fleming type: 2 − 2·Φ(z(1 − ε/2)/√t);
//  Lan–DeMets Pocock type:          ε·ln(1 + (e − 1)·t);
//  Hwang–Shih–DeCani (1990), γ:     ε·(1 − e^(−γt))/(1 − e^(−γ)), ε·t at γ = 0.
enum class SpendingFamily { lan_demets_obrien_fleming, lan_demets_pocock, hwang_shih_decani };

struct SpendingFunction {
  SpendingFamily family = SpendingFamily::lan_demets_obrien_fleming;
  double gamma = -4;  // Hwang–Shih–DeCani only, −40 ≤ γ ≤ 40
};

// The error of total `total` (0 < total < 1) spent by 0 ≤ t ≤ 1.
double spent_error(const SpendingFunction& function, double total, double t);

// A design. Domain (sequential_design_problem): 1 ≤ K ≤ GREATEST_LOOK_COUNT
// fractions, increasing, in (0, 1], the last 1; 0 < α < 1 (α < 1/2 one-sided);
// 0 ≤ Δ ≤ 1/2 (Wang–Tsiatis); the spending functions' γ in [−40, 40];
// α < power < 1.
struct SequentialDesign {
  std::vector<double> timing;  // t_1, …, t_K
  double level = 0.025;        // α: one-sided, or the two-sided total
  bool two_sided = false;
  BoundaryFamily boundary = BoundaryFamily::obrien_fleming;
  double delta = 0.25;                            // Wang–Tsiatis Δ
  SpendingFunction alpha_spending;                // with BoundaryFamily::spending
  std::optional<SpendingFunction> beta_spending;  // non-binding futility bounds
  double power = 0.8;                             // 1 − β at the design's drift
};

// K equally spaced fractions k/K.
std::vector<double> equal_timing(int looks);

// What is wrong with a design, naming the field ("looks", "timing", "level",
// "delta", "gamma", "futility_gamma", "design_power"); empty for a usable one.
struct SequentialProblem {
  std::string field;
  std::string message;
};
std::optional<SequentialProblem> sequential_design_problem(const SequentialDesign& design);

// One look of a computed design.
struct SequentialLook {
  double timing;           // t_k
  double efficacy;         // c_k (+∞ where no error is spent at that look)
  double nominal_level;    // the p value of c_k: Φ̄(c_k), two-sided 2·Φ̄(c_k)
  double alpha_spent;      // the error under θ = 0 by look k, futility ignored
  double futility;         // a_k: −∞ without futility bounds (two-sided: 0); the last is c_K
  double beta_spent;       // the probability under the drift of stopping without rejecting in
                           // the effect's direction by look k (futility stops; the rest at K)
  double power;            // the probability under the drift of rejecting at look k
  double cumulative_power; // … by look k
  double stop_null;        // the probability of stopping at look k under θ = 0 (futility obeyed)
  double stop_alternative; // … under the drift
};

struct SequentialResult {
  std::vector<SequentialLook> looks;
  double drift;                 // θ at which the design has its power
  double fixed_drift;           // z(1 − α') + z(power), α' = α one-sided, α/2 two-sided
  double inflation;             // (θ/fixed_drift)²: the maximum sample size over the fixed one
  double expected_null;         // E[N]/N_max under θ = 0, futility obeyed: Σ t_k·stop_null_k
  double expected_alternative;  // … under the drift
};

// Computes the design. Method: the classical constant C, the drift θ and,
// with futility, θ jointly with the futility bounds are found by regula falsi
// (Brent) to 1e-13; spending bounds look by look from the continuing
// paths, the same way. With futility, at each trial θ the bound a_k is set
// so that the probability under θ of stopping for futility at look k is the
// β spent there (capped at c_k), and θ is the one at which the power with
// the futility bounds obeyed is the target (one-sided, the β spent by the
// last look is then β exactly, with a_K = c_K).
// Requires a design without problem (sequential_design_problem); throws
// std::invalid_argument otherwise.
SequentialResult sequential_design(const SequentialDesign& design);

// The probability of rejecting H0 in the direction of the effect (crossing
// the upper bound) at each look under drift θ, with the
// design's bounds (futility obeyed). `result` from sequential_design.
std::vector<double> rejection_by_look(const SequentialDesign& design, const SequentialResult& result, double drift);

// The power at drift θ: the sum of rejection_by_look.
double sequential_power(const SequentialDesign& design, const SequentialResult& result, double drift);

// The method as text, e.g. "O'Brien–Fleming boundaries; recursive numerical
// integration (Armitage–McPherson–Rowe)".
std::string sequential_method(const SequentialDesign& design);
// Its parts: the efficacy bounds' ("O'Brien-Fleming boundaries", "alpha
// spending, Lan-DeMets Pocock type"), and a spending function's name
// ("Hwang-Shih-DeCani gamma = -4").
std::string efficacy_method(const SequentialDesign& design);
std::string spending_name(const SpendingFunction& function);

}  // namespace quorvan

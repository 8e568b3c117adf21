// An F test given by its degrees of freedom and noncentrality at one sample
// size, real numbers all: the form in which the repeated-measures, covariance
// and mixed designs state their tests (non-integer degrees of freedom arise
// from a sphericity correction ε).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvan {

struct NoncentralFTest {
  double df1;           // numerator degrees of freedom, > 0
  double df2;           // denominator degrees of freedom, > 0
  double noncentrality; // λ ≥ 0
};

// The power of the level-α test: P(F' > F_crit) with F' ~ F(df1, df2, λ) and
// F_crit the upper α point of the central F(df1, df2), real df exact.
// Method and accuracy: precise_f_power (distributions/precise_f.h), within
// 1e-12 of the exact power for df2 up to some 1e6.
// Fails: RoutineFailure 50 (degrees of freedom not positive and finite),
// 51 (level outside (0, 1)).
double noncentral_f_test_power(double level, const NoncentralFTest& test);

// The probability that a statistic distributed as `actual` exceeds the upper
// α point of the central F with the degrees of freedom of `reference`: the
// power of a test whose critical value is taken from other degrees of freedom
// than those its statistic follows (a sphericity correction that differs from
// the true ε). Method: the critical point as above, then Boost's noncentral F
// complement (a Poisson mixture of beta ratios, about 1e-15 relative).
// Fails as noncentral_f_test_power, and RoutineFailure 41 where Boost's
// series does not converge.
double noncentral_f_exceedance(double level, const NoncentralFTest& reference, const NoncentralFTest& actual);

// What is wrong with a design: the field at fault (its parameter's name, as
// the catalogue names it) and what it expects.
struct FieldRefusal {
  std::string field;
  std::string message;
};

// The refusal of a size below a design's least (these designs count the
// subjects in all): "the design needs at least L subjects in all"; empty
// when N ≥ L.
std::optional<std::string> subjects_refusal(std::int32_t least, std::int32_t subjects);

}  // namespace quorvan

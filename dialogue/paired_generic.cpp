// The dialogues of the two F-test modes that are not factorial designs: the
// paired t-test (mode 4) as an F test with one numerator degree of freedom,
// and the generic F test (mode 5) with df2 = C1·N − C0 and noncentrality C·N.
#include <string>

#include "dialogue/core/answers.h"
#include "dialogue/core/question.h"
#include "dialogue/dialogue.h"
#include "dialogue/power_tables.h"
#include "power/catalogue.h"
#include "render/fields.h"

namespace quorvan {
namespace {

// A default held as a double but shown in an integer field: truncated toward
// zero. The values shown here are whole answers or counts, all inside the
// 32-bit range; anything else is clamped to it rather than converted blindly.
std::int32_t shown_whole(double value) {
  if (!(value > -2147483648.0)) return -2147483647 - 1;
  if (!(value < 2147483647.0)) return 2147483647;
  return static_cast<std::int32_t>(value);
}


void ask_expected_difference(RoundSettings& s) {
  ask_until({" Enter expected difference [" + real_default(s.expected_difference) + "]:  "}, [&] {
    const auto [ok, x] = read_number();
    if (!ok) return false;
    if (x != 0) s.expected_difference = x;
    if (s.expected_difference == 0) return false;
    echo(format_general(s.expected_difference));
    return true;
  });
}

// The echo comes before the zero check: a refused zero is echoed too, and the
// accepted value then follows on a transcript line of its own.
void ask_sd_of_difference(RoundSettings& s) {
  ask_until({" Enter estimate of standard deviation of difference [" + real_default(s.sd) + "]:  "}, [&] {
    const auto [ok, x] = read_number();
    if (!ok || x < 0) return false;
    if (x > 0) s.sd = x;
    echo(format_general(s.sd));
    return s.sd != 0;
  });
}

void ask_numerator_df(RoundSettings& s) {
  ask_until({" Enter the numerator degrees of freedom [" + format_integer(shown_whole(s.numerator_df), 2) + "]:  "},
            [&] {
              const auto [ok, x] = read_number();
              if (!ok || x < 0 || !is_int32(x)) return false;
              if (x > 0) s.numerator_df = x;
              if (s.numerator_df <= 0) return false;
              echo(format_general(s.numerator_df));
              return true;
            });
}

void ask_c1(RoundSettings& s) {
  ask_until({" Enter C1 [" + format_integer(shown_whole(s.c1), 3) + "]:  "}, [&] {
    const auto [ok, x] = read_number();
    if (!ok || x < 0 || !is_int32(x)) return false;
    if (x != 0) s.c1 = x;
    if (s.c1 <= 0) return false;
    echo(format_general(s.c1));
    return true;
  });
}

// C0 may be zero or negative, so a typed 0 sets 0 and only a blank answer keeps it.
void ask_c0(RoundSettings& s) {
  ask_until({" Enter C0 [" + format_integer(shown_whole(s.c0), 3) + "]:  "}, [&] {
    const NumberOrBlank answer = read_number_or_blank();
    if (answer.kind == NumberOrBlank::Kind::failed) return false;
    if (answer.kind == NumberOrBlank::Kind::number) {
      if (!is_int32(answer.value)) return false;
      s.c0 = answer.value;
    }
    echo(format_general(s.c0));
    return true;
  });
}

// The default is whatever the last F-test round left in λ₁.
void ask_noncentrality_coefficient(RoundSettings& s) {
  ask_positive_real({" Enter  C ["}, s.noncentrality_per_unit);
}

}  // namespace

void ask_paired_t(RoundSettings& s, const WorkLimits& limits) {
  ask_expected_difference(s);
  s.numerator_df = 1;
  s.groups = 2;
  ask_sd_of_difference(s);
  s.noncentrality_per_unit =
      round_effect_parameter(s, Effect{EffectWay::difference, s.expected_difference, {}, s.sd});
  f_test_power_table(s, limits);
}

void ask_generic_f(RoundSettings& s, const WorkLimits& limits) {
  ask_numerator_df(s);
  write_both({" The denominator degrees of freedom are calculated as",
              "   the linear function  C1 * N - C0  of the sample size, N."});
  ask_c1(s);
  ask_c0(s);
  write_both({" The noncentrality parameter is calculated as  C * N."});
  ask_noncentrality_coefficient(s);
  f_test_power_table(s, limits);
}

}  // namespace quorvan

// The dialogues of the analysis-of-variance designs (modes 1 to 3): the size
// of the design, then the alternative hypothesis in one of three ways, from
// which the noncentrality per unit sample size λ₁ is formed.
#include <functional>
#include <span>
#include <string>

#include "dialogue/core/answers.h"
#include "dialogue/core/question.h"
#include "dialogue/dialogue.h"
#include "dialogue/power_tables.h"
#include "power/catalogue.h"
#include "render/fields.h"

namespace quorvan {
namespace {

const Records WAYS_OF_GIVING_THE_ALTERNATIVE = {
    "",
    " There are three ways to specify the alternative:",
    "",
    "    1 -- Specify individual effects.",
    "    2 -- Specify a range throughout which group",
    "            means are uniformly distributed.",
    "    3 -- Specify average squared effect divided",
    "            by the error variance.",
    "",
};

// A count of groups or levels (at least 2). A typed count is stored before
// its last check, so a refused count of 1 is the default shown when the
// prompt comes again, and a blank answer keeps it and is refused again.
void ask_count(const std::function<Records(std::int32_t)>& prompt_for, std::int32_t& count) {
  Records prompt = prompt_for(count);
  // ask_until shows `prompt` through its reference at every showing, so
  // rebuilding it below changes the default shown on the console only.
  ask_until(prompt, [&] {
    const auto [ok, x] = read_number();
    if (!ok || x < 0 || !is_int32(x)) return false;
    if (x != 0) count = static_cast<std::int32_t>(x);
    if (count < 2) {
      prompt = prompt_for(count);
      return false;
    }
    echo(format_integer(count, 6));
    return true;
  });
}

void ask_interactions(RoundSettings& s) {
  ask_until({" Do interactions appear in the model and the ANOVA table?  (Y or N):  "}, [&] {
    const char answer = read_letter();
    if (answer != 'Y' && answer != 'y' && answer != 'N' && answer != 'n') return false;
    s.interactions = answer == 'Y' || answer == 'y';
    echo(std::string(1, answer));
    return true;
  });
}

void ask_method(RoundSettings& s) {
  write_both(WAYS_OF_GIVING_THE_ALTERNATIVE);
  ask_until({" Choose a method [" + format_integer(s.method, 1) + "]:  "}, [&] {
    const auto [ok, x] = read_number();
    if (!ok || x < 0 || x > 3 || !is_whole(x)) return false;
    if (x != 0) s.method = static_cast<std::int32_t>(x);
    echo(format_integer(s.method, 6));
    return true;
  });
}

// The prompt of effect number `number` (from 1) with its default.
Records effect_prompt(const RoundSettings& s, std::int32_t number) {
  const std::string tail = format_integer(number, 2) + " [" + format_general(s.effects[number - 1]) + "]:  ";
  switch (s.mode) {
    case 1:
      return {" Enter estimate of effect for group " + tail};
    case 2:
      return {" Enter estimate of effect for Factor A, level" + tail};
    default:
      return {" Enter estimate of effect for treatment " + tail};
  }
}

// One effect: any real; a blank answer keeps the default, a typed 0 sets 0.
void ask_effect(RoundSettings& s, std::int32_t number) {
  double& effect = s.effects[number - 1];
  ask_until(effect_prompt(s, number), [&] {
    const NumberOrBlank answer = read_number_or_blank();
    if (answer.kind == NumberOrBlank::Kind::failed) return false;
    if (answer.kind == NumberOrBlank::Kind::number) effect = answer.value;
    echo(format_general(effect));
    return true;
  });
}

// Method 1: the k effects, asked again until they are not all equal.
Effect ask_effects(RoundSettings& s) {
  const std::span<const double> effects(s.effects.data(), static_cast<std::size_t>(s.groups));
  while (true) {
    for (std::int32_t i = 1; i <= s.groups; ++i) ask_effect(s, i);
    if (!(effects_sum_of_squares(effects) <= 0)) return Effect{EffectWay::effects, 0, effects};
    write_both({"", " EFFECTS ARE ALL EQUAL.  PLEASE RESPECIFY.", ""});
  }
}

// Method 2: k means equally spaced over the range R.
Effect ask_range(RoundSettings& s) {
  ask_positive_real({" Enter range ["}, s.range);
  return Effect{EffectWay::range, s.range};
}

// Methods 1 and 2 end here: λ₁ = SS / σ².
void ask_within_cell_sd(RoundSettings& s, Effect effect) {
  ask_positive_real({" Enter estimate of within cell standard deviation ["}, s.sd);
  effect.sd = s.sd;
  s.noncentrality_per_unit = round_effect_parameter(s, effect);
}

// Method 3: λ₁ = k·r with r the average squared effect over the error variance.
void ask_effect_ratio(RoundSettings& s) {
  ask_positive_real({" Specify average squared effect divided", "    by the error variance ["}, s.effect_ratio);
  s.noncentrality_per_unit = round_effect_parameter(s, Effect{EffectWay::delta, s.effect_ratio});
}

Records count_prompt(const std::string& text, std::int32_t count) {
  return {text + format_integer(count, 2) + "]:  "};
}

}  // namespace

void ask_factorial_design(RoundSettings& s, const WorkLimits& limits) {
  if (s.mode == 1) {
    ask_count([](std::int32_t n) { return count_prompt(" Enter the number of groups [", n); }, s.groups);
    s.numerator_df = s.groups - 1.0;
  } else if (s.mode == 2) {
    write_both({"", " Estimate to be based on main effects of Factor A.",
                " Use generic F mode to base estimate on interaction structure."});
    ask_count(
        [](std::int32_t n) {
          return Records{"", " Enter the number of levels for Factor A [" + format_integer(n, 2) + "]:  "};
        },
        s.factor_a_levels);
    ask_count([](std::int32_t n) { return count_prompt(" Enter the number of levels for Factor B [", n); },
              s.factor_b_levels);
    s.groups = s.factor_a_levels;
    s.numerator_df = s.factor_a_levels - 1.0;
    ask_interactions(s);
  } else {
    ask_count([](std::int32_t n) { return count_prompt(" Enter the number of levels for the treatment factor [", n); },
              s.groups);
    s.numerator_df = s.groups - 1.0;
  }
  ask_alternative(s);
  f_test_power_table(s, limits);
}

void ask_alternative(RoundSettings& s) {
  while (true) {
    ask_method(s);
    switch (s.method) {
      case 1:
        if (s.groups > MAX_EFFECTS) {
          write_console({"", " NO MORE THAN" + format_integer(MAX_EFFECTS, 3) + " EFFECTS MAY BE SPECIFIED"});
          continue;  // the three ways and the method question again
        }
        ask_within_cell_sd(s, ask_effects(s));
        return;
      case 2:
        ask_within_cell_sd(s, ask_range(s));
        return;
      default:
        ask_effect_ratio(s);
        return;
    }
  }
}

}  // namespace quorvan

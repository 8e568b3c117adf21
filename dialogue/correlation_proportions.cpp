// The dialogues of the correlation coefficient (mode 6) and of two
// proportions (mode 7): their questions, then their tables.
#include <cmath>
#include <string>

#include "dialogue/core/answers.h"
#include "dialogue/core/question.h"
#include "dialogue/dialogue.h"
#include "dialogue/power_tables.h"
#include "render/console.h"
#include "render/fields.h"

namespace quorvan {
namespace {

// ρ: |ρ| < 1, and never 0, also not as a kept default.
void ask_alternative_correlation(RoundSettings& s) {
  ask_until({"", " Enter the correlation coefficient",
             "    at the alternative [" + format_fixed(s.alternative_correlation, 5, 3) + "]:  "},
            [&] {
              const auto [ok, x] = read_number();
              if (!ok || std::fabs(x) >= 1) return false;
              if (x != 0) s.alternative_correlation = x;
              if (s.alternative_correlation == 0) return false;
              echo(format_general(s.alternative_correlation));
              return true;
            });
}

// One proportion: 0 < p < 1, never 0, also not as a kept default. With
// `copied` false the prompt stays on the console (the echo still goes to the
// transcript).
void ask_proportion(double& proportion, const std::string& which, bool copied) {
  ask_until({"", " Enter the " + which + " proportion under",
             "    the alternative to equality [" + format_fixed(proportion, 5, 3) + "]:  "},
            [&] {
              const auto [ok, x] = read_number();
              if (!ok || x < 0 || x >= 1) return false;
              if (x != 0) proportion = x;
              if (proportion == 0) return false;
              echo(format_general(proportion));
              return true;
            },
            copied);
}

// Both proportions, asked again (the first without its transcript copy)
// until they differ.
void ask_proportions(RoundSettings& s) {
  ask_proportion(s.first_proportion, "first", true);
  ask_proportion(s.second_proportion, "second", true);
  while (s.first_proportion == s.second_proportion) {
    write_console({"", " The two proportions are equal.  Please respecify.", ""});
    ask_proportion(s.first_proportion, "first", false);
    ask_proportion(s.second_proportion, "second", true);
  }
}

// The ratio r, on the console only: 0 or a blank line keeps the default.
void ask_size_ratio(RoundSettings& s) {
  ask_until({"", " Enter the ratio of sample sizes, group 2 to group 1 [" + format_fixed(s.size_ratio, 5, 2) + "]:  "},
            [&] {
              const auto [ok, x] = read_number();
              if (!ok || x < 0) return false;
              if (x > 0) s.size_ratio = x;
              return true;
            },
            false);
}

}  // namespace

void ask_correlation_test(RoundSettings& settings, const WorkLimits& limits) {
  ask_alternative_correlation(settings);
  write_round_table(settings, round_design(settings, settings.alternative_correlation), limits);
}

void ask_proportions_test(RoundSettings& settings, const WorkLimits& limits) {
  ask_proportions(settings);
  ask_size_ratio(settings);
  write_round_table(settings, round_design(settings, settings.second_proportion), limits);
}

}  // namespace quorvan

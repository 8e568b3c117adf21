// Mode 7: two independent proportions, the second group r times as large as
// the first: the power over a range of first-group sizes, or the one size at
// which a power target is reached.
#include <string>

#include "dialogue/core/answers.h"
#include "dialogue/core/console.h"
#include "dialogue/core/fields.h"
#include "dialogue/core/question.h"
#include "power/power.h"
#include "power/proportions_power.h"
#include "power/table_rows.h"

namespace quorvan {
namespace {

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

void write_group_heading() {
  write_both({"", "", "      GROUP      GROUP", "        1          2      POWER", ""});
}

// N1, N2 and the power. An N2 beyond the largest sample size shows as
// asterisks, as any number too wide for its field does.
void write_group_row(const ProportionsDesign& design, std::int32_t first_size) {
  const std::optional<std::int32_t> second_size = second_group_size(design.ratio, first_size);
  const std::string second_field = second_size ? format_integer(*second_size, 11) : std::string(11, '*');
  write_both({" " + format_integer(first_size, 9) + second_field + "   " +
              format_fixed(proportions_power(design, first_size), 8, 5)});
}

}  // namespace

void proportions_power_table(RoundSettings& settings) {
  ask_proportions(settings);
  ask_size_ratio(settings);
  const ProportionsDesign design = make_proportions_design(settings.level, settings.first_proportion,
                                                           settings.second_proportion, settings.size_ratio);
  if (settings.required_power >= 1) {
    write_group_heading();
    walk_sample_sizes(settings.start_size, settings.largest_size, settings.increment, [&](std::int32_t first_size) {
      write_group_row(design, first_size);
      return true;
    });
  } else if (const auto first_size = proportions_first_size(design, settings.required_power)) {
    write_group_heading();
    write_group_row(design, *first_size);
  } else {
    write_size_out_of_reach();
  }
  ask_continue();
}

}  // namespace quorvan

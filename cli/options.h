// The command line's options: which test takes which option, what each
// accepts, the help that lists them, and the reading of the texts given.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/request.h"

namespace quorvan::cli {

// The texts of the options a command line gives, by option name ("--level");
// a flag given (--interactions, --force) has an empty text.
struct OptionTexts {
  Test test = Test::anova;
  std::map<std::string, std::string, std::less<>> values;

  bool has(std::string_view option) const { return values.find(option) != values.end(); }
};

// Reads the command line (its first argument begins with "-"). Writes the
// help or the version to standard output and returns empty when asked for
// them. Throws UsageError for a missing or unknown test, an unknown option or
// argument, an option of another test, and an option given twice or without
// its value; the values themselves are checked by the readers below.
std::optional<OptionTexts> read_options(int argc, char** argv);

// The value of the numeric `option` (given), checked against what it
// accepts: a level or power strictly between 0 and 1, a count of at least 2,
// and so on. Whole numbers come back exactly as doubles. Throws UsageError
// naming the option.
double option_value(const OptionTexts& texts, std::string_view option);

// The values of a list option (comma-separated), each checked as above.
std::vector<double> option_values(const OptionTexts& texts, std::string_view option);

// Refuses `text` given to `option`: throws UsageError naming the option and
// what it accepts.
[[noreturn]] void reject_option(const OptionTexts& texts, std::string_view option, std::string_view text);

// Refuses a command line without `option`, which `needed_by` (the test, when
// empty) needs.
[[noreturn]] void require_option(const OptionTexts& texts, std::string_view option,
                                 const std::string& needed_by = "");

// The help of `test` (or, without one, the general help), as printed by
// --help: every line fits in 80 columns.
std::string help_text(std::optional<Test> test);

}  // namespace quorvan::cli

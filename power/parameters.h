// A design's parameters as data: what each one is (its kind, its domain, its
// default, its words), and a store of the values a host read, by name.
// Every host derives its options, fields, checks and outputs from these
// descriptions; a test's factory reads the store.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvan {

// What a parameter's value is: a whole number, a real number, one word of a
// few, a flag (given or not), a list of numbers, or a matrix of numbers
// given row by row as a list.
enum class ParameterKind { whole, number, choice, flag, list, matrix };

// The kind's name, as hosts write it: "whole", "number", "choice", "flag", "list", "matrix".
const char* parameter_kind_name(ParameterKind kind);

// The numbers a value may take: from `low` to `high`, each end open or
// closed, 0 left out when `nonzero`, whole numbers only when `whole` (the
// bounds then are whole and closed). A parameter of kind whole is a count
// and always whole; one of kind number may be whole too (degrees of freedom
// that the F distribution would take as any real, but a design has whole).
struct Domain {
  double low = -std::numeric_limits<double>::infinity();
  bool low_open = true;
  double high = std::numeric_limits<double>::infinity();
  bool high_open = true;
  bool nonzero = false;
  bool whole = false;

  bool contains(double x) const;
  // "a number strictly between 0 and 1", "a whole number from 2 to 2147483647".
  std::string words() const;
};

// The domains most parameters use.
inline constexpr double LARGEST_WHOLE = 2147483647;
inline constexpr Domain FRACTION{0, true, 1, true, false};        // 0 < x < 1
inline constexpr Domain FROM_ZERO{0, false, 1, true, false};      // 0 ≤ x < 1
inline constexpr Domain POSITIVE{0, true, std::numeric_limits<double>::infinity(), true, false};
inline constexpr Domain NONZERO{-std::numeric_limits<double>::infinity(), true,
                                std::numeric_limits<double>::infinity(), true, true};
inline constexpr Domain CORRELATION{-1, true, 1, true, true};     // 0 < |x| < 1
inline constexpr Domain ANY_NUMBER{};
inline constexpr Domain COUNT{2, false, LARGEST_WHOLE, false, false, true};           // whole, from 2
inline constexpr Domain POSITIVE_WHOLE{1, false, LARGEST_WHOLE, false, false, true};  // whole, from 1
inline constexpr Domain ANY_WHOLE{-2147483648.0, false, LARGEST_WHOLE, false, false, true};

// A word a choice takes, and what it means.
struct ChoiceWord {
  std::string_view word;
  std::string_view meaning;
};

// A parameter's value: a number (whole numbers too), a flag, a choice's
// word, or a list (a matrix row by row).
using ParameterValue = std::variant<double, bool, std::string, std::vector<double>>;

// One parameter of a design, the same in every test that takes it.
struct ParameterSpec {
  std::string_view name{};   // snake_case ("levels_a"); the command line's option is "--levels-a"
  ParameterKind kind = ParameterKind::number;
  Domain domain{};           // of the number, or of each value of a list
  std::string_view symbol{};  // the value in a usage line ("K", "H1")
  std::string_view label{};   // a form's label ("Levels of factor A")
  std::string_view meaning{};  // in words, with its unit
  std::span<const ChoiceWord> choices{};
  std::optional<ParameterValue> default_value{};  // empty: the user gives it (unless `optional`)
  std::string_view default_words{};  // the default in words ("default 1", "corrected when left out")
  bool optional = false;             // may be left out, with no default value
  std::string_view default_from{};   // left out, it takes that parameter's value ("predictors")
  bool follows_power = false;        // left out, it takes a question's power target (follow_power_target)
  std::string_view domain_words{};   // a list's domain in words, where its own rule says more
  bool counts_levels = false;        // a factor's levels: the design's cells are their product
  // A choice whose words depend on the design (an effect's name such as
  // "B1:W2"): `choices` is empty, any word is read, and the test's check
  // refuses the words its design does not have.
  bool open_words = false;
};

// The option a host shows for `name`: "--levels-a" of "levels_a".
std::string option_name(std::string_view name);

// The values of a design's parameters, by name. A host stores what it read
// (whole numbers as numbers); a factory reads them. Reading a value that is
// not there throws std::logic_error, one of another kind std::bad_variant_access: the catalogue's
// defaults (defaults_of in power/catalogue.h) fill every value a factory reads.
class ParameterValues {
 public:
  void set(std::string_view name, ParameterValue value);
  void erase(std::string_view name);
  bool has(std::string_view name) const;
  const ParameterValue* find(std::string_view name) const;

  double number(std::string_view name) const;
  std::int32_t whole(std::string_view name) const;
  const std::string& choice(std::string_view name) const;
  bool flag(std::string_view name) const;  // false when not there
  std::span<const double> list(std::string_view name) const;

 private:
  const ParameterValue& at(std::string_view name) const;
  std::map<std::string, ParameterValue, std::less<>> values_;
};

}  // namespace quorvan

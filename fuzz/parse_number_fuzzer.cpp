// Fuzzes the number grammar of the answers: any bytes as one answer line.
//
// Checks, for every line:
// - only the first 18 bytes count, and a comma ends the field;
// - a line is accepted exactly when its field (blanks and tabs dropped) is
//   [sign] mantissa [exponent] by an independent regular expression and its
//   value is within the double range;
// - an accepted value is finite and equals the correctly rounded value that
//   std::from_chars gives for the same number written in C form; where that
//   reports an underflow, the value is 0 or subnormal.
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "dialogue/core/answers.h"

namespace {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "parse_number_fuzzer: %s\n", what);
  std::abort();
}

bool same(const std::optional<double>& a, const std::optional<double>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || std::memcmp(&*a, &*b, sizeof(double)) == 0;
}

// The field of a line: its first 18 bytes up to a comma, blanks and tabs dropped.
std::string field_of(std::string_view line) {
  std::string field;
  for (char c : line.substr(0, 18)) {
    if (c == ',') break;
    if (c != ' ' && c != '\t') field.push_back(c);
  }
  return field;
}

// The grammar, written independently of the reader's own scanner. Group 1 is
// the mantissa, group 2 the exponent's letter or sign, group 3 its digits.
const std::regex NUMBER(R"(([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+))(?:([eEdD][+-]?|[+-])([0-9]+))?)");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::optional<double> value = quorvan::parse_number(line);

  require(same(value, quorvan::parse_number(line.substr(0, 18))), "bytes past column 18 changed the value");
  const auto comma = line.substr(0, 18).find(',');
  if (comma != std::string_view::npos) {
    require(same(value, quorvan::parse_number(line.substr(0, comma))), "a comma did not end the field");
  }

  const std::string field = field_of(line);
  if (field.empty()) {
    require(value && *value == 0.0, "a blank field is not 0");
    return 0;
  }
  std::smatch parts;
  const bool grammatical = std::regex_match(field, parts, NUMBER);
  if (!grammatical) {
    require(!value, "a line outside the grammar was accepted");
    return 0;
  }

  std::string c_form = parts[1].str();
  if (parts[3].matched) {
    std::string exponent = parts[2].str();
    const char sign = exponent.back() == '+' || exponent.back() == '-' ? exponent.back() : '+';
    c_form += std::string("e") + sign + parts[3].str();
  }
  double expected = 0;
  const char* begin = c_form.data();
  if (*begin == '+') ++begin;  // from_chars takes no plus sign
  const auto [end, error] = std::from_chars(begin, c_form.data() + c_form.size(), expected);
  require(end == c_form.data() + c_form.size(), "the reference conversion stopped early");
  if (error == std::errc()) {
    require(value.has_value(), "a number within range was refused");
    require(*value == expected, "the value is not the correctly rounded one");
  } else if (value) {
    require(std::isfinite(*value) && std::fabs(*value) < DBL_MIN, "an out-of-range value was accepted");
  }
  return 0;
}

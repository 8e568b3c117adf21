// Fuzzes the output fields with any double (NaN, infinities, subnormals and
// huge values included), width and number of decimals.
//
// Checks: every field has exactly its width and only the characters its kind
// may show; a fixed field that is not asterisks reads back (strtod) to within
// half a unit of its last decimal plus the 16-digit expansion's error; a
// general field reads back to within 5 significant digits.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/fields.h"

namespace {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fields_fuzzer: %s\n", what);
  std::abort();
}

bool only(const std::string& text, const char* allowed) { return text.find_first_not_of(allowed) == std::string::npos; }

bool all_asterisks(const std::string& text) { return only(text, "*"); }

// The value a field shows, with the general field's exponent written back in
// C form; in long double, since a rounded field may lie past the double range.
long double read_back(std::string text) {
  const auto first = text.find_first_not_of(' ');
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  std::string c_form;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == 'E') continue;
    if ((text[i] == '+' || text[i] == '-') && i > 0) c_form.push_back('e');
    c_form.push_back(text[i]);
  }
  return std::strtold(c_form.c_str(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double) + 2) return 0;
  double value = 0;
  std::memcpy(&value, data, sizeof value);
  const int width = 1 + data[8] % 40;
  const int decimals = data[9] % 10;

  const std::string fixed = quorvan::format_fixed(value, width, decimals);
  require(static_cast<int>(fixed.size()) == width, "fixed field width");
  require(only(fixed, " -.0123456789*"), "fixed field characters");
  if (!all_asterisks(fixed)) {
    require(std::isfinite(value), "a non-finite value shown in a fixed field");
    const long double tolerance = 0.5L * std::pow(10.0L, -decimals) * (1 + 1e-9L) + std::fabs(value) * 1e-15L;
    require(std::fabs(read_back(fixed) - value) <= tolerance, "fixed field shows another value");
  }

  const std::string general = quorvan::format_general(value);
  require(general.size() == 12, "general field width");
  require(only(general, " -+.0123456789E*"), "general field characters");
  if (!all_asterisks(general)) {
    require(std::isfinite(value), "a non-finite value shown in a general field");
    require(std::fabs(read_back(general) - value) <= std::fabs(value) * 1.0000001e-4L + 1e-300L,
            "general field shows another value");
  }

  std::int32_t whole = 0;
  std::memcpy(&whole, data, sizeof whole);
  const std::string integer = quorvan::format_integer(whole, width);
  require(static_cast<int>(integer.size()) == width, "integer field width");
  if (!all_asterisks(integer)) require(std::stoll(integer) == whole, "integer field shows another value");
  return 0;
}

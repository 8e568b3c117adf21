// The floating-point std::to_chars that the C++ library of Debian's
// emscripten (LLVM 14's libc++) lacks, for the rendering and plot code the
// page's module compiles. Forced into every file of the module by the build
// (-include) when that library is the one in use; never used by the native
// program.
//
// The digits are those of the standard's definition, "as if by printf in the
// C locale": the precise forms print with snprintf's %e, %f and %g, which
// are correctly rounded in emscripten's C library (musl prints from the
// exact binary value); the shortest form is the fewest significant digits
// that read back as the same double (by strtod, also correctly rounded),
// written as %f or %e, whichever is shorter (%f on a tie).
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#if defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000

namespace quorvan::charconv_compat {

inline std::to_chars_result copied(char* first, char* last, const std::string& text) {
  if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc{}};
}

inline std::string printed(const char* format, int precision, double value) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, format, precision, value);
  return buffer;
}

// The decimals %f needs to write the digits of the %e text `scientific` in full.
inline int fixed_decimals(const std::string& scientific) {
  const std::size_t e = scientific.find('e');
  const int exponent = std::atoi(scientific.c_str() + e + 1);
  const std::size_t point = scientific.find('.');
  const int fraction_digits = point == std::string::npos || point > e ? 0 : static_cast<int>(e - point - 1);
  const int decimals = fraction_digits - exponent;
  return decimals > 0 ? decimals : 0;
}

inline std::string shortest_text(double value) {
  if (value != value || value - value != 0) return printed("%.*g", 17, value);  // nan, inf
  for (int precision = 0; precision < 17; ++precision) {
    const std::string scientific = printed("%.*e", precision, value);
    if (std::strtod(scientific.c_str(), nullptr) != value) continue;
    const std::string fixed = printed("%.*f", fixed_decimals(scientific), value);
    return fixed.size() <= scientific.size() ? fixed : scientific;
  }
  return printed("%.*e", 16, value);
}

}  // namespace quorvan::charconv_compat

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value) {
  return quorvan::charconv_compat::copied(first, last, quorvan::charconv_compat::shortest_text(value));
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
  const char* spec = format == chars_format::scientific ? "%.*e" : format == chars_format::fixed ? "%.*f" : "%.*g";
  return quorvan::charconv_compat::copied(first, last, quorvan::charconv_compat::printed(spec, precision, value));
}

}  // namespace std

#endif

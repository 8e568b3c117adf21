/*
 * Strict readers built on std::from_chars. A leading plus is dropped first. read_real also allows
 * only decimal characters, which shuts out "inf", "nan" and hexadecimal. Both readers refuse text
 * that from_chars does not consume to its end. split returns views into the caller's text, so that
 * text must outlive the parts.
 */
#include "cli/numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>
#include "power/shortest_text.h"

namespace quorvan::cli {
namespace {

// from_chars takes no plus sign; one in front of a digit or point is dropped.
std::string_view without_plus(std::string_view text) {
  // "+-1" and "++1" keep their plus and so fail in from_chars. A lone "+" is kept too (size 1) and
  // fails.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  return text;
}

bool only_decimal_characters(std::string_view text) {
  for (const char c : text) {
    const bool digit = c >= '0' && c <= '9';
    // Signs and points may sit anywhere here; from_chars and the end check then refuse bad orders
    // such as "1-2".
    if (!digit && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') return false;
  }
  return true;
}

}  // namespace

std::optional<double> read_real(std::string_view text) {
  text = without_plus(text);
  // from_chars also reads "inf", "nan" and their variants: none is a number here.
  if (text.empty() || !only_decimal_characters(text)) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An out-of-range text such as "1e400" sets result_out_of_range and is refused.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::int64_t> read_whole(std::string_view text) {
  text = without_plus(text);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t at = text.find(separator);
    // "a,,b" gives three parts with an empty middle one. A trailing separator gives an empty last
    // part, and empty text gives one empty part.
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace quorvan::cli

#include "render/fields.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quorvan {
namespace {

// |value| = 0.digits × 10^exponent, digits[0] != '0' unless the value is zero.
struct Decimal {
  bool negative = false;
  std::string digits;  // significant digits, trailing zeros dropped
  int exponent = 0;
};

// The value's decimal expansion to 16 significant digits, correctly rounded:
// the text printf's "%.15e" gives, d.ddddddddddddddde±XX, written by
// std::to_chars, which rounds the same way in a fraction of the time (a
// table writes one value per row).
Decimal expand(double value) {
  Decimal d;
  d.negative = std::signbit(value);
  if (value == 0.0) {
    d.digits.assign(1, '0');
    return d;
  }
  char text[40];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text - 1, std::fabs(value), std::chars_format::scientific, 15);
  *written.ptr = '\0';
  d.digits.push_back(text[0]);
  d.digits.append(text + 2, 15);
  d.exponent = std::atoi(text + 18) + 1;
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps `count` (>= 0) leading digits, rounding half away from zero on the
// digit that follows. A carry out of the first digit gives "1" and zeros and
// raises the exponent. The result has exactly `count` digits (at least one
// when a carry out of nothing produces "1").
Decimal round_to(const Decimal& d, int count) {
  Decimal r = d;
  std::string kept = d.digits.substr(0, static_cast<std::size_t>(count));
  kept.resize(static_cast<std::size_t>(count), '0');
  const bool round_up = static_cast<std::size_t>(count) < d.digits.size() &&
                        d.digits[static_cast<std::size_t>(count)] >= '5';
  if (round_up) {
    int i = count - 1;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++kept[static_cast<std::size_t>(i)];
    } else {
      kept.insert(kept.begin(), '1');
      if (count > 0) kept.pop_back();
      ++r.exponent;
    }
  }
  r.digits = kept;
  return r;
}

bool all_zero(const std::string& digits) { return digits.find_first_not_of('0') == std::string::npos; }

std::string fit(const std::string& text, int width) {
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) return std::string(w, '*');
  return std::string(w - text.size(), ' ') + text;
}

}  // namespace

std::string format_integer(std::int32_t value, int width) { return fit(std::to_string(value), width); }

std::string format_fixed(double value, int width, int decimals) {
  if (!std::isfinite(value)) return std::string(static_cast<std::size_t>(width), '*');
  const Decimal d = expand(value);
  const int integer_digits = d.digits == "0" ? 0 : d.exponent;
  if (integer_digits < -decimals) {
    std::string nothing_shown(static_cast<std::size_t>(decimals) + 1, '0');
    nothing_shown.front() = '.';
    return fit(nothing_shown, width);
  }

  const Decimal r = round_to(d, decimals + integer_digits);
  // Place the kept digits around the point: 0.digits × 10^exponent.
  std::string integer_part;
  std::string fraction;
  const int point = r.exponent;
  for (int pos = 0; pos < point; ++pos)
    integer_part.push_back(pos < static_cast<int>(r.digits.size()) ? r.digits[static_cast<std::size_t>(pos)] : '0');
  for (int k = 0; k < decimals; ++k) {
    const int pos = point + k;  // index into the digit string; negative means a leading zero
    fraction.push_back(pos >= 0 && pos < static_cast<int>(r.digits.size()) ? r.digits[static_cast<std::size_t>(pos)] : '0');
  }
  const bool shows_nonzero = !all_zero(r.digits);
  std::string text;
  if (d.negative && shows_nonzero) text.push_back('-');
  if (integer_part.empty() && decimals == 0) integer_part.push_back('0');
  text += integer_part;
  text.push_back('.');
  text += fraction;
  return fit(text, width);
}

std::string format_general(double value) {
  if (!std::isfinite(value)) return std::string(12, '*');
  const Decimal d = expand(value);
  const int e = d.digits == "0" ? 0 : d.exponent;
  if (e >= 0 && e <= 5) {
    // A carry of the five-digit rounding adds an integer digit and removes a decimal.
    const bool carries = d.digits != "0" && round_to(d, 5).exponent > e;
    const int decimals = carries && e < 5 ? 4 - e : 5 - e;
    return format_fixed(value, 8, decimals) + "    ";
  }
  const Decimal r = round_to(d, 5);
  const int exponent = r.exponent;
  std::string text;
  if (d.negative) text.push_back('-');
  text.push_back('.');
  text += r.digits;
  char tail[16];
  if (std::abs(exponent) > 99)
    std::snprintf(tail, sizeof tail, "%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
  else
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return fit(text + tail, 12);
}

}  // namespace quorvan

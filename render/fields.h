// Output fields: every number the program prints passes through one of these.
//
// Each routine renders its value to exactly the width it is given, right-aligned;
// a text that does not fit becomes asterisks over the whole width.
//
// Decimal rounding: the value is first expanded to 16 significant digits
// (correctly rounded), then cut to the digits the field keeps, rounding halves
// away from zero on those 16 digits (0.125 to two decimals gives .13). A carry
// out of the first digit adds a digit in front. A negative value whose kept
// digits are all zero is printed without its minus sign.
#pragma once

#include <cstdint>
#include <string>

namespace quorvan {

// Integer field: the decimal digits, "-" in front when negative, right-aligned in `width`.
std::string format_integer(std::int32_t value, int width);

// Fixed field with `decimals` decimals, right-aligned in `width`. No "0" stands
// before the point unless no digit at all would show (decimals == 0 and a zero
// integer part gives "0."); a value too small to show any digit gives "." and
// `decimals` zeros. Non-finite values give asterisks.
std::string format_fixed(double value, int width, int decimals);

// General field of width 12 with 5 significant digits: a fixed field of width 8
// followed by 4 blanks when 0.1 <= |value| < 100000 (decided before rounding),
// otherwise the exponent form such as ".50000E-01" (three-digit exponents drop
// the letter: ".10000-299"). Non-finite values give asterisks.
std::string format_general(double value);

}  // namespace quorvan

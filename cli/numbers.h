// Strict readers of the command line's values: the whole text must be the
// value, or nothing is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "power/shortest_text.h"

namespace quorvan::cli {

// A finite decimal number: an optional sign, digits with at most one point,
// an optional exponent (1e-3, .5, -2, +0.25). Correctly rounded, so it is the
// same double the dialogue reads from the same text. Empty for anything else:
// blanks, "inf", "nan", hexadecimal, or a value beyond the range of double
// precision (an underflow included).
std::optional<double> read_real(std::string_view text);

// A whole number in decimal digits with an optional sign, when it fits in 64
// bits; empty for anything else.
std::optional<std::int64_t> read_whole(std::string_view text);

// The parts of `text` between `separator`s, in order (one part when there is none).
std::vector<std::string_view> split(std::string_view text, char separator);

// The shortest text that reads back as exactly `value` ("0.1", "1e-07", "nan").
using quorvan::shortest;

}  // namespace quorvan::cli

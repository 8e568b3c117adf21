/*
 * Writes a double as its shortest round-trip text, using std::to_chars into a 32-byte buffer.
 */
#include "power/shortest_text.h"

#include <array>
#include <charconv>

namespace quorvan {

std::string shortest(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return {buffer.data(), result.ptr};
}

}  // namespace quorvan

// The lines of the power tables, as the console shows them and as the
// transcript saves them, so that a test can check that the transcript holds
// every table line the console showed, in the same order, and nothing more.
//
// A table line is a row (N in 8 columns, 3 blanks, the power in 8; or N1 in
// 9, N2 in 11, 3 blanks, the power in 8) or a line holding one of the
// headings and messages of the tables. With piped input a heading or message
// may follow a prompt on the same console line, so a heading or message is
// taken from where its text starts, on both sides.
#pragma once

#include <string>
#include <vector>

namespace quorvan::testing {

inline const std::vector<std::string>& table_texts() {
  static const std::vector<std::string> texts = {
      "Level of the test:", "Non-centrality parameter:", "SAMPLE", "SIZE     POWER", "(per cell)", "(pairs)",
      "(in all)",
      "GROUP      GROUP", "1          2      POWER", "no table is shown"};
  return texts;
}

inline bool is_number_field(const std::string& field, bool with_point) {
  const auto first = field.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const std::string text = field.substr(first);
  if (text.find_first_not_of('*') == std::string::npos) return true;
  if (text.find_first_not_of(with_point ? "-.0123456789" : "-0123456789") != std::string::npos) return false;
  return !with_point || text.find('.') != std::string::npos;
}

inline bool is_table_row(const std::string& line) {
  if (line.size() == 19) {
    return is_number_field(line.substr(0, 8), false) && line.compare(8, 3, "   ") == 0 &&
           is_number_field(line.substr(11), true);
  }
  if (line.size() == 31) {
    return is_number_field(line.substr(0, 9), false) && is_number_field(line.substr(9, 11), false) &&
           line.compare(20, 3, "   ") == 0 && is_number_field(line.substr(23), true);
  }
  return false;
}

// The table line in `shown` (a record as the console shows it), or "" if none.
inline std::string table_line(const std::string& shown) {
  if (is_table_row(shown)) return shown;
  for (const std::string& text : table_texts()) {
    const auto at = shown.find(text);
    if (at != std::string::npos) return shown.substr(at);
  }
  return "";
}

inline std::vector<std::string> split_lines(const std::string& text, const std::string& line_end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find(line_end, start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + line_end.size();
  }
  return lines;
}

inline std::vector<std::string> console_table_lines(const std::string& console) {
  std::vector<std::string> lines;
  for (const std::string& line : split_lines(console, "\n")) {
    std::string found = table_line(line);
    if (!found.empty()) lines.push_back(found);
  }
  return lines;
}

// The transcript's records are written whole: the console shows them from their second character.
inline std::vector<std::string> transcript_table_lines(const std::string& transcript) {
  std::vector<std::string> lines;
  for (const std::string& line : split_lines(transcript, "\r\n")) {
    if (line.empty()) continue;
    std::string found = table_line(line.substr(1));
    if (!found.empty()) lines.push_back(found);
  }
  return lines;
}

}  // namespace quorvan::testing

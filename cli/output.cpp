#include "cli/output.h"

#include "render/console.h"

namespace quorvan::cli {

// A console record's first character only marks the start of a line.
void write_line(const std::string& line) { write_console({" " + line}); }

void write_text(const std::string& text) {
  if (text.empty()) return;
  write_line(text.back() == '\n' ? text.substr(0, text.size() - 1) : text);
}

}  // namespace quorvan::cli

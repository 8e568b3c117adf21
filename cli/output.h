// The command line's standard output. Every write goes straight to the file
// descriptor through the console layer (render/console.h), so rows
// appear as they are computed; a failed write ends the program with one
// message on standard error and status 1.
#pragma once

#include <string>

namespace quorvan::cli {

// Writes `line` and a line end.
void write_line(const std::string& line);

// Writes `text`, lines that each end in "\n" (a missing last line end is added).
void write_text(const std::string& text);

}  // namespace quorvan::cli

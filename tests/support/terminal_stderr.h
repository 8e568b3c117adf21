// Running the built program with its standard error on a pseudo-terminal, the
// way a person at a terminal sees its progress line, while standard input and
// standard output stay plain files.
#pragma once

#include <string>
#include <vector>

namespace quorvan::testing {

struct TerminalRun {
  std::string out;       // standard output
  std::string terminal;  // everything written to standard error
  int status = -1;       // exit status, or 128 + signal number
  double seconds = 0;
};

// Runs the program with `args` on `input`. When `interrupt_on` is not empty,
// sends SIGINT as soon as the terminal has received that text. Gives up
// (SIGKILL) after five minutes.
TerminalRun run_with_terminal_stderr(const std::string& input, const std::string& interrupt_on = "",
                                     const std::vector<std::string>& args = {});

}  // namespace quorvan::testing

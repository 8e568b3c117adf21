// A progress line for long computations: at a terminal, once a computation
// has run for a while, standard error shows what it is working on, on one
// line that is rewritten in place and cleared when the computation ends.
//
// Nothing of it reaches standard output or the transcript, and nothing at all
// is written when standard error is not a terminal, so piped and recorded
// sessions never see it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace quorvan {

class ProgressLine {
 public:
  // Starts the clock; `delay` is how long the computation runs before the line appears.
  explicit ProgressLine(std::chrono::milliseconds delay = std::chrono::seconds(1));
  // Clears the line, also when the computation is left by an exception.
  ~ProgressLine();

  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Once the delay has passed and standard error is a terminal, replaces the
  // line with `text` ("\r" + text); otherwise does nothing.
  void show(const std::string& text);

  // Removes a shown line ("\r", blanks over it, "\r"), so that the next
  // console output starts on a clean line; does nothing when none is shown.
  void clear();

 private:
  bool terminal_;
  std::chrono::steady_clock::time_point shown_after_;
  std::size_t shown_length_ = 0;  // length of the text now on the line; 0: none
};

// Removes a progress line left on the terminal by a computation that is being
// ended by a signal. Async-signal-safe: only write(2) on a static buffer.
void clear_progress_line_in_signal_handler();

}  // namespace quorvan

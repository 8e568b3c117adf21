// A progress line for long computations: at a terminal, once a computation
// has run for a while without a result, standard error shows what it is
// working on, on one line that is rewritten in place and cleared when the
// result comes.
//
// Nothing of it reaches standard output or the transcript, and nothing at all
// is written when standard error is not a terminal, so piped and recorded
// sessions never see it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace quorvan {

// How long a computation runs without a result before its progress line
// appears: one second, or the whole number of milliseconds in the
// environment variable QUORVAN_PROGRESS_DELAY_MS where it holds one (the
// tests set it, so that they see the line without a long computation).
std::chrono::milliseconds progress_delay();

class ProgressLine {
 public:
  // Starts the clock; `delay` is how long a computation runs without a result
  // before the line appears.
  explicit ProgressLine(std::chrono::milliseconds delay = progress_delay());
  // Clears the line, also when the computation is left by an exception.
  ~ProgressLine();

  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Says what is being computed now. At a terminal the line shows `text`
  // ("\r" + text) once the delay has passed since the clock started or since
  // the last clear(), at once if it has passed already, otherwise from a
  // watcher thread when it passes, so that a single long computation shows it
  // too. Does nothing when standard error is not a terminal.
  void show(const std::string& text);

  // Removes a shown line ("\r", blanks over it, "\r"), so that the next
  // console output starts on a clean line, and restarts the delay: a result
  // has come.
  void clear();

 private:
  void write_line(const std::string& text);
  void erase_line();
  void watch();

  bool terminal_;
  std::chrono::milliseconds delay_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::chrono::steady_clock::time_point quiet_until_;
  std::string pending_;           // the text to show when the delay passes; empty: none
  std::size_t shown_length_ = 0;  // length of the text now on the line; 0: none
  bool stopping_ = false;
  std::thread watcher_;           // only at a terminal
};

// Removes a progress line left on the terminal by a computation that is being
// ended by a signal. Async-signal-safe: only write(2) on a static buffer.
void clear_progress_line_in_signal_handler();

}  // namespace quorvan

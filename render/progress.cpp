#include "render/progress.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace quorvan {
namespace {

// The width of the progress text now on the terminal, for the signal handler.
volatile std::sig_atomic_t columns_shown = 0;

// Writes `text` to standard error; a failed write only loses the progress line.
void write_error_output(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace

std::chrono::milliseconds progress_delay() {
  const char* text = std::getenv("QUORVAN_PROGRESS_DELAY_MS");
  if (text == nullptr) return std::chrono::seconds(1);
  const char* end = text + std::strlen(text);
  long milliseconds = 0;
  const std::from_chars_result read = std::from_chars(text, end, milliseconds);
  if (read.ec != std::errc{} || read.ptr != end || milliseconds < 0) return std::chrono::seconds(1);
  return std::chrono::milliseconds(milliseconds);
}

ProgressLine::ProgressLine(std::chrono::milliseconds delay)
    : terminal_(::isatty(STDERR_FILENO) == 1),
      delay_(delay),
      quiet_until_(std::chrono::steady_clock::now() + delay) {
  if (terminal_) watcher_ = std::thread([this] { watch(); });
}

ProgressLine::~ProgressLine() {
  clear();
  if (!watcher_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  watcher_.join();
}

void ProgressLine::show(const std::string& text) {
  if (!terminal_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  if (std::chrono::steady_clock::now() >= quiet_until_) {
    pending_.clear();
    write_line(text);
    return;
  }
  pending_ = text;
  changed_.notify_all();
}

void ProgressLine::clear() {
  if (!terminal_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  erase_line();
  pending_.clear();
  quiet_until_ = std::chrono::steady_clock::now() + delay_;
  changed_.notify_all();
}

// Waits for the end of each quiet period and shows the text still pending then.
void ProgressLine::watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (pending_.empty()) {
      changed_.wait(lock);
      continue;
    }
    if (changed_.wait_until(lock, quiet_until_) == std::cv_status::timeout && !pending_.empty() &&
        std::chrono::steady_clock::now() >= quiet_until_) {
      write_line(pending_);
      pending_.clear();
    }
  }
}

// Both with the mutex held.
void ProgressLine::write_line(const std::string& text) {
  // Blanks over the rest of a longer earlier text.
  const std::size_t padding = shown_length_ > text.size() ? shown_length_ - text.size() : 0;
  // The width is published first, so that an interrupt arriving during or
  // just after the write blanks the whole line out.
  shown_length_ = text.size() + padding;
  columns_shown = static_cast<std::sig_atomic_t>(shown_length_);
  write_error_output("\r" + text + std::string(padding, ' '));
}

void ProgressLine::erase_line() {
  if (shown_length_ == 0) return;
  write_error_output("\r" + std::string(shown_length_, ' ') + "\r");
  shown_length_ = 0;
  columns_shown = 0;
}

void clear_progress_line_in_signal_handler() {
  static const char blanks[] = "\r                                                                ";
  std::sig_atomic_t left = columns_shown;
  if (left <= 0) return;
  ssize_t ignored = ::write(STDERR_FILENO, blanks, 1);
  while (left > 0) {
    const std::sig_atomic_t chunk = left < 64 ? left : 64;
    ignored = ::write(STDERR_FILENO, blanks + 1, static_cast<std::size_t>(chunk));
    left -= chunk;
  }
  ignored = ::write(STDERR_FILENO, blanks, 1);
  (void)ignored;
  columns_shown = 0;
}

}  // namespace quorvan

#include "dialogue/core/progress.h"

#include <unistd.h>

#include <cerrno>

namespace quorvan {
namespace {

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

ProgressLine::ProgressLine(std::chrono::milliseconds delay)
    : terminal_(::isatty(STDERR_FILENO) == 1), shown_after_(std::chrono::steady_clock::now() + delay) {}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::show(const std::string& text) {
  if (!terminal_ || std::chrono::steady_clock::now() < shown_after_) return;
  // Blanks over the rest of a longer earlier text.
  const std::size_t padding = shown_length_ > text.size() ? shown_length_ - text.size() : 0;
  write_error_output("\r" + text + std::string(padding, ' '));
  shown_length_ = text.size() + padding;
}

void ProgressLine::clear() {
  if (shown_length_ == 0) return;
  write_error_output("\r" + std::string(shown_length_, ' ') + "\r");
  shown_length_ = 0;
}

}  // namespace quorvan

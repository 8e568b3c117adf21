#include "dialogue/core/answers.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "render/console.h"

namespace quorvan {
namespace {

constexpr std::size_t NUMBER_COLUMNS = 18;
// The longest prefix of a line that any reader looks at (the unit prompt reads 81).
constexpr std::size_t LONGEST_ANSWER = 81;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }

// Splits `line` into lines, keeping at most `keep` bytes of each and discarding
// the rest, so that a huge line costs no memory.
class BufferedSource : public LineSource {
 public:
  std::optional<std::string> next_line(std::size_t keep) override {
    std::string line;
    bool any = false;
    while (true) {
      if (pos_ == buffer_.size()) {
        if (!refill()) break;
      }
      any = true;
      const std::size_t end = buffer_.find('\n', pos_);
      const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
      const std::size_t room = keep + 1 > line.size() ? keep + 1 - line.size() : 0;  // one more for a "\r"
      line.append(buffer_, pos_, std::min(room, stop - pos_));
      if (end != std::string::npos) {
        pos_ = end + 1;
        ended_ = true;
        if (!line.empty() && line.back() == '\r' && line.size() <= keep + 1) line.pop_back();
        if (line.size() > keep) line.resize(keep);
        return line;
      }
      pos_ = stop;
    }
    if (!any) return std::nullopt;
    if (line.size() > keep) line.resize(keep);
    ended_ = false;
    return line;  // a last line without a line end
  }

  bool last_line_ended() const override { return ended_; }

 protected:
  // Appends more input to the buffer; false at the end of input.
  virtual bool read_more(std::string& into) = 0;

 private:
  bool refill() {
    buffer_.clear();
    pos_ = 0;
    return read_more(buffer_);
  }
  std::string buffer_;
  std::size_t pos_ = 0;
  bool ended_ = true;
};

class FdSource : public BufferedSource {
 public:
  explicit FdSource(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {}
  bool is_terminal() const override { return terminal_; }

 protected:
  // A descriptor left non-blocking by another program is waited on rather
  // than taken for the end of input. A terminal that has hung up ends the
  // input for good, where the question would otherwise be asked again for
  // ever: its reads fail (EIO), or return nothing at once with the hang-up
  // flagged, while a typed end-of-input mark leaves the terminal waiting for
  // more.
  bool read_more(std::string& into) override {
    char chunk[4096];
    while (true) {
      const ssize_t got = ::read(fd_, chunk, sizeof chunk);
      if (got > 0) {
        into.assign(chunk, static_cast<std::size_t>(got));
        return true;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        wait_for_input();
        continue;
      }
      if (got < 0 || hung_up()) terminal_ = false;
      return false;
    }
  }

 private:
  bool hung_up() const {
    pollfd state{fd_, POLLIN, 0};
    return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  void wait_for_input() const {
    pollfd ready{fd_, POLLIN, 0};
    while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
  }

  int fd_;
  bool terminal_;
};

class StringSource : public BufferedSource {
 public:
  explicit StringSource(std::string text) : text_(std::move(text)) {}
  bool is_terminal() const override { return false; }

 protected:
  bool read_more(std::string& into) override {
    if (done_) return false;
    done_ = true;
    into = std::move(text_);
    return !into.empty();
  }

 private:
  std::string text_;
  bool done_ = false;
};

std::unique_ptr<LineSource>& source() {
  static std::unique_ptr<LineSource> current = std::make_unique<FdSource>(STDIN_FILENO);
  return current;
}

// Reads one answer line; nothing at the end of input. A line read closes the
// console's prompt line, except at a terminal when the line was ended by an
// end-of-input mark: the cursor then still stands after the typed answer.
std::optional<std::string> next_answer_line() {
  auto line = source()->next_line(LONGEST_ANSWER);
  if (line && (source()->last_line_ended() || !source()->is_terminal())) console_line_closed();
  return line;
}

[[noreturn]] void end_of_input() { end_with_error("end of input while an answer was expected"); }

std::string padded(std::string text, std::size_t width) {
  if (text.size() > width) text.resize(width);
  text.resize(width, ' ');
  return text;
}

// Checks the grammar [sign] mantissa [exponent] over the whole of `s`.
bool is_number_text(const std::string& s) {
  std::size_t i = 0;
  if (i < s.size() && is_sign(s[i])) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (is_digit(s[i])) {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i == s.size()) return true;
  if (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd') {
    ++i;
    if (i < s.size() && is_sign(s[i])) ++i;
  } else if (is_sign(s[i])) {
    ++i;
  } else {
    return false;
  }
  const std::size_t exponent_start = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  return i > exponent_start && i == s.size();
}

}  // namespace

std::optional<double> parse_number(std::string_view line) {
  std::string field;
  for (char c : line.substr(0, NUMBER_COLUMNS)) {
    if (c == ',') break;
    if (c != ' ' && c != '\t') field.push_back(c);
  }
  if (field.empty()) return 0.0;
  if (!is_number_text(field)) return std::nullopt;

  // Rewrite into the C form "mantissa e exponent" and convert with correct
  // rounding. The grammar is already checked, so a sign after the first
  // character that does not follow an exponent letter opens the exponent.
  std::string c_form;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == 'D' || c == 'd' || c == 'E' || c == 'e') {
      c_form.push_back('e');
    } else {
      if (is_sign(c) && i > 0 && c_form.back() != 'e') c_form.push_back('e');
      c_form.push_back(c);
    }
  }
  errno = 0;
  const double value = std::strtod(c_form.c_str(), nullptr);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

NumberAnswer read_number() {
  const auto line = next_answer_line();
  if (!line) {
    if (source()->is_terminal()) return {false, 0.0};
    end_of_input();
  }
  const auto value = parse_number(*line);
  return {value.has_value(), value.value_or(0.0)};
}

NumberOrBlank read_number_or_blank() {
  const auto line = next_answer_line();
  if (!line) end_of_input();
  const std::string columns = padded(*line, NUMBER_COLUMNS);
  if (columns.find_first_not_of(' ') == std::string::npos) return {NumberOrBlank::Kind::blank, 0.0};
  const auto value = parse_number(columns);
  if (!value) return {NumberOrBlank::Kind::failed, 0.0};
  return {NumberOrBlank::Kind::number, *value};
}

char read_letter() {
  const auto line = next_answer_line();
  if (!line) end_of_input();
  return line->empty() ? ' ' : line->front();
}

std::string read_text(std::size_t width) {
  const auto line = next_answer_line();
  if (!line) end_of_input();
  return padded(*line, width);
}

std::string read_file_name() { return read_text(40); }

void set_line_source(std::unique_ptr<LineSource> replacement) { source() = std::move(replacement); }

std::unique_ptr<LineSource> make_string_source(std::string text) {
  return std::make_unique<StringSource>(std::move(text));
}

std::unique_ptr<LineSource> make_fd_source(int fd) { return std::make_unique<FdSource>(fd); }

}  // namespace quorvan

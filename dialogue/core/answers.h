// The answer readers: each reads one typed line from standard input and turns
// it into a number, a letter or a text.
//
// A line ends at "\n"; a "\r" before it is dropped, and a last line without a
// line end still counts. At a terminal a typed end-of-input mark is a failed
// number answer (the question is asked again); anywhere else, and at every
// other kind of answer, the end of input ends the program with status 1. A
// read error is the end of input for good, at a terminal too.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvan {

// The number in an answer line, by the grammar of the number questions: only
// the first 18 bytes count; blanks and tabs are dropped; a comma ends the
// field. What is left must be [sign] digits-with-at-most-one-point (at least
// one digit) and an optional exponent: E, e, D or d followed by [sign] digits,
// or a sign followed by digits. Nothing left reads as 0. Anything else, or a
// value beyond the double range, gives no value; an underflow reads as the
// correctly rounded double (0 or subnormal).
std::optional<double> parse_number(std::string_view line);

struct NumberAnswer {
  bool ok;
  double value;
};
// One line as a number (`ok` false when it is not one, or at a terminal's end-of-input mark).
NumberAnswer read_number();

struct NumberOrBlank {
  enum class Kind { blank, number, failed } kind;
  double value;
};
// One line: blank when its first 18 bytes are all blanks, else as read_number.
NumberOrBlank read_number_or_blank();

// One line's first character, or a blank for an empty line.
char read_letter();

// One line's first `width` bytes, filled with blanks to `width`.
std::string read_text(std::size_t width);

// One line's first 40 bytes, filled with blanks.
std::string read_file_name();

// Where answer lines come from: standard input unless a test or a fuzzer
// installs another source.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its line end, or nothing at the end of input. Only
  // the first `keep` bytes of a line need to be kept.
  virtual std::optional<std::string> next_line(std::size_t keep) = 0;
  // True when the source is a terminal, where an end-of-input mark is not final.
  virtual bool is_terminal() const = 0;
  // False when the last line came without a line end (the input, or at a
  // terminal an end-of-input mark, ended it).
  virtual bool last_line_ended() const { return true; }
};
void set_line_source(std::unique_ptr<LineSource> replacement);

// A source reading from a string, for tests and fuzzers.
std::unique_ptr<LineSource> make_string_source(std::string text);

// A source reading from the open file descriptor `fd` in blocks, as standard
// input is read; for fuzzers that split lines across block boundaries.
std::unique_ptr<LineSource> make_fd_source(int fd);

}  // namespace quorvan

// Fuzzes the answer readers: any bytes as the whole of standard input, read
// line by line with the five readers in turn, once from a string and once from
// a file descriptor in 4096-byte blocks (so lines cross block boundaries).
//
// The lines are split independently here (at "\n", one "\r" before it
// dropped, a last line without "\n" kept), and every reader's result is
// checked against its line:
// - read_letter: the first byte, or a blank for an empty line;
// - read_file_name and read_text(81): the first 40 or 81 bytes, blank-filled;
// - read_number: parse_number of the line;
// - read_number_or_blank: blank when the first 18 columns are blanks, else
//   parse_number of those columns;
// and once the lines are used up, the next answer ends the program with status 1.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogue/core/answers.h"
#include "render/console.h"

namespace {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "answer_readers_fuzzer: %s\n", what);
  std::abort();
}

std::vector<std::string> lines_of(const std::string& input) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < input.size()) {
    const std::size_t end = input.find('\n', start);
    std::string line = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string padded(const std::string& line, std::size_t width) {
  std::string text = line.substr(0, width);
  text.resize(width, ' ');
  return text;
}

bool same_number(bool ok, double value, const std::optional<double>& expected) {
  if (ok != expected.has_value()) return false;
  return !ok || std::memcmp(&value, &*expected, sizeof value) == 0;
}

// Reads `line` with reader number `which` and checks the result.
void check_reader(int which, const std::string& line) {
  using quorvan::NumberOrBlank;
  switch (which) {
    case 0:
      require(quorvan::read_letter() == (line.empty() ? ' ' : line.front()), "read_letter");
      break;
    case 1:
      require(quorvan::read_file_name() == padded(line, 40), "read_file_name");
      break;
    case 2:
      require(quorvan::read_text(81) == padded(line, 81), "read_text");
      break;
    case 3: {
      const auto [ok, value] = quorvan::read_number();
      require(same_number(ok, value, quorvan::parse_number(line)), "read_number");
      break;
    }
    default: {
      const NumberOrBlank answer = quorvan::read_number_or_blank();
      const std::string columns = padded(line, 18);
      if (columns.find_first_not_of(' ') == std::string::npos) {
        require(answer.kind == NumberOrBlank::Kind::blank, "read_number_or_blank: not blank");
      } else {
        const auto expected = quorvan::parse_number(columns);
        require(answer.kind == (expected ? NumberOrBlank::Kind::number : NumberOrBlank::Kind::failed),
                "read_number_or_blank: kind");
        require(!expected || std::memcmp(&answer.value, &*expected, sizeof(double)) == 0,
                "read_number_or_blank: value");
      }
    }
  }
}

void read_all(const std::string& input, std::unique_ptr<quorvan::LineSource> source) {
  quorvan::set_line_source(std::move(source));
  const std::vector<std::string> lines = lines_of(input);
  const int first = input.empty() ? 0 : static_cast<unsigned char>(input.front());
  for (std::size_t i = 0; i < lines.size(); ++i) check_reader(static_cast<int>((first + i) % 5), lines[i]);
  int status = -1;
  try {
    check_reader(first % 4, "");  // not read_number_or_blank's blank: any reader past the end
  } catch (const quorvan::ProgramEnd& end) {
    status = end.status;
  }
  require(status == 1, "the end of input did not end the program with status 1");
  quorvan::close_output();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  read_all(input, quorvan::make_string_source(input));

  const int fd = ::memfd_create("answers", 0);
  require(fd >= 0, "memfd_create");
  require(::write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size()), "write");
  ::lseek(fd, 0, SEEK_SET);
  read_all(input, quorvan::make_fd_source(fd));
  ::close(fd);
  return 0;
}

// Fuzzes a whole session: any bytes as everything the user types.
//
// Each input runs run_session in process, in a fresh scratch directory, with
// the bytes as standard input and standard output going to a scratch file.
// A typed transcript name is kept inside the scratch directory (a "/" becomes
// "_"), and the tables compute no power beyond a sample size of 300 so that a
// session costs milliseconds, not minutes.
//
// Checks, after every session:
// - the exit status is 0, 1 or a return code of a numerical routine;
// - standard output ends with a complete line (or, at a status-1 end, with
//   the prompt whose answer was read last), and with " \n" after the normal
//   end or "Return code N\n" after a return code;
// - the transcript, when one was made, is made of CR LF lines that are empty
//   or start with a blank (its last line may be an open prompt), and holds
//   exactly the table rows that the console showed, in the same order.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "dialogue/core/answers.h"
#include "dialogue/dialogue.h"
#include "power/plan.h"
#include "render/console.h"

namespace {

constexpr std::int32_t FUZZ_SAMPLE_SIZE_CEILING = 300;

const std::set<int> RETURN_CODES = {21, 22, 31, 32, 40, 41, 50, 51, 71, 72, 73};

std::string scratch_root;
int starting_directory = -1;  // libFuzzer's own paths are relative to it
int run_directory = -1;

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "session_fuzzer: %s\n", what);
  std::abort();
}

// Creates the transcript inside the run's directory whatever its typed name says.
int create_in_run_directory(const std::string& path) {
  std::string name = path.c_str();  // the name as open(2) would see it: up to a NUL
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  if (name == "." || name == "..") name = "_";
  return ::openat(run_directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

void set_up_once() {
  if (!scratch_root.empty()) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp ? tmp : "/tmp") + "/quorvan-session-fuzz-XXXXXX";
  require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  scratch_root = pattern;
  starting_directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  require(starting_directory >= 0, "open the starting directory");
  const int console = ::open((scratch_root + "/console").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  require(console >= 0, "console file");
  ::dup2(console, STDOUT_FILENO);
  ::close(console);
  std::atexit([] {
    ::unlink((scratch_root + "/console").c_str());
    ::rmdir(scratch_root.c_str());
  });
  quorvan::set_transcript_creator(create_in_run_directory);
}

std::string read_fd(int fd) {
  std::string text;
  char chunk[65536];
  ssize_t got = 0;
  off_t at = 0;
  while ((got = ::pread(fd, chunk, sizeof chunk, at)) > 0) {
    text.append(chunk, static_cast<std::size_t>(got));
    at += got;
  }
  return text;
}

std::vector<std::string> split(const std::string& text, const std::string& line_end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find(line_end, start);
    if (end == std::string::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + line_end.size();
  }
  return lines;
}

bool is_field(const std::string& text, bool decimals) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const std::string digits = text.substr(first);
  if (digits.find_first_not_of('*') == std::string::npos) return true;
  return digits.find_first_not_of(decimals ? "-.0123456789" : "-0123456789") == std::string::npos &&
         (!decimals || digits.find('.') != std::string::npos);
}

// A table row as the console shows it: N (8 columns), 3 blanks, the power
// (8 columns); or N1 (9), N2 (11), 3 blanks, the power (8).
bool is_table_row(const std::string& line) {
  if (line.size() == 19) return is_field(line.substr(0, 8), false) && line.substr(8, 3) == "   " && is_field(line.substr(11), true);
  if (line.size() == 31) {
    return is_field(line.substr(0, 9), false) && is_field(line.substr(9, 11), false) &&
           line.substr(20, 3) == "   " && is_field(line.substr(23), true);
  }
  return false;
}

void check_console(const std::string& console, int status) {
  const auto ends_with = [&](const std::string& tail) {
    return console.size() >= tail.size() && console.compare(console.size() - tail.size(), tail.size(), tail) == 0;
  };
  // With piped input an answer line closes its prompt's console line without
  // writing anything; a status-1 end right after it (a transcript that cannot
  // be created or written) therefore leaves the prompt as the last output.
  const bool ends_after_an_answer = status == 1 && (ends_with(":  ") || ends_with("? "));
  require(ends_with("\n") || ends_after_an_answer, "standard output does not end with a complete line");
  if (status == 0) require(ends_with(" \n"), "the normal end is not a line holding a blank");
  if (RETURN_CODES.count(status) != 0) {
    require(ends_with("Return code " + std::to_string(status) + "\n"), "no return code line");
  }
}

void check_transcript(const std::string& transcript, const std::string& console) {
  std::vector<std::string> lines = split(transcript, "\r\n");
  for (const std::string& line : lines) {
    require(line.empty() || line.front() == ' ', "a transcript line that is not a record");
    require(line.find_first_of("\r\n") == std::string::npos, "a stray line end in the transcript");
  }
  std::vector<std::string> saved_rows;
  for (const std::string& line : lines) {
    if (!line.empty() && is_table_row(line.substr(1))) saved_rows.push_back(line.substr(1));
  }
  std::vector<std::string> shown_rows;
  for (const std::string& line : split(console, "\n")) {
    if (is_table_row(line)) shown_rows.push_back(line);
  }
  require(saved_rows == shown_rows, "the transcript's table rows differ from those shown");
}

// The files the session left in the run's directory; removes them.
std::vector<std::string> take_files(const std::string& directory) {
  std::vector<std::string> contents;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const int fd = ::openat(run_directory, name.c_str(), O_RDONLY);
      require(fd >= 0, "open a file the session left");
      contents.push_back(read_fd(fd));
      ::close(fd);
      ::unlinkat(run_directory, name.c_str(), 0);
    }
    ::closedir(dir);
  }
  return contents;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  set_up_once();
  std::string directory = scratch_root + "/run-XXXXXX";
  require(::mkdtemp(directory.data()) != nullptr, "mkdtemp");
  run_directory = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  require(run_directory >= 0 && ::chdir(directory.c_str()) == 0, "enter the run's directory");
  require(::ftruncate(STDOUT_FILENO, 0) == 0 && ::lseek(STDOUT_FILENO, 0, SEEK_SET) == 0, "reset the console file");

  quorvan::set_line_source(quorvan::make_string_source(std::string(reinterpret_cast<const char*>(data), size)));
  char program[] = "quorvan";
  char* argv[] = {program, nullptr};
  // A huge df1 makes the search for a starting size slow, a huge
  // noncentrality at one denominator degree of freedom makes a row slow, and
  // so does a huge denominator df (a generic F's C1 of 10⁷ takes seconds under
  // the sanitizers).
  const quorvan::WorkLimits limits{FUZZ_SAMPLE_SIZE_CEILING, 1000, 10, 1e6};
  const int status = quorvan::run_session(1, argv, limits);

  require(status == 0 || status == 1 || RETURN_CODES.count(status) != 0, "unexpected exit status");
  const std::string console = read_fd(STDOUT_FILENO);
  check_console(console, status);
  const std::vector<std::string> files = take_files(directory);
  require(files.size() <= 1, "more than one file created");
  if (!files.empty()) check_transcript(files.front(), console);

  require(::fchdir(starting_directory) == 0, "leave the run's directory");
  ::close(run_directory);
  run_directory = -1;
  ::rmdir(directory.c_str());
  return 0;
}

#include "render/console.h"

#include "render/progress.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace quorvan {
namespace {

// The session's output state: the only global state of the program.
struct OutputState {
  int transcript_fd = -1;
  std::string transcript_name;
  bool console_broken = false;  // standard output failed once: write nothing more there
};
OutputState output;
// Whether the console's last line is an open prompt. Read by the signal handler too.
volatile std::sig_atomic_t console_open = 0;

// Whether a record is being written, and the interrupt that came meanwhile.
// Read by the signal handler.
volatile std::sig_atomic_t records_being_written = 0;
volatile std::sig_atomic_t deferred_signal = 0;
volatile std::sig_atomic_t ending_on_signal = 0;  // closing the console line before the end

void end_interrupted(int signal_number);

// Marks a record as being written while it lives. An interrupt that arrives
// meanwhile waits until the record is out on the console and in the
// transcript, and the console's open-line state matches what was written;
// then it ends the program. A second interrupt does not wait: it ends the
// program at once, also while a write is stuck on a reader that takes nothing.
class RecordBeingWritten {
 public:
  RecordBeingWritten() { records_being_written = records_being_written + 1; }
  ~RecordBeingWritten() {
    records_being_written = records_being_written - 1;
    if (records_being_written == 0 && deferred_signal != 0) end_interrupted(deferred_signal);
  }
  RecordBeingWritten(const RecordBeingWritten&) = delete;
  RecordBeingWritten& operator=(const RecordBeingWritten&) = delete;
};

int create_new_file(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}
TranscriptCreator transcript_creator = create_new_file;

// Writes all of `text` to `fd`, retrying after interrupts and waiting while a
// non-blocking descriptor is full; false on an error.
bool write_all(int fd, const std::string& text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Left non-blocking by another program: wait until the reader takes more.
        pollfd ready{fd, POLLOUT, 0};
        ::poll(&ready, 1, -1);
        continue;
      }
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

void write_stdout(const std::string& text) {
  if (output.console_broken || text.empty()) return;
  if (!write_all(STDOUT_FILENO, text)) {
    output.console_broken = true;
    end_with_error(std::string("cannot write to standard output: ") + std::strerror(errno));
  }
}

void write_transcript_text(const std::string& text) {
  if (output.transcript_fd < 0) return;
  if (!write_all(output.transcript_fd, text)) {
    const std::string reason = std::strerror(errno);
    ::close(output.transcript_fd);
    output.transcript_fd = -1;
    end_with_error("cannot write the transcript " + output.transcript_name + ": " + reason);
  }
}

// Closes an open console line before an end message.
void close_console_line() {
  if (console_open) write_stdout("\n");
  console_open = 0;
}

// Closes an open console line and ends the program with status 128 + the
// signal number. Only async-signal-safe calls: it also runs in the handler.
void end_interrupted(int signal_number) {
  ending_on_signal = 1;
  clear_progress_line_in_signal_handler();
  if (console_open) {
    const ssize_t ignored = ::write(STDOUT_FILENO, "\n", 1);
    (void)ignored;
  }
  ::_exit(128 + signal_number);
}

// A second interrupt (one already waits, or the line is being closed) ends
// the program at once: the write it would wait for may never finish.
extern "C" void on_interrupt(int signal_number) {
  if (deferred_signal != 0 || ending_on_signal != 0) ::_exit(128 + signal_number);
  if (records_being_written != 0) {
    deferred_signal = signal_number;  // the write goes on (EINTR is retried); the record's end ends the program
    return;
  }
  end_interrupted(signal_number);
}

}  // namespace

void write_console(const Records& records, bool open) {
  const RecordBeingWritten writing;
  std::string text;
  if (console_open) text += "\n";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!records[i].empty()) text.append(records[i], 1, std::string::npos);
    if (!(open && i + 1 == records.size())) text += "\n";
  }
  console_open = open && !records.empty();
  write_stdout(text);
}

void write_transcript(const Records& records, bool open) {
  const RecordBeingWritten writing;
  std::string text;
  for (std::size_t i = 0; i < records.size(); ++i) {
    text += records[i];
    if (!(open && i + 1 == records.size())) text += "\r\n";
  }
  write_transcript_text(text);
}

void write_both(const Records& records, bool open) {
  const RecordBeingWritten writing;
  write_console(records, open);
  if (transcript_on()) write_transcript(records, open);
}

void echo(const std::string& field) {
  if (transcript_on()) write_transcript_text(" " + field + "\r\n");
}

bool transcript_on() { return output.transcript_fd >= 0; }

void open_transcript(const std::string& path) {
  const int fd = transcript_creator(path);
  if (fd < 0) end_with_error("cannot create the transcript " + path + ": " + std::strerror(errno));
  output.transcript_fd = fd;
  output.transcript_name = path;
}

void set_transcript_creator(TranscriptCreator create) { transcript_creator = create; }

void console_line_closed() { console_open = 0; }

void end_program() {
  close_console_line();
  write_stdout(" \n");
  throw ProgramEnd{0};
}

void end_with_code(int code) {
  close_console_line();
  write_stdout("Return code " + std::to_string(code) + "\n");
  throw ProgramEnd{code};
}

void end_with_error(const std::string& message) {
  close_console_line();
  const std::string line = "quorvan: " + message + "\n";
  const bool ignored = write_all(STDERR_FILENO, line);
  (void)ignored;
  throw ProgramEnd{1};
}

void close_output() {
  if (output.transcript_fd >= 0) ::close(output.transcript_fd);
  output = OutputState{};
  console_open = 0;
}

void install_interrupt_handlers() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  // No SA_RESTART: a write the handler lets go on is retried by write_all.
  // SA_NODEFER: a second interrupt reaches the handler while the first one
  // is still closing the console line.
  action.sa_flags = SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

}  // namespace quorvan

// The output layer: records on the console and in the transcript, and the
// program's ends. It is the only code that writes to standard output, to the
// transcript file or (for the status-1 ends) to standard error.
//
// A record is one line whose first character only means "start on a new
// line". The console shows a record from its second character on; the
// transcript stores it whole and ends it with CR LF. The last record of a
// prompt is written open: no line end follows it.
//
// Every write goes straight to its file descriptor, so a program that is
// killed loses nothing that was already shown or saved.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorvan {

using Records = std::vector<std::string>;

// The most table rows held to be written together: rows that come together
// (computed ahead) are written in one piece when the table waits again, ends,
// or holds this many, so that a long run of ready rows is written as it
// comes, in little memory.
inline constexpr std::size_t ROWS_WRITTEN_TOGETHER = 64;

// Writes `records` to standard output; with `open` the last one gets no line end.
// A console line left open by an earlier prompt is closed first.
void write_console(const Records& records, bool open = false);

// Writes `records` whole to the transcript, each ending in CR LF unless it is
// the last one and `open` is set. Call only while transcript_on().
void write_transcript(const Records& records, bool open = false);

// Writes `records` to the console and then, when the transcript is on, to the transcript.
void write_both(const Records& records, bool open = false);

// Appends " " + `field` to the open transcript line of a prompt and ends that
// line; does nothing when the transcript is off.
void echo(const std::string& field);

// True once the transcript has been created.
bool transcript_on();

// Creates the transcript as a new file named `path`: an existing file or a
// symbolic link of that name is never opened. On failure the program ends
// with a message on standard error and status 1.
void open_transcript(const std::string& path);

// Fuzzing hook: how open_transcript creates its file. `create` returns a
// writable descriptor, or -1 with errno set. The session fuzzer uses it to keep
// every typed name inside its scratch directory; the program never calls it.
using TranscriptCreator = int (*)(const std::string& path);
void set_transcript_creator(TranscriptCreator create);

// Called by the answer reader when an answer line has been read: the typed
// line end closed the console line.
void console_line_closed();

// The program's ends. Each closes an open console line with "\n" first, then:
//   end_program: writes " \n", status 0;
//   end_with_code: writes "Return code N\n", status N;
//   end_with_error: writes "quorvan: <message>\n" to standard error, status 1.
// They leave through ProgramEnd, which run_session turns into the exit status,
// so that the transcript is complete and closed on every path.
[[noreturn]] void end_program();
[[noreturn]] void end_with_code(int code);
[[noreturn]] void end_with_error(const std::string& message);

struct ProgramEnd {
  int status;
};

// Closes the transcript; used by run_session on its way out and by tests that
// run several sessions in one process.
void close_output();

// Installs handlers so that SIGINT, SIGTERM and SIGHUP end the program at once
// with status 128 + signal number, closing an open console line first.
// Everything already written is on disk: records are never buffered, and a
// signal that arrives while a record goes to the console and the transcript
// waits until both copies are out, so the transcript holds every record the
// console has shown. A second signal ends the program at once, even while a
// write is stuck on a reader that takes nothing.
void install_interrupt_handlers();

}  // namespace quorvan

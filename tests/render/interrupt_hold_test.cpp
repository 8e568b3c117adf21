// An interrupt that arrives while a record is being written waits until the
// record is out on the console and in the transcript: the transcript then
// holds every record the console has shown, and the console line is closed.
// A second interrupt does not wait.
//
// Each case runs in a child process whose console or transcript is a full
// pipe, so that the write blocks; the interrupt is sent while it blocks, and
// the pipe is drained afterwards.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "render/console.h"

namespace quorvan {
namespace {

int transcript_pipe = -1;
int give_transcript_pipe(const std::string&) { return transcript_pipe; }

// Writes filler to `fd` until the pipe behind it is full, then makes it blocking again.
void fill_pipe(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string filler(4096, 'x');
  while (::write(fd, filler.data(), filler.size()) > 0) {
  }
  ::fcntl(fd, F_SETFL, flags);
}

// Everything left in `fd` until every writer has closed it.
std::string drain(int fd) {
  std::string all;
  char chunk[65536];
  ssize_t got = 0;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0) all.append(chunk, static_cast<std::size_t>(got));
  return all;
}

// Lets `child` block in its write, interrupts it, and returns its exit status
// once `reader` (the read end of the blocked pipe) has been drained into `drained`.
int interrupt_blocked_writer(pid_t child, int reader, std::string& drained) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(child, SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  drained = drain(reader);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string without_filler(const std::string& text) {
  const auto last_filler = text.find_last_of('x');
  return last_filler == std::string::npos ? text : text.substr(last_filler + 1);
}

TEST(InterruptHold, RecordShownOnTheConsoleReachesTheTranscript) {
  int transcript[2];
  ASSERT_EQ(::pipe(transcript), 0);
  const std::string console_path = ::testing::TempDir() + "interrupt_hold_console";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(transcript[0]);
    const int console = ::open(console_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(console, STDOUT_FILENO);
    fill_pipe(transcript[1]);
    transcript_pipe = transcript[1];
    set_transcript_creator(give_transcript_pipe);
    install_interrupt_handlers();
    open_transcript("transcript.txt");
    write_both({"         21      .58730"});
    ::_exit(0);
  }
  ::close(transcript[1]);
  std::string saved;
  const int status = interrupt_blocked_writer(child, transcript[0], saved);
  ::close(transcript[0]);

  EXPECT_EQ(status, 128 + SIGINT);
  std::ifstream console_file(console_path);
  const std::string console((std::istreambuf_iterator<char>(console_file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(console, "        21      .58730\n");
  EXPECT_EQ(without_filler(saved), "         21      .58730\r\n");
}

TEST(InterruptHold, ConsoleLineIsClosedWhenARecordIsInterrupted) {
  int console[2];
  ASSERT_EQ(::pipe(console), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(console[0]);
    ::dup2(console[1], STDOUT_FILENO);
    install_interrupt_handlers();
    write_console({" Enter increment:  "}, true);
    fill_pipe(STDOUT_FILENO);
    write_console({"", "     SAMPLE"});
    ::_exit(0);
  }
  ::close(console[1]);
  std::string shown;
  const int status = interrupt_blocked_writer(child, console[0], shown);
  ::close(console[0]);

  EXPECT_EQ(status, 128 + SIGINT);
  EXPECT_EQ(without_filler(shown), "\n\n    SAMPLE\n");
}

// A reader that takes nothing must not keep the program alive: a second
// interrupt ends it at once, with the record still unwritten.
TEST(InterruptHold, SecondInterruptDoesNotWaitForAStuckWrite) {
  int console[2];
  ASSERT_EQ(::pipe(console), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(console[0]);
    ::dup2(console[1], STDOUT_FILENO);
    install_interrupt_handlers();
    fill_pipe(STDOUT_FILENO);
    write_console({" Enter increment:  "}, true);
    ::_exit(0);
  }
  ::close(console[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(child, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the first interrupt did not wait for the record";
  ::kill(child, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const pid_t ended = ::waitpid(child, &status, WNOHANG);
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ::close(console[0]);
  EXPECT_EQ(ended, child) << "still stuck after the second interrupt";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM);
}

}  // namespace
}  // namespace quorvan

/*
 * Runs the program with standard input and output as files in a temporary folder and standard
 * error on the slave side of a new pseudo-terminal, reading the master side until the child has
 * ended. Reading can send SIGINT once a chosen text has appeared, and a five-minute limit ends in
 * SIGKILL. The exit status, terminal text, output and elapsed seconds are returned and the
 * temporary files removed.
 */
#include "support/terminal_stderr.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "support/test_support.h"

namespace quorvan::testing {

TerminalRun run_with_terminal_stderr(const std::string& input, const std::string& interrupt_on,
                                     const std::vector<std::string>& args) {
  TerminalRun run;
  const std::string dir = make_temp_dir();
  write_file(dir + "/stdin", input);
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  // Without a pseudo-terminal the run comes back with status -1 and nothing captured.
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
  const std::string slave_name = ::ptsname(master);
  std::vector<char*> argv{const_cast<char*>(QUORVAN_BINARY)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open((dir + "/stdin").c_str(), O_RDONLY);
    const int out = ::open((dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    // 250 marks a file that could not be opened and 251 below a failed exec.
    if (in < 0 || out < 0 || err < 0) ::_exit(250);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(QUORVAN_BINARY, argv.data());
    ::_exit(251);
  }
  // Read the terminal until the program has ended and nothing more is waiting.
  int wait_status = 0;
  bool ended = false;
  bool interrupted = false;
  while (true) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 50) > 0 && (ready.revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got > 0) {
        run.terminal.append(buffer, static_cast<std::size_t>(got));
        if (!interrupted && !interrupt_on.empty() && run.terminal.find(interrupt_on) != std::string::npos) {
          ::kill(child, SIGINT);
          interrupted = true;
        }
        continue;
      }
    }
    // Once the child is seen to end, one more poll reads output still waiting in the terminal
    // before leaving.
    if (ended) break;
    ended = ::waitpid(child, &wait_status, WNOHANG) == child;
    if (std::chrono::steady_clock::now() - start > std::chrono::minutes(5)) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &wait_status, 0);
      break;
    }
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(master);
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  // A signal death is reported as 128 plus the signal, so an interrupt gives 130.
  if (WIFSIGNALED(wait_status)) run.status = 128 + WTERMSIG(wait_status);
  run.out = read_file(dir + "/stdout");
  std::remove((dir + "/stdin").c_str());
  std::remove((dir + "/stdout").c_str());
  ::rmdir(dir.c_str());
  return run;
}

}  // namespace quorvan::testing

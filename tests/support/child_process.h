// Runs the quorvan binary as a child process that a test talks to while it
// runs: answers are written to its standard input as the test goes, its
// output is read through pipes, and signals or resource limits can be applied.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quorvan::testing {

class ChildProcess {
 public:
  // Starts QUORVAN_BINARY in `workdir`. `in_child` runs in the child just
  // before exec (to set a resource limit or a signal disposition). A
  // `stdout_fd` of -1 gives a pipe that output() reads, and a `stdin_fd` of -1
  // a pipe that type() writes; any other descriptor is used as it is. `args`
  // are the program's arguments.
  explicit ChildProcess(const std::string& workdir, const std::function<void()>& in_child = {},
                        int stdout_fd = -1, int stdin_fd = -1, std::vector<std::string> args = {}) {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2];
    if (::pipe(err) != 0 || (stdin_fd < 0 && ::pipe(in) != 0) || (stdout_fd < 0 && ::pipe(out) != 0)) return;
    ::signal(SIGPIPE, SIG_IGN);  // typing to a child that has ended must not end the test
    pid_ = ::fork();
    if (pid_ == 0) {
      ::signal(SIGPIPE, SIG_DFL);
      ::dup2(stdin_fd < 0 ? in[0] : stdin_fd, STDIN_FILENO);
      ::dup2(stdout_fd < 0 ? out[1] : stdout_fd, STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
        if (fd > STDERR_FILENO) ::close(fd);
      }
      if (::chdir(workdir.c_str()) != 0) ::_exit(250);
      if (in_child) in_child();
      std::string binary = QUORVAN_BINARY;
      std::vector<char*> argv = {binary.data()};
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(binary.c_str(), argv.data());
      ::_exit(251);
    }
    ::close(err[1]);
    if (stdin_fd < 0) {
      ::close(in[0]);
      input_ = in[1];
    }
    error_ = err[0];
    if (stdout_fd < 0) {
      ::close(out[1]);
      output_ = out[0];
    }
  }

  ~ChildProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {input_, output_, error_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Types `text` (the whole of it, or as much as the pipe takes before the child ends).
  void type(const std::string& text) const {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(input_, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  // Closes standard input: the end of input.
  void close_input() {
    ::close(input_);
    input_ = -1;
  }

  // Reads standard output until `done` holds for what was read so far or
  // `seconds` pass; returns whether `done` held.
  bool read_output_until(const std::function<bool(const std::string&)>& done, double seconds) {
    const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
    while (!done(out_)) {
      if (clock::now() > deadline || !read_some(output_, out_, deadline)) return done(out_);
    }
    return true;
  }

  // Waits up to `seconds` for the child to end, reading its output meanwhile.
  // Returns the exit status (128 + signal number when a signal killed it),
  // or -1 when it did not end in time.
  int wait_for_exit(double seconds) {
    const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (clock::now() > deadline) return -1;
      if (!read_some(output_, out_, clock::now() + std::chrono::milliseconds(20)) &&
          !read_some(error_, err_, clock::now() + std::chrono::milliseconds(20))) {
        ::usleep(2000);
      }
    }
    exited_ = true;
    while (read_some(output_, out_, clock::now() + std::chrono::milliseconds(200))) {
    }
    while (read_some(error_, err_, clock::now() + std::chrono::milliseconds(200))) {
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
  }

  const std::string& output() const { return out_; }
  const std::string& errors() const { return err_; }

 private:
  using clock = std::chrono::steady_clock;

  // Appends what `fd` has to `into`, waiting for it until `deadline`; false
  // when nothing came (the deadline passed, or every writer has closed it).
  static bool read_some(int fd, std::string& into, clock::time_point deadline) {
    if (fd < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left > 0 ? left : 0)) <= 0) return false;
    char chunk[65536];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    into.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  bool exited_ = false;
  int input_ = -1;
  int output_ = -1;
  int error_ = -1;
  std::string out_;
  std::string err_;
};

}  // namespace quorvan::testing

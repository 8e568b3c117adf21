/*
 * Runs the built program as a child with its standard streams redirected to files in a fresh
 * temporary folder, collecting what it wrote, and supplies the file helpers tests use. run_quorvan
 * writes the input file, forks, waits against a polling deadline and reads back output and error
 * before removing its files; run_options is that run with no input in a new working folder.
 */
#include "support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace quorvan::testing {

std::string make_temp_dir() {
  std::string pattern = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : "/tmp") + "/quorvan-test-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place; with no folder no run can work, so failure
  // aborts.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

bool file_exists(const std::string& path) {
  struct stat info {};
  // lstat, so a symbolic link counts even when its target is missing.
  return ::lstat(path.c_str(), &info) == 0;
}

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return names;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  ::closedir(stream);
  return names;
}

RunResult run_quorvan(const std::string& input, const std::string& workdir, const std::vector<std::string>& args,
                      double timeout_seconds) {
  const std::string io_dir = make_temp_dir();
  const std::string in_path = io_dir + "/stdin";
  const std::string out_path = io_dir + "/stdout";
  const std::string err_path = io_dir + "/stderr";
  write_file(in_path, input);

  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The working folder changes in the child only; 250 marks failed setup and 251 below a failed
    // exec.
    if (in < 0 || out < 0 || err < 0 || ::chdir(workdir.c_str()) != 0) ::_exit(250);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // execv takes non-const char*, so the binary name and arguments are copied into strings the
    // child owns.
    std::vector<char*> argv;
    std::string binary = QUORVAN_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(251);
  }

  RunResult result;
  int wait_status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  // Polls every 2 ms so the deadline can be checked; at the deadline the child is killed and
  // reaped so its status is still filled in.
  while (::waitpid(child, &wait_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &wait_status, 0);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) result.status = 128 + WTERMSIG(wait_status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  std::remove(in_path.c_str());
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  ::rmdir(io_dir.c_str());
  return result;
}

RunResult run_options(const std::vector<std::string>& arguments) {
  return run_quorvan("", make_temp_dir(), arguments);
}

std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

}  // namespace quorvan::testing

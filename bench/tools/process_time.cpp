// Times a whole process: from its start (posix_spawn) to its end (waitpid),
// with its standard output sent to /dev/null, as a measure of what a user
// waits for when the program is run from a script. A lean launcher: the time
// a shell would add to fork its own large address space is left out.
//
//   process_time RUNS PROGRAM [ARGUMENT...]
//
// Prints the best (least disturbed) elapsed time of RUNS runs in
// microseconds. Fails with status 1 when the program cannot be started or
// ends with a nonzero status.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: process_time RUNS PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  double best = -1;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[2], &actions, nullptr, argv + 2, environ) != 0) {
      std::fprintf(stderr, "process_time: cannot start %s\n", argv[2]);
      return 1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "process_time: %s failed\n", argv[2]);
      return 1;
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    if (best < 0 || took.count() < best) best = took.count();
  }
  std::printf("%.0f\n", best);
  return 0;
}

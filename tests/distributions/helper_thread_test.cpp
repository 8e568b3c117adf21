// A helper thread runs its work before it is joined, and, once running, may
// use every core its creator may: it is held to other cores only at its start.
// Helpers are kept between works unless told otherwise, and never take
// signals.
#include "distributions/helper_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace quorvan {
namespace {

TEST(HelperThread, RunsItsWorkBeforeItIsJoined) {
  std::atomic<int> runs{0};
  {
    std::vector<HelperThread> helpers;
    for (int i = 0; i < 3; ++i) helpers.emplace_back([&] { ++runs; });
  }
  EXPECT_EQ(runs.load(), 3);
}

// At least this thread's own core, and no more than the processor has.
TEST(HelperThread, AvailableCoresAreThoseOfTheProcessorAtMost) {
  const unsigned cores = available_cores();
  EXPECT_GE(cores, 1u);
  if (std::thread::hardware_concurrency() > 0) {
    EXPECT_LE(cores, std::thread::hardware_concurrency());
  }
}

#if defined(__linux__) && defined(__GLIBC__)
// A helper handed back is the one given next: the same system thread (the
// program's other tests in this process may have started more).
TEST(HelperThread, IsKeptForTheNextWork) {
  pid_t first = 0;
  pid_t second = 0;
  { const HelperThread thread([&] { first = gettid(); }); }
  { const HelperThread thread([&] { second = gettid(); }); }
  EXPECT_NE(first, gettid());
  EXPECT_EQ(first, second);
}

// While helpers are not kept, a helper given a work to end after ends its
// thread once the work is done, and the next work is given another thread;
// a helper of a work to wait idle after is kept all the same.
TEST(HelperThread, EndsItsThreadAfterItsWorkWhenHelpersAreNotKept) {
  keep_idle_helpers(false);
  pid_t kept = 0;
  pid_t again = 0;
  { const HelperThread thread([&] { kept = gettid(); }); }
  { const HelperThread thread([&] { again = gettid(); }); }
  pid_t first = 0;
  pid_t second = 0;
  { const HelperThread thread([&] { first = gettid(); }, HelperThread::AfterWork::end_unless_kept); }
  { const HelperThread thread([&] { second = gettid(); }, HelperThread::AfterWork::end_unless_kept); }
  keep_idle_helpers(true);
  EXPECT_EQ(kept, again);
  EXPECT_NE(first, second);
  const std::string task = "/proc/self/task/" + std::to_string(first);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::filesystem::exists(task) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(std::filesystem::exists(task)) << "the helper's thread " << first << " is still running";
}

// An interrupt must reach the thread that reads the answers, not a helper idle
// between tables.
TEST(HelperThread, BlocksEverySignal) {
  sigset_t blocked;
  sigemptyset(&blocked);
  { const HelperThread thread([&] { pthread_sigmask(SIG_BLOCK, nullptr, &blocked); }); }
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) EXPECT_EQ(sigismember(&blocked, signal), 1) << signal;
}

TEST(HelperThread, MayUseEveryCoreOfItsCreator) {
  cpu_set_t creator;
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof creator, &creator), 0);
  cpu_set_t helper;
  CPU_ZERO(&helper);
  int here = -1;
  { const HelperThread thread([&] {
      pthread_getaffinity_np(pthread_self(), sizeof helper, &helper);
      here = sched_getcpu();
    }); }
  EXPECT_TRUE(CPU_EQUAL(&helper, &creator));
  EXPECT_TRUE(here >= 0 && CPU_ISSET(here, &creator));
}
#endif

}  // namespace
}  // namespace quorvan

#include "executor/executor.h"

#include <algorithm>
#include <atomic>

#ifndef QUORVAN_NO_THREADS
#include <exception>
#include <system_error>
#include <thread>
#include <vector>
#if defined(__unix__)
#include <pthread.h>
#include <signal.h>
#endif
#if defined(__linux__) && defined(__GLIBC__)
#include <sched.h>
#endif
#endif

namespace quorvan {
namespace {

class SerialExecutor final : public Executor {
 public:
  unsigned workers() const override { return 1; }
  void run_together(unsigned /*count*/, const std::function<void(unsigned)>& share) override { share(0); }
};

#ifndef QUORVAN_NO_THREADS

// The cores the calling thread may run on: those of its affinity mask where
// the system has one (Linux), else the processor count the standard library
// reports; at least 1.
unsigned available_cores() {
#if defined(__linux__) && defined(__GLIBC__)
  cpu_set_t cores;
  if (pthread_getaffinity_np(pthread_self(), sizeof cores, &cores) == 0) {
    return static_cast<unsigned>(std::max(CPU_COUNT(&cores), 1));
  }
#endif
  return std::max(std::thread::hardware_concurrency(), 1U);
}

// Every signal blocked on this thread while it lives (a new thread inherits
// the mask), the former mask restored after.
class SignalsBlocked {
 public:
#if defined(__unix__)
  SignalsBlocked() {
    sigset_t every_signal;
    sigfillset(&every_signal);
    pthread_sigmask(SIG_SETMASK, &every_signal, &before_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
#endif
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
#if defined(__unix__)
  sigset_t before_;
#endif
};

class ThreadedExecutor final : public Executor {
 public:
  unsigned workers() const override { return available_cores(); }

  void run_together(unsigned count, const std::function<void(unsigned)>& share) override {
    std::vector<std::thread> helpers;
    const unsigned helper_count = count > 1 ? std::min(count, workers()) - 1 : 0;
    helpers.reserve(helper_count);
    {
      const SignalsBlocked blocked;
      for (unsigned i = 1; i <= helper_count; ++i) {
        try {
          helpers.emplace_back([&share, i] { share(i); });
        } catch (const std::system_error&) {
          break;  // no further thread to be had: the shares started do the work
        }
      }
    }
    std::exception_ptr failure;
    try {
      share(0);
    } catch (...) {
      failure = std::current_exception();
    }
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
  }
};

#endif

std::atomic<Executor*>& chosen_executor() {
  static std::atomic<Executor*> chosen{&threaded_executor()};
  return chosen;
}

}  // namespace

Executor& serial_executor() {
  static SerialExecutor executor;
  return executor;
}

#ifndef QUORVAN_NO_THREADS
Executor& threaded_executor() {
  static ThreadedExecutor executor;
  return executor;
}
#else
Executor& threaded_executor() { return serial_executor(); }
#endif

Executor& engine_executor() { return *chosen_executor().load(std::memory_order_acquire); }

void set_engine_executor(Executor& executor) { chosen_executor().store(&executor, std::memory_order_release); }

}  // namespace quorvan

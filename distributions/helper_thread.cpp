#include "distributions/helper_thread.h"

#include <system_error>
#include <utility>

#if defined(__linux__) && defined(__GLIBC__)
#include <pthread.h>
#include <sched.h>
#define QUORVAN_PLACED_THREADS 1
#endif
#include <thread>

namespace quorvan {

#ifdef QUORVAN_PLACED_THREADS

unsigned available_cores() {
  cpu_set_t cores;
  if (pthread_getaffinity_np(pthread_self(), sizeof cores, &cores) == 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
  return std::thread::hardware_concurrency();
}

struct HelperThread::Running {
  std::function<void()> work;
  cpu_set_t cores;         // the cores the creating thread may use
  bool placed = false;     // whether the thread starts held to some of them
  pthread_t thread{};

  // The thread's body: free to move to any of `cores` again once it runs.
  static void* start(void* argument) {
    auto& running = *static_cast<Running*>(argument);
    if (running.placed) pthread_setaffinity_np(pthread_self(), sizeof running.cores, &running.cores);
    // A failure escaping the work ends the program, as with a std::thread.
    [&running]() noexcept { running.work(); }();
    return nullptr;
  }
};

HelperThread::HelperThread(std::function<void()> work) : running_(std::make_unique<Running>()) {
  running_->work = std::move(work);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // Held at first to the cores other than this one, when there are any.
  if (pthread_getaffinity_np(pthread_self(), sizeof running_->cores, &running_->cores) == 0) {
    cpu_set_t elsewhere = running_->cores;
    const int here = sched_getcpu();
    if (here >= 0 && here < CPU_SETSIZE && CPU_ISSET(here, &elsewhere) && CPU_COUNT(&elsewhere) > 1) {
      CPU_CLR(here, &elsewhere);
      running_->placed = pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere) == 0;
    }
  }
  const int failure = pthread_create(&running_->thread, &attributes, Running::start, running_.get());
  pthread_attr_destroy(&attributes);
  if (failure != 0) throw std::system_error(failure, std::generic_category(), "starting a helper thread");
}

HelperThread::~HelperThread() {
  if (running_) pthread_join(running_->thread, nullptr);
}

#else

unsigned available_cores() { return std::thread::hardware_concurrency(); }

struct HelperThread::Running {
  std::thread thread;
};

HelperThread::HelperThread(std::function<void()> work)
    : running_(std::make_unique<Running>(Running{std::thread(std::move(work))})) {}

HelperThread::~HelperThread() {
  if (running_) running_->thread.join();
}

#endif

HelperThread::HelperThread(HelperThread&& other) noexcept = default;

}  // namespace quorvan

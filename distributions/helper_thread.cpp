#include "distributions/helper_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#define QUORVAN_PLACED_THREADS 1
#endif
#include <thread>

namespace quorvan {
namespace {

// How long an idle helper stays awake for its next work, and how long a
// thread waiting for a helper's work to end stays awake before sleeping.
constexpr auto IDLE_AWAKE = std::chrono::milliseconds(2);
constexpr auto OWNER_AWAKE = std::chrono::microseconds(300);

}  // namespace

// A helper thread's hand-over point. Its state goes idle → assigned (by the
// HelperThread given the helper) → done (by the helper, once the work has
// run) → idle (by the HelperThread, handing the helper back). After a work
// to end after while helpers are not kept, the helper ends its thread
// instead, leaving the state `finished`.
struct HelperThread::Worker {
  enum class State { idle, assigned, done, finished };

  std::mutex mutex;
  std::condition_variable changed;
  int sleepers = 0;                 // threads asleep on `changed`
  std::atomic<unsigned> changes{0};  // of the state
  State state = State::idle;        // under `mutex`
  std::function<void()> work;      // while assigned
  AfterWork after_work = AfterWork::wait_idle;  // of the work assigned

  // Sets the state and wakes whoever sleeps waiting for it.
  void set(State next) {
    const std::lock_guard<std::mutex> lock(mutex);
    state = next;
    changes.fetch_add(1, std::memory_order_relaxed);
    if (sleepers > 0) changed.notify_all();
  }

  // Returns the state once it is `wanted` or `other`, awake for up to `awake`.
  State wait_for(State wanted, State other, std::chrono::microseconds awake) {
    std::unique_lock<std::mutex> lock(mutex);
    wait_awake_then_asleep(lock, changed, sleepers, changes, awake,
                           [&] { return state == wanted || state == other; });
    return state;
  }

  // The helper's body: every work it is given, while helpers are kept. The
  // thread touches nothing of the Worker once it has set `finished`.
  void serve();
};

namespace {

using Worker = HelperThread::Worker;

// The idle helpers, and those whose threads have ended (kept, so that their
// hand-over points outlive every use). Never destroyed.
class Pool {
 public:
  // Whether a helper waits for further work once its work is done.
  bool keeps_idle() const { return keeps_idle_.load(std::memory_order_relaxed); }
  void keep_idle(bool keep) { keeps_idle_.store(keep, std::memory_order_relaxed); }

  void retire(Worker* worker) {
    const std::lock_guard<std::mutex> lock(mutex_);
    retired_.push_back(worker);
  }

  Worker* take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.empty()) return nullptr;
    Worker* worker = idle_.back();
    idle_.pop_back();
    return worker;
  }

  void give_back(Worker* worker) {
    const std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(worker);
  }

 private:
  std::mutex mutex_;
  std::vector<Worker*> idle_;
  std::vector<Worker*> retired_;
  std::atomic<bool> keeps_idle_{true};
};

Pool& pool() {
  static Pool* const helpers = new Pool;
  return *helpers;
}

}  // namespace

void HelperThread::Worker::serve() {
  for (;;) {
    wait_for(State::assigned, State::assigned, IDLE_AWAKE);
    // A failure escaping the work ends the program, as with a std::thread.
    [this]() noexcept { work(); }();
    work = nullptr;
    if (after_work == AfterWork::end_unless_kept && !pool().keeps_idle()) {
      set(State::finished);
      return;
    }
    set(State::done);
  }
}

namespace {

#ifdef QUORVAN_PLACED_THREADS

// What a new helper's thread starts with.
struct Start {
  Worker* worker;
  cpu_set_t cores;      // the cores its creator may use
  bool placed = false;  // whether the thread starts held to some of them

  // The thread's body: free to move to any of `cores` again once it runs.
  static void* run(void* argument) {
    const Start start = *static_cast<Start*>(argument);
    delete static_cast<Start*>(argument);
    if (start.placed) pthread_setaffinity_np(pthread_self(), sizeof start.cores, &start.cores);
    start.worker->serve();
    return nullptr;
  }
};

// Starts `worker`'s thread, held at first to the cores other than this one
// when there are any, with every signal blocked.
void launch(Worker* worker) {
  auto start = std::make_unique<Start>(Start{worker, {}});
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (pthread_getaffinity_np(pthread_self(), sizeof start->cores, &start->cores) == 0) {
    cpu_set_t elsewhere = start->cores;
    const int here = sched_getcpu();
    if (here >= 0 && here < CPU_SETSIZE && CPU_ISSET(here, &elsewhere) && CPU_COUNT(&elsewhere) > 1) {
      CPU_CLR(here, &elsewhere);
      start->placed = pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere) == 0;
    }
  }
  // The new thread inherits this thread's signal mask: all blocked.
  sigset_t every_signal;
  sigset_t before;
  sigfillset(&every_signal);
  pthread_sigmask(SIG_SETMASK, &every_signal, &before);
  pthread_t thread;
  const int failure = pthread_create(&thread, &attributes, Start::run, start.get());
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&attributes);
  if (failure != 0) throw std::system_error(failure, std::generic_category(), "starting a helper thread");
  (void)start.release();  // the thread's now
}

#else

void launch(Worker* worker) {
  std::thread([worker] { worker->serve(); }).detach();
}

#endif

// A new helper, idle.
Worker* start_worker() {
  auto worker = std::make_unique<Worker>();
  launch(worker.get());
  return worker.release();  // lives as long as its thread
}

}  // namespace

#ifdef QUORVAN_PLACED_THREADS
unsigned available_cores() {
  cpu_set_t cores;
  if (pthread_getaffinity_np(pthread_self(), sizeof cores, &cores) == 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
  return std::thread::hardware_concurrency();
}
#else
unsigned available_cores() { return std::thread::hardware_concurrency(); }
#endif

HelperThread::HelperThread(std::function<void()> work, AfterWork after) : worker_(pool().take()) {
  if (worker_ == nullptr) worker_ = start_worker();
  worker_->work = std::move(work);
  worker_->after_work = after;
  worker_->set(Worker::State::assigned);
}

void keep_idle_helpers(bool keep) { pool().keep_idle(keep); }

HelperThread::~HelperThread() {
  if (worker_ == nullptr) return;
  if (worker_->wait_for(Worker::State::done, Worker::State::finished, OWNER_AWAKE) == Worker::State::finished) {
    pool().retire(worker_);
    return;
  }
  worker_->set(Worker::State::idle);
  pool().give_back(worker_);
}

HelperThread::HelperThread(HelperThread&& other) noexcept : worker_(std::exchange(other.worker_, nullptr)) {}

}  // namespace quorvan

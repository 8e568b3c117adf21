// Threads that share a computation with the thread that hands it to them,
// placed at once on another core. Used by the routines that split independent
// work between the processor's cores (correlation densities, the rows of a
// table).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quorvan {

// The cores the calling thread may run on: those of its affinity mask where
// the system has one (Linux; one system call), else the processor count the
// standard library reports (0 when unknown, as std::thread gives it).
unsigned available_cores();

// Runs `work` on a helper thread; the HelperThread's destruction waits until
// the work is done, as a join would.
//
// The helper threads are kept for the rest of the program once started, idle
// between works: starting a thread costs some hundreds of microseconds on
// some systems, as much as a whole table of cheap rows. An idle helper waits
// awake for a couple of milliseconds after it starts or finishes a work, then
// sleeps until it is given another. Helpers never take signals: those go to
// the program's other threads.
//
// Where the system lets a thread be placed (Linux), a new helper starts on a
// core other than the calling thread's, then may move to any core the process
// may use. A scheduler that packs a new thread onto its creator's core would
// otherwise run it only when the creator waits or its time slice ends, some
// milliseconds later. Elsewhere it is a plain thread.
//
// Fails: throws std::system_error when the system has no thread to give.
class HelperThread {
 public:
  // What the helper does once the work is done: wait, idle, for the next
  // work; or, for a work that may be the program's last (a whole table's
  // rows), end its thread unless idle helpers are kept (keep_idle_helpers).
  enum class AfterWork { wait_idle, end_unless_kept };

  explicit HelperThread(std::function<void()> work, AfterWork after = AfterWork::wait_idle);
  ~HelperThread();
  HelperThread(HelperThread&& other) noexcept;
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;
  HelperThread& operator=(HelperThread&&) = delete;

  struct Worker;

 private:
  Worker* worker_;
};

// Whether a helper whose work was given AfterWork::end_unless_kept waits,
// idle, for further work once it is done (the default), or ends its thread at
// once. A program that will hand out no more long work (a command line's last
// table) lets such helpers end meanwhile: a program ends sooner without a
// live thread to stop (some 0.15 ms on some virtual machines), and a helper
// that ends while the program writes its last rows costs it nothing. Helpers
// of short, repeated works (the correlation densities) stay either way.
void keep_idle_helpers(bool keep);

// A hint to the processor that this thread waits in a loop.
inline void pause_briefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits until `ready()` holds, `lock` held again on return: first awake for
// up to `awake`, then by sleeping on `wake` until notified, counted in
// `sleepers` meanwhile (so that a notifier may skip the system call when none
// sleeps). Awake, it looks at `ready()` again, under the lock, only once
// `changes` has moved: whoever changes what `ready` reads counts the change
// in `changes` after making it (a release, or under the lock). A waiter that took the lock every few hundred
// nanoseconds would keep taking it from the threads doing the work, and each
// such meeting costs both a system call. A thread that sleeps may be woken
// long after it is notified (on some systems the core it waits on goes idle,
// and wakes slowly), so a short wait is spent awake.
template <typename Ready>
void wait_awake_then_asleep(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, int& sleepers,
                            const std::atomic<unsigned>& changes, std::chrono::microseconds awake, Ready ready) {
  const auto give_up = std::chrono::steady_clock::now() + awake;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= give_up) {
      ++sleepers;
      wake.wait(lock, ready);
      --sleepers;
      return;
    }
    const unsigned seen = changes.load(std::memory_order_relaxed);
    lock.unlock();
    while (changes.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < give_up) {
      for (int i = 0; i < 32; ++i) pause_briefly();
    }
    lock.lock();
  }
}

}  // namespace quorvan

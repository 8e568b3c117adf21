// A thread that shares a computation with the thread that starts it, placed
// at once on another core. Used by the routines that split independent work
// between the processor's cores (correlation densities, the rows of a table).
#pragma once

#include <functional>
#include <memory>

namespace quorvan {

// The cores the calling thread may run on: those of its affinity mask where
// the system has one (Linux; one system call), else the processor count the
// standard library reports (0 when unknown, as std::thread gives it).
unsigned available_cores();

// Runs `work` on a new thread, joined when the HelperThread is destroyed.
//
// Where the system lets a thread be placed (Linux), the new thread starts on a
// core other than the calling thread's, then may move to any core the process
// may use. A scheduler that packs a new thread onto its creator's core would
// otherwise run it only when the creator waits or its time slice ends, some
// milliseconds later: longer than a whole table of cheap rows takes.
// Elsewhere it is a plain thread.
//
// Fails: throws std::system_error when the system has no thread to give.
class HelperThread {
 public:
  explicit HelperThread(std::function<void()> work);
  ~HelperThread();
  HelperThread(HelperThread&& other) noexcept;
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;
  HelperThread& operator=(HelperThread&&) = delete;

 private:
  struct Running;
  std::unique_ptr<Running> running_;
};

}  // namespace quorvan

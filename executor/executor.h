// Where the engine runs work that may be shared between threads: on the
// calling thread alone (the serial executor), or on it and one helper thread
// per further core (the threaded executor). The rows of a table and the
// chains of the correlation densities are shared this way.
//
// The threaded executor starts its helpers for each piece of shared work and
// joins them before it returns: it keeps no thread between works, so a
// process that forks (after a table, or at any time no table is running on
// another thread) hands its child nothing to wait for. Helpers block every
// signal, so that signals go to the program's own threads.
//
// A program built with -DQUORVAN_THREADS=OFF (WebAssembly, for one) has no
// thread support compiled in: the threaded executor is the serial one.
#pragma once

#include <functional>

namespace quorvan {

class Executor {
 public:
  virtual ~Executor() = default;

  // The most shares that run at the same time: 1 for the serial executor,
  // the cores the process may use for the threaded one.
  virtual unsigned workers() const = 0;

  // Runs share(0) on the calling thread and, at the same time, share(1) to
  // share(count − 1) on helper threads; returns once every share has
  // returned. Fewer helpers may run than asked (none on the serial executor,
  // no more than workers() − 1, and fewer where the system gives no thread),
  // so the shares must split their work as they go, share(0) alone being
  // able to do all of it, and no share may wait for another to start.
  // A failure thrown by share(0) is rethrown once the helpers have returned
  // (share(0) must itself see to it that they return: the walk of rows tells
  // them to stop); one escaping a helper ends the program, as with a std::thread.
  virtual void run_together(unsigned count, const std::function<void(unsigned share)>& share) = 0;

 protected:
  Executor() = default;
  Executor(const Executor&) = default;
  Executor& operator=(const Executor&) = default;
};

// Everything on the calling thread.
Executor& serial_executor();

// The calling thread and up to one helper per further core.
Executor& threaded_executor();

// The executor the engine's routines use: the threaded one until the program
// chooses another. Choose before computing: a table started earlier goes on
// with the executor it started with.
Executor& engine_executor();
void set_engine_executor(Executor& executor);

}  // namespace quorvan

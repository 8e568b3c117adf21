#include "distributions/correlation_densities.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "executor/executor.h"


namespace quorvan {
namespace {

constexpr double PI = 3.141592653589793;
constexpr std::int64_t FIRST_STEP = 5;  // the recurrence starts at five pairs
// Steps whose coefficients one object keeps (2^21 steps: 32 MiB); a larger n
// divides them out a block at a time.
constexpr std::int64_t TABLE_STEPS = std::int64_t{1} << 21;
// Steps per block: the coefficients of a block (64 KiB) stay in the cache while
// every chain of a batch runs through them.
constexpr std::int64_t BLOCK_STEPS = 4096;
// A batch is shared between threads when each gets at least this many steps of
// its chains (about half a millisecond of work, against tens of microseconds to start
// and join a thread).
constexpr std::int64_t THREAD_STEPS = std::int64_t{1} << 20;
// Chains are padded to a multiple of the widest vector.
constexpr std::size_t LANE_MULTIPLE = 4;
// Up to this many chains a thread runs them in SSE2 vectors (see run_chains_on).
constexpr std::size_t LATENCY_BOUND_CHAINS = 8;
// Chains per task of a batch shared between threads (four AVX vectors), and the
// batch size up to which tasks are smaller (LATENCY_BOUND_CHAINS).
constexpr std::size_t TASK_CHAINS = 16;
constexpr std::size_t SMALL_BATCH_CHAINS = 64;

// The coefficients of step j of the recurrence, (2j - 5)/(j - 3) of f_(j-1) and
// (j - 3)/(j - 4) of f_(j-2). The integers are exact in double precision.
double grow_coefficient(double j) { return (2.0 * j - 5.0) / (j - 3.0); }
double carry_coefficient(double j) { return (j - 3.0) / (j - 4.0); }

// The coefficients of `count` steps from step `first` on, interleaved.
void fill_coefficients(double* out, std::int64_t first, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    const double j = static_cast<double>(first + i);
    out[2 * i] = grow_coefficient(j);
    out[2 * i + 1] = carry_coefficient(j);
  }
}

// What the recurrence starts from at one abscissa r: its two factors c1 and c2
// and the closed-form densities for three and four pairs.
struct Start {
  double c1;
  double c2;
  double f3;
  double f4;
};

Start start_values(double r, double rho) {
  const double u = rho * rho;
  const double v = r * r;
  const double s = rho * r;
  const double t = u * v;
  Start start;
  start.c1 = s * std::sqrt((1.0 - u) * (1.0 - v)) / (1.0 - t);
  start.c2 = (1.0 - u) * (1.0 - v) / (1.0 - t);
  start.f3 = (s * std::acos(-s) / std::pow(1.0 - t, 1.5) + 1.0 / (1.0 - t)) * (1.0 - u) /
             (PI * std::sqrt(1.0 - v));
  start.f4 = ((1.0 + 2.0 * t) * std::acos(-s) / std::pow(1.0 - t, 2.5) +
              3.0 * s / ((1.0 - t) * (1.0 - t))) *
             std::pow(1.0 - u, 1.5) / PI;
  return start;
}

// The density where the recurrence does not run: f3 for three pairs, f4 for
// four, NaN for fewer.
double closed_form(std::int32_t n, const Start& start) {
  return n == 3 ? start.f3 : n == 4 ? start.f4 : std::numeric_limits<double>::quiet_NaN();
}

// The state of a set of chains, one array entry per chain: the recurrence's
// factors and its two latest values.
struct Chains {
  double* c1;
  double* c2;
  double* before_last;  // f_(j-2)
  double* last;         // f_(j-1)
};

// Advances the chains [first, first + G·width) through `steps` steps whose
// coefficients are `coefficients`. Vec is a vector of `width` doubles (or a
// plain double). The G vectors are independent chains, interleaved so that one
// chain's multiplication and addition wait on each other while the others run.
template <typename Vec, int G>
__attribute__((always_inline)) inline void advance(const Chains& chains, std::size_t first,
                                                   const double* coefficients,
                                                   std::int64_t steps) {
  constexpr std::size_t width = sizeof(Vec) / sizeof(double);
  Vec c1[G];
  Vec c2[G];
  Vec before_last[G];
  Vec last[G];
  for (int g = 0; g < G; ++g) {
    const std::size_t at = first + static_cast<std::size_t>(g) * width;
    std::memcpy(&c1[g], chains.c1 + at, sizeof(Vec));
    std::memcpy(&c2[g], chains.c2 + at, sizeof(Vec));
    std::memcpy(&before_last[g], chains.before_last + at, sizeof(Vec));
    std::memcpy(&last[g], chains.last + at, sizeof(Vec));
  }
  for (std::int64_t step = 0; step < steps; ++step) {
    const double grow = coefficients[2 * step];
    const double carry = coefficients[2 * step + 1];
    for (int g = 0; g < G; ++g) {
      // ((2j - 5)/(j - 3)·c1)·f_(j-1) + ((j - 3)/(j - 4)·c2)·f_(j-2), as written.
      const Vec next = grow * c1[g] * last[g] + carry * c2[g] * before_last[g];
      before_last[g] = last[g];
      last[g] = next;
    }
  }
  for (int g = 0; g < G; ++g) {
    const std::size_t at = first + static_cast<std::size_t>(g) * width;
    std::memcpy(chains.before_last + at, &before_last[g], sizeof(Vec));
    std::memcpy(chains.last + at, &last[g], sizeof(Vec));
  }
}

// Runs the chains [begin, end) from step 5 through step n. `table` holds every
// step's coefficients, or is null: then `scratch` (room for one block) receives
// them a block at a time. end - begin is a multiple of Vec's width.
template <typename Vec>
__attribute__((always_inline)) inline void run_chains(const Chains& chains, std::size_t begin,
                                                      std::size_t end, std::int32_t n,
                                                      const double* table, double* scratch) {
  constexpr std::size_t width = sizeof(Vec) / sizeof(double);
  for (std::int64_t first = FIRST_STEP; first <= n; first += BLOCK_STEPS) {
    const std::int64_t steps = std::min(BLOCK_STEPS, n - first + 1);
    const double* coefficients = table + 2 * (first - FIRST_STEP);
    if (table == nullptr) {
      fill_coefficients(scratch, first, steps);
      coefficients = scratch;
    }
    std::size_t chain = begin;
    while (chain < end) {
      switch (std::min<std::size_t>(4, (end - chain) / width)) {
        case 4:
          advance<Vec, 4>(chains, chain, coefficients, steps);
          chain += 4 * width;
          break;
        case 3:
          advance<Vec, 3>(chains, chain, coefficients, steps);
          chain += 3 * width;
          break;
        case 2:
          advance<Vec, 2>(chains, chain, coefficients, steps);
          chain += 2 * width;
          break;
        default:
          advance<Vec, 1>(chains, chain, coefficients, steps);
          chain += width;
          break;
      }
    }
  }
}

using Sse2Vector = double __attribute__((vector_size(16)));

void run_chains_sse2(const Chains& chains, std::size_t begin, std::size_t end, std::int32_t n,
                     const double* table, double* scratch) {
  run_chains<Sse2Vector>(chains, begin, end, n, table, scratch);
}

#if defined(__x86_64__) || defined(__i386__)
using AvxVector = double __attribute__((vector_size(32)));

// The same code compiled for AVX: four doubles per vector. Only called where the
// processor has AVX; products and sums round exactly as in SSE2.
__attribute__((target("avx"))) void run_chains_avx(const Chains& chains, std::size_t begin,
                                                   std::size_t end, std::int32_t n,
                                                   const double* table, double* scratch) {
  run_chains<AvxVector>(chains, begin, end, n, table, scratch);
}
#endif

// With the widest vectors this processor has, or SSE2. A few chains (up to four
// SSE2 vectors) are bound by the latency of one step, which 256-bit operations
// do not shorten and which is longer where the processor splits them in two;
// many chains are bound by throughput, where the wider vectors gain.
void run_chains_on([[maybe_unused]] VectorUnits units, const Chains& chains, std::size_t begin, std::size_t end,
                   std::int32_t n, const double* table, double* scratch) {
#if defined(__x86_64__) || defined(__i386__)
  if (end - begin > LATENCY_BOUND_CHAINS && use_avx(units)) {
    run_chains_avx(chains, begin, end, n, table, scratch);
    return;
  }
#endif
  run_chains_sse2(chains, begin, end, n, table, scratch);
}

// The chains of one batch, handed out a few vectors at a time to whichever
// thread asks next: a thread that the system holds back delays at most one
// task, the others take the rest. A small batch goes in tasks of
// LATENCY_BOUND_CHAINS chains, so that two threads can share it.
class ChainTasks {
 public:
  ChainTasks(const Chains& chains, std::size_t chain_count, std::int32_t n, const double* table,
             VectorUnits units)
      : chains_(chains),
        chain_count_(chain_count),
        task_chains_(chain_count <= SMALL_BATCH_CHAINS ? LATENCY_BOUND_CHAINS : TASK_CHAINS),
        n_(n),
        table_(table),
        units_(units) {}

  std::size_t count() const { return (chain_count_ + task_chains_ - 1) / task_chains_; }

  // Runs tasks until none is left; `scratch` as for run_chains.
  void work(double* scratch) {
    for (;;) {
      const std::size_t begin = next_chain_.fetch_add(task_chains_, std::memory_order_relaxed);
      if (begin >= chain_count_) return;
      const std::size_t end = std::min(begin + task_chains_, chain_count_);
      run_chains_on(units_, chains_, begin, end, n_, table_, scratch);
    }
  }

 private:
  const Chains chains_;
  const std::size_t chain_count_;
  const std::size_t task_chains_;
  const std::int32_t n_;
  const double* const table_;
  const VectorUnits units_;
  std::atomic<std::size_t> next_chain_{0};
};

}  // namespace

CorrelationDensities::CorrelationDensities(std::int32_t n, double rho, VectorUnits units)
    : n_(n), rho_(rho), units_(units) {
  const std::int64_t steps = std::int64_t{n} - FIRST_STEP + 1;
  if (steps > 0 && steps <= TABLE_STEPS) {
    coefficients_.resize(static_cast<std::size_t>(2 * steps));
    fill_coefficients(coefficients_.data(), FIRST_STEP, steps);
  }
}

void CorrelationDensities::evaluate(std::span<const double> abscissae,
                                    std::span<double> densities) const {
  // The closed forms and the ends r = ±1 first; the other abscissae become chains.
  std::vector<std::size_t> chain_of;  // the abscissa each chain belongs to
  std::vector<Start> starts;
  for (std::size_t i = 0; i < abscissae.size(); ++i) {
    const double r = abscissae[i];
    if (r == -1.0 || r == 1.0) {
      densities[i] = 0.0;
      continue;
    }
    const Start start = start_values(r, rho_);
    if (n_ < FIRST_STEP) {
      densities[i] = closed_form(n_, start);
      continue;
    }
    chain_of.push_back(i);
    starts.push_back(start);
  }
  if (starts.empty()) return;

  // Padding chains start from zeros and stay zero.
  const std::size_t count = (starts.size() + LANE_MULTIPLE - 1) / LANE_MULTIPLE * LANE_MULTIPLE;
  std::vector<double> state(4 * count, 0.0);
  const Chains chains{state.data(), state.data() + count, state.data() + 2 * count,
                      state.data() + 3 * count};
  for (std::size_t k = 0; k < starts.size(); ++k) {
    chains.c1[k] = starts[k].c1;
    chains.c2[k] = starts[k].c2;
    chains.before_last[k] = starts[k].f3;
    chains.last[k] = starts[k].f4;
  }

  // The chains are shared out between this thread and helper threads, one per
  // further processor, each with at least THREAD_STEPS steps of work. The
  // processor count is asked only for a batch worth sharing (it costs a system call).
  const std::int64_t steps = std::int64_t{n_} - FIRST_STEP + 1;
  const double* table = coefficients_.empty() ? nullptr : coefficients_.data();
  ChainTasks tasks(chains, count, n_, table, units_);
  const auto enough_work = static_cast<std::size_t>(static_cast<std::int64_t>(count) * steps / THREAD_STEPS);
  const std::size_t most_workers = std::min(tasks.count(), enough_work);
  Executor& executor = engine_executor();
  const std::size_t workers = most_workers < 2 ? 1 : std::clamp<std::size_t>(executor.workers(), 1, most_workers);

  std::vector<double> scratch(table == nullptr ? workers * 2 * BLOCK_STEPS : 0);
  const auto scratch_of = [&](std::size_t worker) {
    return scratch.empty() ? nullptr : scratch.data() + worker * 2 * BLOCK_STEPS;
  };
  executor.run_together(static_cast<unsigned>(workers), [&](unsigned worker) { tasks.work(scratch_of(worker)); });

  for (std::size_t k = 0; k < chain_of.size(); ++k) densities[chain_of[k]] = chains.last[k];
}

double correlation_density_alone(std::int32_t n, double r, double rho) {
  if (r == -1.0 || r == 1.0) return 0.0;
  const Start start = start_values(r, rho);
  if (n < FIRST_STEP) return closed_form(n, start);
  double before_last = start.f3;
  double last = start.f4;
  for (std::int64_t step = FIRST_STEP; step <= n; ++step) {
    const double j = static_cast<double>(step);
    const double next = grow_coefficient(j) * start.c1 * last + carry_coefficient(j) * start.c2 * before_last;
    before_last = last;
    last = next;
  }
  return last;
}

double CorrelationDensities::at(double abscissa) const {
  double density = 0.0;
  evaluate(std::span<const double>(&abscissa, 1), std::span<double>(&density, 1));
  return density;
}

}  // namespace quorvan

// Speed of the distribution of the sample correlation coefficient: single
// calls of correlation_cdf from 10 to 100 000 pairs, and the whole power-target
// search of the correlation mode for small correlations, each with the fast
// routines and with the plain one-abscissa-at-a-time transcription
// (tests/support/correlation_plain.h) side by side.
//
// The searches report plain_s and fast_s (elapsed seconds per search),
// plain_over_fast, and processor_plain_over_fast (the ratio of processor time,
// all threads together); they also check that both searches found the same
// sample size with bit-identical powers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "distributions/correlation.h"
#include "distributions/incomplete_beta.h"
#include "tests/support/correlation_plain.h"

namespace {

using Cdf = double (*)(std::int32_t, double, double, std::int32_t&);

constexpr double LEVEL = 0.05;
constexpr double TARGET = 0.9;

// The correlation at which the power is about 0.9 for n pairs (Fisher's z):
// it keeps both tails of the power computation worth integrating.
double planning_correlation(std::int32_t n) { return std::tanh(3.24 / std::sqrt(n - 3.0)); }

double power(Cdf cdf, std::int32_t n, double rho) {
  const double rc = quorvan::critical_correlation(LEVEL, n - 2.0);
  std::int32_t fault = 0;
  return 1.0 + cdf(n, -rc, rho, fault) - cdf(n, rc, rho, fault);
}

struct Found {
  std::int32_t n;
  double power;
};

// The power-target search of the correlation mode: 3 and 4 (the power must
// exceed the target), doubling from 8 until the power reaches it, then a
// bisection of the last doubling interval down to one pair.
Found search(Cdf cdf, double rho) {
  for (const std::int32_t n : {3, 4}) {
    const double p = power(cdf, n, rho);
    if (p > TARGET) return {n, p};
  }
  std::int32_t n = 4;
  double p = 0.0;
  do {
    n *= 2;
    p = power(cdf, n, rho);
  } while (!(p >= TARGET));
  std::int32_t lo = n / 2;
  std::int32_t hi = n;
  double p_hi = p;
  while (hi - lo > 1) {
    const std::int32_t mid = (lo + hi) / 2;
    const double p_mid = power(cdf, mid, rho);
    if (p_mid < TARGET) {
      lo = mid;
    } else {
      hi = mid;
      p_hi = p_mid;
    }
  }
  return {hi, p_hi};
}

// Processor time of the whole process, all threads together.
double processor_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

struct Timing {
  double wall = 0.0;       // elapsed seconds
  double processor = 0.0;  // processor seconds of all threads
};

template <typename Run>
Timing timing(Run run) {
  const auto start = std::chrono::steady_clock::now();
  const double processor_start = processor_seconds();
  run();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          processor_seconds() - processor_start};
}

void cdf_benchmark(benchmark::State& state, Cdf cdf) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const double rho = planning_correlation(n);
  const double rc = quorvan::critical_correlation(LEVEL, n - 2.0);
  for (auto _ : state) {
    std::int32_t fault = 0;
    benchmark::DoNotOptimize(cdf(n, rc, rho, fault));
  }
}

void BM_CorrelationCdfFast(benchmark::State& state) { cdf_benchmark(state, quorvan::correlation_cdf); }
void BM_CorrelationCdfPlain(benchmark::State& state) { cdf_benchmark(state, quorvan::plain::correlation_cdf); }

BENCHMARK(BM_CorrelationCdfFast)->RangeMultiplier(10)->Range(10, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrelationCdfPlain)->RangeMultiplier(10)->Range(10, 100000)->Unit(benchmark::kMillisecond);

// state.range(0) is rho in millionths.
void BM_PowerSearchPlainVersusFast(benchmark::State& state) {
  const double rho = static_cast<double>(state.range(0)) / 1e6;
  Found fast{};
  Found plain{};
  Timing fast_time;
  Timing plain_time;
  for (auto _ : state) {
    const Timing fast_once = timing([&] { fast = search(quorvan::correlation_cdf, rho); });
    const Timing plain_once = timing([&] { plain = search(quorvan::plain::correlation_cdf, rho); });
    fast_time.wall += fast_once.wall;
    fast_time.processor += fast_once.processor;
    plain_time.wall += plain_once.wall;
    plain_time.processor += plain_once.processor;
    state.SetIterationTime(fast_once.wall);
  }
  if (fast.n != plain.n || std::memcmp(&fast.power, &plain.power, sizeof(double)) != 0) {
    state.SkipWithError("the fast and plain searches differ");
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["pairs"] = fast.n;
  state.counters["power"] = fast.power;
  state.counters["fast_s"] = fast_time.wall / iterations;
  state.counters["plain_s"] = plain_time.wall / iterations;
  state.counters["plain_over_fast"] = plain_time.wall / fast_time.wall;
  // The same in processor time of all threads: the ratio of the work done,
  // which does not depend on how many processors were free.
  state.counters["processor_plain_over_fast"] = plain_time.processor / fast_time.processor;
}

BENCHMARK(BM_PowerSearchPlainVersusFast)
    ->Arg(300000)
    ->Arg(100000)
    ->Arg(50000)
    ->Arg(20000)
    ->Arg(10000)
    ->Arg(5000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

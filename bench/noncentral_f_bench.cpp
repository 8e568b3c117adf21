// Time of one noncentral F tail (one row of an F-test power table) as the
// noncentrality grows: the summation takes terms on both sides of the Poisson
// mode until they are negligible, some tens of times √(λ/2) of them.
#include <benchmark/benchmark.h>

#include "distributions/incomplete_beta.h"
#include "distributions/noncentral_f.h"

namespace {

// The 5 % point of F(df1, df2), as the power table forms it.
double critical_f(double df1, double df2) {
  const double y = quorvan::inverse_incomplete_beta(df2 / 2.0, df1 / 2.0, 0.05);
  return ((1.0 - y) / y) * (df2 / df1);
}

// At the 5 % point, where the power is what the table prints.
void noncentral_f_at_critical_point(benchmark::State& state) {
  const double df1 = 3.0;
  const double df2 = 60.0;
  const double f = critical_f(df1, df2);
  const double lambda = static_cast<double>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvan::noncentral_f_tail(f, df1, df2, lambda));
  }
}
BENCHMARK(noncentral_f_at_critical_point)->RangeMultiplier(10)->Range(1, 10000);

// Near the mean of F' ((df1 + λ)/df1), where the power is about 1/2 for every
// λ: the terms stay large on both sides of the mode, the costliest case.
void noncentral_f_near_the_mean(benchmark::State& state) {
  const double df1 = 3.0;
  const double df2 = 60.0;
  const double lambda = static_cast<double>(state.range(0));
  const double f = (df1 + lambda) / df1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvan::noncentral_f_tail(f, df1, df2, lambda));
  }
}
BENCHMARK(noncentral_f_near_the_mean)->RangeMultiplier(10)->Range(1, 10000);

// A large denominator: every beta ratio has a long series.
void noncentral_f_large_denominator(benchmark::State& state) {
  const double df1 = 3.0;
  const double df2 = 30000.0;
  const double f = critical_f(df1, df2);
  const double lambda = static_cast<double>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorvan::noncentral_f_tail(f, df1, df2, lambda));
  }
}
BENCHMARK(noncentral_f_large_denominator)->RangeMultiplier(10)->Range(1, 10000);

}  // namespace

BENCHMARK_MAIN();

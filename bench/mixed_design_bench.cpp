// Time of a mixed design's whole answer: a 3 × 2 × 7 design (one between
// factor of 3 levels, within factors of 2 and 7 levels, an autoregressive
// correlation among the 14 within cells) with all its 7 effects, each with its
// four tests (uncorrected, Greenhouse–Geisser, Huynh–Feldt, Pillai's trace):
// - "effects": the effects' N-free quantities (the matrices of each effect);
// - "table": those and the power of every effect and test at 25 sizes
//   (N = 18, 21, ..., 90), as a table of effects × sizes shows them;
// - "search": those and the smallest N reaching 0.8 for every effect and test
//   (doubling, then bisection over N).
// Run on one core: mixed_design_bench --benchmark_min_time=0.5
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "power/mixed_design.h"
#include "power/power_function_table.h"

namespace {

using quorvan::MixedDesign;
using quorvan::MixedTest;

MixedDesign three_by_two_by_seven() {
  MixedDesign d{0.05, {3}, {2, 7}, {}, {2.0}, 0.0, {}};
  for (int g = 0; g < 3; ++g)
    for (int a = 0; a < 2; ++a)
      for (int t = 0; t < 7; ++t) d.cell_means.push_back(10 + 0.15 * g * t + 0.3 * a + 0.1 * t);
  for (int i = 0; i < 14; ++i)
    for (int j = 0; j < 14; ++j) d.correlation.push_back(std::pow(0.7, std::abs(i - j)));
  return d;
}

constexpr MixedTest TESTS[] = {MixedTest::uncorrected, MixedTest::greenhouse_geisser, MixedTest::huynh_feldt,
                               MixedTest::pillai};

void effects(benchmark::State& state) {
  const MixedDesign d = three_by_two_by_seven();
  for (auto _ : state) benchmark::DoNotOptimize(quorvan::mixed_effects(d));
}

void table(benchmark::State& state) {
  const MixedDesign d = three_by_two_by_seven();
  for (auto _ : state) {
    double sum = 0;
    for (const quorvan::MixedEffect& e : quorvan::mixed_effects(d))
      for (const MixedTest test : TESTS)
        for (std::int32_t n = 18; n <= 90; n += 3) sum += quorvan::mixed_power(d.level, e, test, 3, n);
    benchmark::DoNotOptimize(sum);
  }
}

void search(benchmark::State& state) {
  const MixedDesign d = three_by_two_by_seven();
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const quorvan::MixedEffect& e : quorvan::mixed_effects(d))
      for (const MixedTest test : TESTS)
        sum += quorvan::smallest_size_reaching(0.8, quorvan::mixed_least_subjects(d), 1 << 30, [&](std::int32_t n) {
                 return quorvan::mixed_power(d.level, e, test, 3, n);
               }).value_or(0);
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

BENCHMARK(effects)->Unit(benchmark::kMicrosecond);
BENCHMARK(table)->Unit(benchmark::kMillisecond);
BENCHMARK(search)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

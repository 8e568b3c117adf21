// Speed of the equivalence and exact tests at the sizes their users plan:
// Fisher's exact power at 1 000 per group and its sample size for power 0.8
// at p1 = 0.6, p2 = 0.4 (the first and the settled size, the settled one
// checked up to twice the first); McNemar's power at 10⁴ pairs; the TOST
// sample size of the 2×2 crossover (CV 0.2, ratio 0.95, limits 0.80–1.25).
// Goals: under 1 s, 2 s, 0.1 s and 10 ms. Run: build with
// -DQUORVAN_BENCHMARKS=ON, then build/release/bench/exact_tests_bench.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "power/equivalence.h"
#include "power/exact_binomial.h"
#include "power/fisher_exact.h"
#include "power/sawtooth.h"

namespace {

using namespace quorvan;

void FisherPowerAt1000PerGroup(benchmark::State& state) {
  const FisherDesign design{0.05, 0.6, 0.4, 1, Alternative::two_sided};
  for (auto _ : state) benchmark::DoNotOptimize(fisher_answer(design, 1000));
}
BENCHMARK(FisherPowerAt1000PerGroup)->Unit(benchmark::kMillisecond);

// p2 = 0.4 against p1 = 0.6 (first 102, checked to 204), and the smaller
// effect of p1 = 0.5 (first 404, checked to 808).
void FisherSizeForPower80(benchmark::State& state) {
  const FisherDesign design{0.05, state.range(0) / 10.0, 0.4, 1, Alternative::two_sided};
  for (auto _ : state) {
    // The scan of the size searches and tables, on the engine's executor.
    const SawtoothSizes sizes =
        sawtooth_sizes(0.8, 1, LARGEST_SAMPLE_SIZE, [&](std::int32_t n) { return fisher_answer(design, n)->power; });
    benchmark::DoNotOptimize(sizes);
    state.counters["first"] = *sizes.first;
    state.counters["settled"] = *sizes.settled;
  }
}
BENCHMARK(FisherSizeForPower80)->Arg(6)->Arg(5)->Unit(benchmark::kMillisecond);

void McNemarAt10000Pairs(benchmark::State& state) {
  const McNemarDesign design{0.05, 0.3, 0.2, Alternative::two_sided};
  for (auto _ : state) benchmark::DoNotOptimize(mcnemar_answer(design, 10000));
}
BENCHMARK(McNemarAt10000Pairs)->Unit(benchmark::kMillisecond);

void TostCrossoverSize(benchmark::State& state) {
  const EquivalenceDesign design = ratio_equivalence_design(0.05, {MeansLayout::crossover, 1}, 0.8, 1.25, 0.95, 0.2);
  for (auto _ : state) benchmark::DoNotOptimize(equivalence_size(design, 0.8, LARGEST_SAMPLE_SIZE));
}
BENCHMARK(TostCrossoverSize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

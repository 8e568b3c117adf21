// Time of one noncentral F tail (one row of an F-test power table) as the
// noncentrality grows, and of the other work of an F-test table, each with the
// fast routines ("fast") and with the plain one-term-at-a-time transcription
// of tests/support/noncentral_plain.h ("plain") side by side. Both give the
// same doubles (tests/distributions check it bit for bit).
//
// The summation takes terms on both sides of the Poisson mode until they are
// negligible, some tens of times √(λ/2) of them; the fast tail takes ln Γ(b)
// and the logarithms of y once for all its terms. Each beta ratio (and so the
// inverse, whose Newton steps each take one) is one dependent chain.
//
// f_table_as_the_program_computes_it is the table of f_table_rows through the
// engine, on this thread: the precise power of each row, and the classic
// computation above only for the rows whose power lies near a printed turn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "distributions/incomplete_beta.h"
#include "distributions/incomplete_gamma.h"
#include "distributions/noncentral_chi_square.h"
#include "distributions/noncentral_f.h"
#include "executor/executor.h"
#include "power/f_test.h"
#include "tests/support/noncentral_plain.h"

namespace {

using Tail = double (*)(double, double, double, double);

double fast_tail(double f, double df1, double df2, double lambda) {
  return quorvan::noncentral_f_tail(f, df1, df2, lambda);
}

double plain_tail(double f, double df1, double df2, double lambda) {
  return quorvan::plain::noncentral_f_tail(f, df1, df2, lambda);
}

// The 5 % point of F(df1, df2), as the power table forms it.
double critical_f(double df1, double df2) {
  const double y = quorvan::inverse_incomplete_beta(df2 / 2.0, df1 / 2.0, 0.05);
  return ((1.0 - y) / y) * (df2 / df1);
}

// At the 5 % point, where the power is what the table prints.
void noncentral_f_at_critical_point(benchmark::State& state, Tail tail) {
  const double df1 = 3.0;
  const double df2 = 60.0;
  const double f = critical_f(df1, df2);
  const double lambda = static_cast<double>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(tail(f, df1, df2, lambda));
  }
}
BENCHMARK_CAPTURE(noncentral_f_at_critical_point, plain, plain_tail)->RangeMultiplier(10)->Range(1, 10000);
BENCHMARK_CAPTURE(noncentral_f_at_critical_point, fast, fast_tail)->RangeMultiplier(10)->Range(1, 10000);

// Near the mean of F' ((df1 + λ)/df1), where the power is about 1/2 for every
// λ: the terms stay large on both sides of the mode, the costliest case.
void noncentral_f_near_the_mean(benchmark::State& state, Tail tail) {
  const double df1 = 3.0;
  const double df2 = 60.0;
  const double lambda = static_cast<double>(state.range(0));
  const double f = (df1 + lambda) / df1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tail(f, df1, df2, lambda));
  }
}
BENCHMARK_CAPTURE(noncentral_f_near_the_mean, plain, plain_tail)->RangeMultiplier(10)->Range(1, 10000);
BENCHMARK_CAPTURE(noncentral_f_near_the_mean, fast, fast_tail)->RangeMultiplier(10)->Range(1, 10000);

// A large denominator: every beta ratio has a long series.
void noncentral_f_large_denominator(benchmark::State& state, Tail tail) {
  const double df1 = 3.0;
  const double df2 = 30000.0;
  const double f = critical_f(df1, df2);
  const double lambda = static_cast<double>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(tail(f, df1, df2, lambda));
  }
}
BENCHMARK_CAPTURE(noncentral_f_large_denominator, plain, plain_tail)->RangeMultiplier(10)->Range(1, 10000);
BENCHMARK_CAPTURE(noncentral_f_large_denominator, fast, fast_tail)->RangeMultiplier(10)->Range(1, 10000);

// One row of the generic F test with df1 = 10^6 (df2 = N = 23510, noncentrality
// N·1), near its power target of 0.8: some 1200 terms of some 560 series terms.
void noncentral_f_million_numerator_df(benchmark::State& state, Tail tail) {
  const double df1 = 1e6;
  const double df2 = 23510.0;
  const double f = critical_f(df1, df2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(tail(f, df1, df2, df2));
  }
}
BENCHMARK_CAPTURE(noncentral_f_million_numerator_df, plain, plain_tail)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(noncentral_f_million_numerator_df, fast, fast_tail)->Unit(benchmark::kMillisecond);

// The start of that test's power-target search: the noncentrality at which
// the chi-square test with 10^6 degrees of freedom has power 0.8.
void chi_square_noncentrality_million_df(benchmark::State& state, bool plain) {
  const double df = 1e6;
  const double x = quorvan::chi_square_quantile(0.95, df);
  for (auto _ : state) {
    benchmark::DoNotOptimize(plain ? quorvan::plain::chi_square_noncentrality(x, df, 0.2)
                                   : quorvan::chi_square_noncentrality(x, df, 0.2));
  }
}
BENCHMARK_CAPTURE(chi_square_noncentrality_million_df, plain, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(chi_square_noncentrality_million_df, fast, false)->Unit(benchmark::kMillisecond);

// The critical value of the one-way analysis of variance with four groups of
// 1000: inverse_incomplete_beta(1998, 1.5, 0.05), four Newton steps, each one
// beta series of some 900 terms, which no layout of the work shortens.
void critical_value_of_a_large_table_row(benchmark::State& state, bool plain) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(plain ? quorvan::plain::inverse_incomplete_beta(1998.0, 1.5, 0.05)
                                   : quorvan::inverse_incomplete_beta(1998.0, 1.5, 0.05));
  }
}
BENCHMARK_CAPTURE(critical_value_of_a_large_table_row, plain, true);
BENCHMARK_CAPTURE(critical_value_of_a_large_table_row, fast, false);

// The 1000 rows of the one-way analysis of variance table with 4 groups
// (df1 = 3, df2 = 4(N - 1), noncentrality 0.25·N, N = 2..1001) on this thread:
// each row's critical value and power one row after another, with the plain
// routines or the fast ones, or in batches of 32 rows as a table computes
// them (the critical values of a batch together, then its tails together).
enum class Rows { plain, one_at_a_time, batched };

void f_table_rows(benchmark::State& state, Rows rows) {
  constexpr double DF1 = 3.0;
  constexpr std::size_t BATCH = 32;
  std::vector<double> p;
  std::vector<double> q;
  for (int n = 2; n <= 1001; ++n) {
    p.push_back(4.0 * (n - 1) / 2.0);
    q.push_back(DF1 / 2.0);
  }
  const auto tail_of = [&](std::size_t i, double y) {
    const double df2 = 2.0 * p[i];
    const double f = ((1.0 - y) / y) * (df2 / DF1);
    return quorvan::NoncentralFTail{f, DF1, df2, 0.25 * static_cast<double>(i + 2)};
  };
  std::vector<quorvan::BetaQuantile> y(BATCH);
  std::vector<quorvan::NoncentralFTail> tails(BATCH);
  std::vector<quorvan::TailProbability> powers(BATCH);
  for (auto _ : state) {
    double total = 0.0;
    for (std::size_t first = 0; first < p.size(); first += BATCH) {
      const std::size_t count = std::min(BATCH, p.size() - first);
      if (rows == Rows::batched) {
        quorvan::inverse_incomplete_beta(std::span(p).subspan(first, count), std::span(q).subspan(first, count),
                                         0.05, std::span(y).first(count));
        for (std::size_t j = 0; j < count; ++j) tails[j] = tail_of(first + j, y[j].x);
        quorvan::noncentral_f_tails(std::span(tails).first(count), std::span(powers).first(count));
        for (std::size_t j = 0; j < count; ++j) total = total + powers[j].value;
        continue;
      }
      for (std::size_t i = first; i < first + count; ++i) {
        const bool plain = rows == Rows::plain;
        const double yi = plain ? quorvan::plain::inverse_incomplete_beta(p[i], q[i], 0.05)
                                : quorvan::inverse_incomplete_beta(p[i], q[i], 0.05);
        const quorvan::NoncentralFTail t = tail_of(i, yi);
        total = total + (plain ? plain_tail(t.f, t.df1, t.df2, t.lambda) : fast_tail(t.f, t.df1, t.df2, t.lambda));
      }
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK_CAPTURE(f_table_rows, plain, Rows::plain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(f_table_rows, one_at_a_time, Rows::one_at_a_time)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(f_table_rows, batched, Rows::batched)->Unit(benchmark::kMillisecond);

class SummedRows : public quorvan::TableObserver {
 public:
  void table_starts() override {}
  void row(const quorvan::PowerRow& row) override { total_ = total_ + row.power; }
  double total() const { return total_; }

 private:
  double total_ = 0.0;
};

void f_table_as_the_program_computes_it(benchmark::State& state) {
  quorvan::Executor& before = quorvan::engine_executor();
  quorvan::set_engine_executor(quorvan::serial_executor());
  const quorvan::FTestDesign design = quorvan::one_way_design(0.05, 4, 0.25);
  for (auto _ : state) {
    SummedRows rows;
    quorvan::f_test_table(design, quorvan::SizeRange{2, 1001, 1}, rows);
    benchmark::DoNotOptimize(rows.total());
  }
  quorvan::set_engine_executor(before);
}
BENCHMARK(f_table_as_the_program_computes_it)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

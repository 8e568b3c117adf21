// Prints, region by region, the largest error of the F-test power against
// Boost.Math's noncentral F in extended precision, for the classic algorithm
// alone (critical value by the inverse incomplete beta to an absolute 1e-7,
// tail by the Poisson passes) and for the power the program gives now.
// Run: build/bench/bench/f_power_accuracy [cases per region, default 400].
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "distributions/incomplete_beta.h"
#include "distributions/noncentral_f.h"
#include "power/f_test.h"
#include "tests/support/f_power_reference.h"

namespace {

double classic_power(double df1, double df2, double lambda, double level) {
  const double y = quorvan::inverse_incomplete_beta(df2 / 2, df1 / 2, level);
  return quorvan::noncentral_f_tail(((1 - y) / y) * (df2 / df1), df1, df2, lambda);
}

struct Region {
  const char* name;
  double df1_low, df1_high, df2_low, df2_high, lambda_low, lambda_high, level_low, level_high;
};

double log_uniform(std::mt19937_64& random, double low, double high) {
  return low * std::pow(high / low, std::uniform_real_distribution<double>(0, 1)(random));
}

}  // namespace

int main(int argc, char** argv) {
  const int cases = argc > 1 ? std::atoi(argv[1]) : 400;
  const Region regions[] = {
      {"ordinary (df2 10-300)", 1, 10, 10, 300, 0.5, 60, 0.01, 0.1},
      {"large groups (df2 1e3-1e5)", 1, 10, 1e3, 1e5, 0.5, 60, 0.01, 0.1},
      {"huge df2 (1e6-1e10)", 1, 5, 1e6, 1e10, 0.5, 40, 0.01, 0.1},
      {"near power 1", 1, 5, 20, 2000, 40, 150, 0.01, 0.1},
      {"small levels (1e-12-1e-6)", 1, 5, 20, 2e4, 20, 200, 1e-12, 1e-6},
      {"huge df1 (1e4-1e7)", 1e4, 1e7, 1e3, 1e6, 1e2, 3e4, 0.01, 0.1},
  };
  std::mt19937_64 random(20261214);
  std::printf("%-30s %8s %14s %14s\n", "region", "cases", "classic", "now");
  for (const Region& r : regions) {
    double worst_classic = 0;
    double worst_now = 0;
    for (int i = 0; i < cases; ++i) {
      const double df1 = std::round(log_uniform(random, r.df1_low, r.df1_high));
      const double df2 = std::round(log_uniform(random, r.df2_low, r.df2_high));
      const double lambda = log_uniform(random, r.lambda_low, r.lambda_high);
      const double level = log_uniform(random, r.level_low, r.level_high);
      const double reference = quorvan::reference_f_power(df1, df2, lambda, level);
      const double now = *quorvan::f_test_power(quorvan::generic_f_design(level, df1, df2 + 1, 1, lambda), 1);
      worst_now = std::max(worst_now, std::abs(now - reference));
      worst_classic = std::max(worst_classic, std::abs(classic_power(df1, df2, lambda, level) - reference));
    }
    std::printf("%-30s %8d %14.3g %14.3g\n", r.name, cases, worst_classic, worst_now);
  }
}

// The accuracy of the correlation power by region, against the 40-digit
// references of tests/reference/correlation_reference.inc: the largest error
// of the classic computation alone (critical_correlation and correlation_cdf,
// the program before the exact path) and of correlation_power, by number of
// pairs, by level, and where the power is within 1e-4 of 1; then the time of
// single rows at 10^6 to 10^7 pairs and of a power-target search.
// Run: build/bench/bench/correlation_accuracy (a plain program, no options).
// A classic value that would need more than 2^31 density steps (seconds) is
// not computed and counted as "skipped".
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "distributions/correlation.h"
#include "distributions/incomplete_beta.h"
#include "power/correlation_power.h"
#include "tests/support/correlation_reference.h"

namespace {

using Reference = quorvan::CorrelationReference;
constexpr const auto& REFERENCES = quorvan::CORRELATION_REFERENCES;

constexpr double CLASSIC_BUDGET = 2147483648.0;  // 2^31 density steps

std::optional<double> classic_power(const Reference& c) {
  const double rc = quorvan::critical_correlation(c.level, c.pairs - 2.0);
  const auto lower = quorvan::correlation_cdf_with_bound(c.pairs, -rc, c.rho, CLASSIC_BUDGET);
  if (!lower) return std::nullopt;
  const auto upper = quorvan::correlation_cdf_with_bound(c.pairs, rc, c.rho, CLASSIC_BUDGET);
  if (!upper) return std::nullopt;
  return 1 + lower->value - upper->value;
}

struct Worst {
  double before = 0.0;
  double after = 0.0;
  int cases = 0;
  int skipped = 0;
};

std::string size_region(std::int32_t pairs) {
  if (pairs <= 13) return "3 to 13 pairs";
  if (pairs <= 1000) return "30 to 1000 pairs";
  if (pairs <= 100000) return "1e4 to 1e5 pairs";
  if (pairs <= 10000000) return "1e6 to 1e7 pairs";
  return "1e8 to 2^31-1 pairs";
}

double seconds(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class Quiet : public quorvan::TableObserver {
 public:
  void table_starts() override {}
  void row(const quorvan::PowerRow&) override {}
};

}  // namespace

int main() {
  std::map<std::string, Worst> regions;
  for (const Reference& c : REFERENCES) {
    const std::optional<double> before = classic_power(c);
    const double after = quorvan::correlation_power(c.level, c.pairs, c.rho);
    char level[32];
    std::snprintf(level, sizeof level, "level %g", c.level);
    std::string keys[] = {size_region(c.pairs), level, "all"};
    for (const std::string& key : keys) {
      Worst& w = regions[key];
      ++w.cases;
      if (before) {
        w.before = std::max(w.before, std::isnan(*before) ? 1.0 : std::fabs(*before - c.power));
      } else {
        ++w.skipped;
      }
      w.after = std::max(w.after, std::fabs(after - c.power));
    }
    if (1 - c.power < 1e-4) {
      Worst& w = regions["power within 1e-4 of 1"];
      ++w.cases;
      if (before) w.before = std::max(w.before, std::fabs(*before - c.power));
      else ++w.skipped;
      w.after = std::max(w.after, std::fabs(after - c.power));
    }
  }
  std::printf("%-26s %6s %8s %12s %12s\n", "region", "cases", "skipped", "before", "after");
  for (const auto& [key, w] : regions) {
    std::printf("%-26s %6d %8d %12.3g %12.3g\n", key.c_str(), w.cases, w.skipped, w.before, w.after);
  }

  std::printf("\ntimes of correlation_power (one row), level 0.05:\n");
  for (const std::int32_t pairs : {1000000, 3000000, 10000000}) {
    for (const double rho : {0.001, 0.002, 0.5}) {
      double power = 0.0;
      const double t = seconds([&] { power = quorvan::correlation_power(0.05, pairs, rho); });
      std::printf("  pairs %9d rho %-6g power %.7f  %.4f s\n", pairs, rho, power, t);
    }
  }
  for (const double rho : {0.01, 0.005}) {
    Quiet quiet;
    quorvan::TableOutcome outcome{};
    const double t = seconds([&] { outcome = quorvan::correlation_table({0.05, rho}, quorvan::PowerTarget{0.9}, quiet); });
    std::printf("search rho %g power 0.9: %d pairs, %.3f s\n", rho, outcome.reached_size, t);
  }
  return 0;
}

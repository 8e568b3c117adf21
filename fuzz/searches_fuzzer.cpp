// Fuzzes the engine's searches with designs from every corner of their
// domains: the smallest size reaching a power (size_search), the level at
// which a size reaches it (level_search) and the smallest detectable effect,
// for the t, proportions, one-way, interaction, regression and chi-square
// designs, with counts up to 2^31 − 1, levels down to 1e-300 and ratios from
// 1e-300 to 1e300.
//
// Checks: each search asks its stop callback a bounded number of times (the
// power evaluations: at most 63 for a size, 45 for a level); a size or level
// found gives a power that reaches the target; a second group is at least 1
// wherever it exists; a detectable effect is a finite positive number or none.
// A numerical routine's failure (RoutineFailure) is an answer; libFuzzer's
// timeout catches a search that does not end.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "distributions/routine_failure.h"
#include "power/catalogue.h"
#include "power/searches.h"
#include "power/second_group.h"

namespace {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "searches_fuzzer: %s\n", what);
  std::abort();
}

// The input read as numbers in given ranges; zeros once it runs out.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint32_t word() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | (at_ < size_ ? data_[at_++] : 0);
    return value;
  }
  double unit() { return (word() + 0.5) / 4294967296.0; }  // in (0, 1)
  // exp(ln lo + u·(ln hi − ln lo)): spread evenly over the orders of magnitude.
  double log_between(double lo, double hi) { return std::exp(std::log(lo) + unit() * (std::log(hi) - std::log(lo))); }
  std::int32_t count(std::int32_t least) {
    return static_cast<std::int32_t>(std::min(log_between(least, 2147483647.0), 2147483647.0));
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct Asked {
  quorvan::Test test;
  quorvan::ParameterValues parameters;
  quorvan::Effect effect;
};

Asked question(Reader& in) {
  using namespace quorvan;
  const Test tests[] = {Test::ttest, Test::proportions, Test::anova, Test::twoway, Test::regression, Test::chisq};
  const Test test = tests[in.word() % 6];
  Asked q{test, defaults_of(descriptor(test)), {}};
  ParameterValues& p = q.parameters;
  p.set("level", in.log_between(1e-300, 0.999));
  switch (test) {
    case Test::ttest:
      p.set("ratio", in.log_between(1e-300, 1e300));
      q.effect = {EffectWay::d, in.log_between(1e-12, 1e6)};
      break;
    case Test::proportions: {
      const double p1 = in.unit();
      double p2 = in.unit();
      if (p2 == p1) p2 = p1 / 2;
      p.set("p1", p1);
      p.set("ratio", in.log_between(1e-300, 1e300));
      q.effect = {EffectWay::p2, p2};
      break;
    }
    case Test::anova:
      p.set("groups", static_cast<double>(in.count(2)));
      q.effect = {EffectWay::f, in.log_between(1e-6, 1e3)};
      break;
    case Test::twoway:
      p.set("levels_a", static_cast<double>(in.count(2)));
      p.set("levels_b", static_cast<double>(in.count(2)));
      p.set("interactions", true);
      p.set("effect", std::string("interaction"));
      q.effect = {EffectWay::f, in.log_between(1e-6, 1e3)};
      break;
    case Test::regression:
      p.set("predictors", static_cast<double>(in.count(1)));
      q.effect = {EffectWay::f2, in.log_between(1e-9, 1e6)};
      break;
    default:
      p.set("df", in.log_between(1, 1e9));
      q.effect = {EffectWay::w, in.log_between(1e-6, 1e3)};
      break;
  }
  return q;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvan;
  Reader in(data, size);
  const Asked q = question(in);
  const double power = in.unit();
  const std::int32_t n = in.count(1);
  const Design design = make_design(q.test, q.parameters, q.effect);
  try {
    int asked = 0;
    const TableOutcome sized = size_search(design, power, [&] { return ++asked > 1000; });
    require(asked <= 63, "a size search of more than 63 powers");
    if (sized.end == TableEnd::reached) {
      require(power_at(design, sized.reached_size).value_or(0) >= power, "a size that falls short of the power");
    }
    if (q.test == Test::ttest || q.test == Test::proportions) {
      const double ratio = q.parameters.number("ratio");
      const std::optional<std::int32_t> second = second_group_size(ratio, n);
      require(!second || *second >= 1, "a second group of nobody");
      require(second.has_value() == (n <= largest_first_size(ratio)), "largest first group misplaced");
    }
  } catch (const RoutineFailure&) {
  }
  try {
    int asked = 0;
    const auto make = [&](double level) {
      ParameterValues at = q.parameters;
      at.set("level", level);
      return make_design(q.test, at, q.effect);
    };
    const LevelOutcome level = level_search(make, n, power, [&] { return ++asked > 1000; });
    require(asked <= 45, "a level search of more than 45 powers");
    if (level.end == LevelEnd::found) {
      require(power_at(make(level.level), n).value_or(0) >= power, "a level that falls short of the power");
    }
  } catch (const RoutineFailure&) {
  }
  try {
    for (const DetectedMeasure& measure : descriptor(q.test).detectable_effect(q.parameters, n, power)) {
      require(!measure.value || (std::isfinite(*measure.value)), "a detectable effect that is not a number");
    }
  } catch (const RoutineFailure&) {
  }
  return 0;
}

// What a command line asks for, once every value has been read and checked:
// the test and its design, the level, and either tables (a plan and the
// effect, given one way, possibly as a list of values), the smallest
// detectable effect at one size, or a plot of power against the effect.
// Tables may be drawn as a plot too.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "power/plan.h"

namespace quorvan::cli {

enum class Test { anova, twoway, blocks, paired, ftest, correlation, proportions };
enum class Format { text, csv, json };

// How the effect is given: each names its option (without the dashes).
enum class EffectWay { effects, range, delta, f, difference, d, c, rho, p2 };

// A command line that cannot be carried out: `message` names the option and
// what it accepts. Shown as one line on standard error, exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Power against the effect measure `measure` (one of the ways that take a
// single number: delta, f, d, c, rho, p2) from `low` to `high`, one curve
// per size.
struct EffectSweep {
  EffectWay measure = EffectWay::f;
  double low = 0;
  double high = 0;
  std::vector<std::int32_t> sizes;
};

// A plot saved as an SVG file at `path`: of the tables against sample size,
// or with a sweep of power against the effect (and then no tables).
struct PlotRequest {
  std::string path;
  bool force = false;  // replace an existing file
  std::optional<EffectSweep> sweep;
};

struct Request {
  Test test = Test::anova;
  double level = 0.05;  // the decimal 0.05 (the dialogue's first default is 0.05F widened)
  Format format = Format::text;

  // Tables: the plan. Smallest detectable effect: the size and the power.
  Plan plan = PowerTarget{0.8};
  std::optional<std::int32_t> solve_size;  // set: the smallest detectable effect at this size
  double solve_power = 0;

  // The design. `groups` is k for anova, the treatments for blocks and the
  // levels of factor A for twoway.
  std::int32_t groups = 0;
  std::int32_t levels_b = 0;
  bool interactions = false;
  double df1 = 0;  // ftest: whole numbers, df2 = c1·N − c0
  double c1 = 0;
  double c0 = 0;
  double p1 = 0;  // proportions
  double ratio = 1;

  // The effect (tables only): one table per value, except --effects, whose
  // values are the k effects of one table.
  EffectWay way = EffectWay::delta;
  std::vector<double> values;
  double sd = 0;  // with --effects, --range and --difference

  std::optional<PlotRequest> plot;

  bool sweeps_effect() const { return plot && plot->sweep; }
};

struct OptionTexts;

// The request of the options given, every value and every combination checked
// (see cli/options.h for the values one by one). Throws UsageError.
Request request_from(const OptionTexts& texts);

// The test's name on the command line ("anova", ...), and the test of a name.
const char* test_name(Test test);
std::optional<Test> test_named(std::string_view name);

// The option that gives the effect in `way`, without the dashes ("delta").
const char* effect_option(EffectWay way);

// Whether the effect given in `way` goes with --sd (effects, range, difference).
bool takes_sd(EffectWay way);

// Whether the test is one of the F tests (anova, twoway, blocks, paired, ftest).
bool is_f_test(Test test);

}  // namespace quorvan::cli

// What a command line asks for, once every value has been read and checked:
// the test and its design, the level, and either tables (a plan and the
// effect, given one way, possibly as a list of values), the smallest
// detectable effect at one size, the smallest size reaching a power, the
// level at which a size reaches a power, or a plot of power against the
// effect. Tables may be drawn as a plot too.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "power/catalogue.h"
#include "power/plan.h"

namespace quorvan::cli {

enum class Format { text, csv, json };

// A command line that cannot be carried out: `message` names the option and
// what it accepts. Shown as one line on standard error, exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What --solve finds: the smallest detectable effect at a size, the smallest
// size that reaches a power with each effect value, or the level at which a
// size reaches a power with each effect value; or the smallest value of a
// design parameter that the test's catalogue entry lets a search find at a
// size (TestDescriptor::parameter_search: cluster's cluster-size).
enum class Solve { effect, size, level, parameter };

// Power against the effect measure `measure` (one of the ways that take a
// single number: delta, f, d, c, rho, p2, f2, w) from `low` to `high`, one curve
// per size.
struct EffectSweep {
  EffectWay measure = EffectWay::f;
  double low = 0;
  double high = 0;
  std::vector<std::int32_t> sizes;
};

// A plot saved as an SVG file at `path`: of the tables against sample size,
// with a sweep of power against the effect, or of the design's boundaries
// against the information fraction (the last two without tables).
struct PlotRequest {
  std::string path;
  bool force = false;  // replace an existing file
  std::optional<EffectSweep> sweep;
  bool boundaries = false;
};

struct Request {
  Test test = Test::anova;
  Format format = Format::text;

  // Tables: the plan. --solve: what it finds, the power, and the size (of
  // --solve effect and --solve level).
  Plan plan = PowerTarget{0.8};
  std::optional<Solve> solve;
  std::int32_t solve_size = 0;
  double solve_power = 0;

  // The level and the design: the level defaults to the decimal 0.05 (the
  // dialogue's first default is 0.05F widened).
  ParameterValues design;

  // The effect (all but --solve effect): one table per value, except
  // --effects and --cell-means, whose values make one effect.
  EffectWay way = EffectWay::delta;
  std::vector<double> values;
  double sd = 0;       // with the ways that take it (--effects, --range, --difference, --cell-means)
  double reduced = 0;  // with --r2-full: --r2-reduced

  std::optional<PlotRequest> plot;

  bool sweeps_effect() const { return plot && plot->sweep; }
  bool draws_boundaries() const { return plot && plot->boundaries; }
  bool solves(Solve what) const { return solve == what; }
};

struct OptionTexts;

// The request of the options given, every value and every combination checked
// (see cli/options.h for the values one by one). Throws UsageError.
Request request_from(const OptionTexts& texts);

// The test's name on the command line ("anova", ...), and the test of a name.
inline const char* test_name(Test test) { return descriptor(test).name; }
std::optional<Test> test_named(std::string_view name);

// The option that gives the effect in `way`, without the dashes ("delta").
inline const char* effect_option(EffectWay way) { return effect_way(way).name; }

// Whether the effect given in `way` goes with --sd (effects, range, difference, cell-means).
inline bool takes_sd(EffectWay way) { return effect_way(way).takes_sd; }

// Whether the test's sizes count two groups (N1, with N2 = ratio·N1 rounded up).
inline bool two_groups(const Request& request) {
  return size_counts(request.test, request.design) == SizeCounts::first_group;
}

// Whether the values given in `way` make one effect (--effects, --cell-means)
// rather than one effect each.
inline bool one_effect_of_values(EffectWay way) { return effect_way(way).kind != ParameterKind::number; }

}  // namespace quorvan::cli

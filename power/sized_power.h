// The generic design: a test known only by its power at each sample size.
// A new test that needs no table of its own implements PowerAtSize and its
// catalogue entry makes a SizedPowerDesign; the catalogue's dispatch, the
// tables, the size searches and every host then serve it unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "power/plan.h"

namespace quorvan {

// A test's power as a function of its sample size N.
class PowerAtSize {
 public:
  virtual ~PowerAtSize() = default;
  // The power at `n` ≥ least_size(), in [0, 1] (NaN: none at this size).
  // Called from several threads at once: it must keep no mutable state.
  virtual double power(std::int32_t n) const = 0;
  // The smallest size at which the test has a power.
  virtual std::int32_t least_size() const { return 1; }
  // The second group's size at `n`, for designs of two groups of unequal size.
  virtual std::optional<std::int32_t> second_size(std::int32_t /*n*/) const { return std::nullopt; }
  // Whether the power rises with N: a discrete test's power saws up and
  // down, and its size search scans every size up to search_bound().
  virtual bool monotone() const { return true; }
  // The largest size a non-monotone search scans.
  virtual std::int32_t search_bound() const { return 100000; }
  // The largest size a non-monotone search checks for the sustained size,
  // once `first` reached the target (at most search_bound()).
  virtual std::int32_t sustained_bound(std::int32_t /*first*/) const { return search_bound(); }
};

struct SizedPowerDesign {
  std::shared_ptr<const PowerAtSize> model;
};

// A PowerAtSize of a callable, for a design whose power is one expression.
class PowerFunction : public PowerAtSize {
 public:
  explicit PowerFunction(std::function<double(std::int32_t)> power, std::int32_t least = 1)
      : power_(std::move(power)), least_(least) {}
  double power(std::int32_t n) const override { return power_(n); }
  std::int32_t least_size() const override { return least_; }

 private:
  std::function<double(std::int32_t)> power_;
  std::int32_t least_;
};

// Where a non-monotone power reaches a target: the first size that does,
// and the size from which every larger one up to the bound does (empty when
// the largest size scanned falls short).
struct ReachedSizes {
  std::optional<std::int32_t> first;
  std::optional<std::int32_t> sustained;
  std::int32_t checked = 0;    // the largest size scanned
  std::vector<double> powers;  // at least, least + 1, ..., checked
  bool stopped = false;        // the stop callback answered true
};

// Scans `least` to `bound`, each size once (up to the first size reaching
// the target, then to sustained(first) when given, within `bound`), keeping
// each power. The powers are computed a block of sizes at a time, shared
// between the engine executor's threads (`power` must keep no mutable
// state); a block grows with N, to an eighth of it (at most 256 sizes), so
// at most that many are computed past the bound. `stop`, asked on the
// calling thread before each block with its first size, ends the scan
// (ReachedSizes::stopped) when it answers true.
ReachedSizes scan_reaching(const std::function<double(std::int32_t)>& power, double target, std::int32_t least,
                           std::int32_t bound,
                           const std::function<std::int32_t(std::int32_t)>& sustained = {},
                           const std::function<bool(std::int32_t)>& stop = {});

// The table of a generic design, as power_function_table
// (power/power_function_table.h); a non-monotone design's power target ends
// reached at the first size that reaches it, with its sustained size in
// TableOutcome::sustained_size and the largest size checked, or out_of_reach
// when none up to the bound does. Its rows run from a few before the first
// size to the sustained one (or the largest checked when none is), those
// after the first that fall short marked PowerRow::short_after_reached.
TableOutcome sized_power_table(const SizedPowerDesign& design, const Plan& plan, TableObserver& observer,
                               const WorkLimits& limits = {});

}  // namespace quorvan

/*
 * Implements the size and level searches of a design. A discrete design whose power is not
 * monotone is scanned size by size with scan_reaching. Every other design goes to
 * smallest_size_reaching on power_at, up to a ceiling chosen per design by LargestSearchedSize.
 * The level search bisects ln(level) on designs built by the caller's `make`, and leaves through a
 * local exception when stopped. The refusal functions turn outcomes into messages whose numbers
 * are written by shortest.
 */
#include "power/shortest_text.h"
#include "power/searches.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "power/power_function_table.h"
#include "power/second_group.h"

namespace quorvan {
namespace {

// The largest first group of a two-group design whose second group is a sample size.
struct LargestSearchedSize {
  // A two-sample t test is capped so that its second group stays a sample size; the other t
  // designs search the whole range.
  std::int32_t operator()(const TTestDesign& d) const {
    return d.samples == TSamples::two ? largest_first_size(d.ratio) : LARGEST_SAMPLE_SIZE;
  }
  std::int32_t operator()(const ProportionsDesign& d) const { return largest_first_size(d.ratio); }
  // Every other alternative of Design searches up to the largest sample size.
  template <typename Other>
  std::int32_t operator()(const Other& /*d*/) const {
    return LARGEST_SAMPLE_SIZE;
  }
};

// The bracket spans ln(1e-300) ≈ −690.8 up to ln(1 − 1e-12) ≈ −1e-12; halving 690.8 down to 1e-10
// takes 43 steps, since 2^43 ≈ 8.8e12.
constexpr double SMALLEST_LEVEL = 1e-300;
constexpr double LARGEST_LEVEL_GAP = 1e-12;  // the largest level searched is 1 − this
constexpr double LEVEL_TOLERANCE = 1e-10;    // the final bracket's width on ln(level)

}  // namespace

std::optional<std::int32_t> size_reaching(const Design& design, double power) {
  const TableOutcome outcome = size_search(design, power);
  if (outcome.end != TableEnd::reached) return std::nullopt;
  return outcome.reached_size;
}

TableOutcome size_search(const Design& design, double power, const std::function<bool()>& stop) {
  // A discrete test's sawtooth: the first size and the sustained one, by a scan.
  if (const auto* sized = std::get_if<SizedPowerDesign>(&design); sized != nullptr && !sized->model->monotone()) {
    const PowerAtSize& model = *sized->model;
    const ReachedSizes reached = scan_reaching(
        [&](std::int32_t n) { return model.power(n); }, power, model.least_size(), model.search_bound(),
        [&](std::int32_t first) { return model.sustained_bound(first); },
        [&](std::int32_t /*n*/) { return stop && stop(); });
    if (reached.stopped) return {TableEnd::stopped};
    // out_of_reach still carries the largest size scanned, so the caller can state how far the
    // check went.
    if (!reached.first) return {TableEnd::out_of_reach, 0, 0, reached.checked};
    // A sustained size of 0 means that the bound itself fell short.
    return {TableEnd::reached, *reached.first, reached.sustained.value_or(0), reached.checked};
  }
  const auto* f_design = std::get_if<FTestDesign>(&design);
  // Returns before any power is computed.
  if (f_design != nullptr && !noncentrality_usable(*f_design)) return {TableEnd::noncentrality_unusable};
  // Once set, the flag stays set: later sizes neither ask `stop` again nor compute a power, and it
  // still tells a stop apart from a reached size after the search.
  bool stopped = false;
  const std::int32_t ceiling = std::visit(LargestSearchedSize{}, design);
  const std::optional<std::int32_t> found =
      smallest_size_reaching(power, smallest_size(design), ceiling, [&](std::int32_t n) {
        stopped = stopped || (stop && stop());
        // Infinity reaches any target, so the search ends at this size; its result is then
        // discarded, because `stopped` is tested first below.
        if (stopped) return std::numeric_limits<double>::infinity();  // ends the search at once
        const std::optional<double> p = power_at(design, n);
        // A size with no power becomes NaN, and NaN >= power is false, so that size counts as
        // falling short.
        return p ? *p : std::numeric_limits<double>::quiet_NaN();
      });
  // Tested before `found`, because the infinity returned on a stop can itself produce a found
  // size.
  if (stopped) return {TableEnd::stopped};
  if (!found) return {TableEnd::out_of_reach};
  return {TableEnd::reached, *found};
}

LevelOutcome level_search(const std::function<Design(double)>& make, std::int32_t size, double power,
                          const std::function<bool()>& stop) {
  struct Stopped {};
  const auto power_at_level = [&](double log_level) {
    // Throwing unwinds out of any step, whether an end check or the bisection; the exception is
    // caught at the bottom of the function.
    if (stop && stop()) throw Stopped{};
    const std::optional<double> p = power_at(make(std::exp(log_level)), size);
    return p ? *p : std::numeric_limits<double>::quiet_NaN();
  };
  try {
    double low = std::log(SMALLEST_LEVEL);
    double high = std::log1p(-LARGEST_LEVEL_GAP);
    const double at_high = power_at_level(high);
    // Only the largest level is checked for NaN: a design with no power there is reported as
    // having no power at this size.
    if (std::isnan(at_high)) return {LevelEnd::no_power};
    if (!(at_high >= power)) return {LevelEnd::too_low, 0, at_high};
    const double at_low = power_at_level(low);
    if (at_low >= power) return {LevelEnd::too_high, 0, at_low};
    // Starts as the power at `high` and follows it on every move, so it is always the power at the
    // answer returned.
    double reached = at_high;
    // The midpoint of two doubles a tolerance apart lies strictly between them.
    while (high - low > LEVEL_TOLERANCE) {
      const double middle = low + (high - low) / 2;
      const double p = power_at_level(middle);
      if (p >= power) {
        high = middle;
        reached = p;
      } else {
        low = middle;
      }
    }
    // The upper end is returned, so the level's power reaches the target and lies within a factor
    // e^1e-10 of the crossing.
    return {LevelEnd::found, std::exp(high), reached};
  } catch (const Stopped&) {
    return {LevelEnd::stopped};
  }
}

std::optional<double> level_reaching(const std::function<Design(double)>& make, std::int32_t size, double power) {
  const LevelOutcome outcome = level_search(make, size, power);
  if (outcome.end != LevelEnd::found) return std::nullopt;
  return outcome.level;
}

std::optional<std::string> level_search_refusal(const LevelOutcome& outcome, double power) {
  const std::string target = shortest(power);
  switch (outcome.end) {
    case LevelEnd::too_high:
      return "no level gives a power as low as " + target + ": already " + shortest(outcome.power_at_level) +
             " at the level 1e-300";
    case LevelEnd::too_low:
      return "no level gives a power as high as " + target + ": only " + shortest(outcome.power_at_level) +
             " at the level 1 - 1e-12";
    case LevelEnd::no_power:
      return std::string("the test has no power at this size");
    case LevelEnd::stopped:
      return std::string("the search was stopped");
    case LevelEnd::found:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> power_at_most_level_refusal(double level, double power) {
  // A power equal to the level is refused too: level 0.05 with power 0.05 gives a message.
  if (power > level) return std::nullopt;
  return "a power of " + shortest(power) + " is met with no effect at all (the power with no effect is the level, " +
         shortest(level) + "): ask for a power above the level";
}

}  // namespace quorvan

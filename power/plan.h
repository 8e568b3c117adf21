// What every power table shares: the sample sizes it may use, the two kinds of
// plan (a size range or a power target), the rows it hands out, how it ends,
// and the limits a caller may put on its work.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

namespace quorvan {

// The alternative hypothesis of a test with a sign: the effect differs from
// none, lies above it, or below it.
enum class Alternative { two_sided, greater, less };

// Sample sizes are 32-bit signed integers: the largest is 2^31 − 1.
constexpr std::int32_t LARGEST_SAMPLE_SIZE = 2147483647;

// A table of one row per size: start, start + increment, ... up to the largest
// size not above `largest`. Requires 1 ≤ start and 1 ≤ increment; a start
// above `largest` gives no row.
struct SizeRange {
  std::int32_t start;
  std::int32_t largest;
  std::int32_t increment;
};

// A search for the smallest sample size whose power reaches `power`
// (0 < power < 1). Each test searches in its own way; the rows of the search
// are handed out as it computes them, the last one being the size reached.
struct PowerTarget {
  double power;
};

using Plan = std::variant<SizeRange, PowerTarget>;

// One row of a table, handed out as soon as it is computed.
struct PowerRow {
  std::int32_t size;  // N per cell, pairs, or the first group's size N1
  double power;       // in [0, 1], or NaN where the design gives none (shown as asterisks)
  // Two proportions only: N2 = r·N1 rounded up; empty when N2 would pass
  // LARGEST_SAMPLE_SIZE (and for every other test).
  std::optional<std::int32_t> second_size;
  // A power target of a power not monotone in N: a row after the first size
  // reaching the target whose power falls short of it again.
  bool short_after_reached = false;
};

// How a table ended.
enum class TableEnd {
  complete,                 // a size range shown whole (or up to the caller's largest size)
  reached,                  // a power target reached at TableOutcome::reached_size (the last row; a
                            // non-monotone power's rows go on to its sustained size)
  out_of_reach,             // a power target that needs more than LARGEST_SAMPLE_SIZE
  noncentrality_unusable,   // F tests: the noncentrality per unit is not a positive finite number
  stopped,                  // the observer asked the table to stop (TableObserver::stop_requested)
};

// How a table ended, as every host's output names it ("complete", "reached", ...).
inline const char* table_end_name(TableEnd end) {
  switch (end) {
    case TableEnd::complete:
      return "complete";
    case TableEnd::reached:
      return "reached";
    case TableEnd::out_of_reach:
      return "out_of_reach";
    case TableEnd::stopped:
      return "stopped";
    case TableEnd::noncentrality_unusable:
      break;
  }
  return "noncentrality_unusable";
}

struct TableOutcome {
  TableEnd end;
  std::int32_t reached_size = 0;  // with TableEnd::reached
  // A power that is not monotone in N: the size from which every larger one
  // (up to the design's search bound) reaches the target; 0 for a monotone
  // power, or when the largest size scanned falls short.
  std::int32_t sustained_size = 0;
  // A power not monotone in N: the largest size checked for the sustained
  // size, or scanned when out of reach (0 for a monotone power).
  std::int32_t checked_size = 0;
};

// What a table tells its caller while it works. A table calls table_starts
// once before its first row (and not at all when it ends without a table:
// out of reach before any row, or an unusable noncentrality), then row for
// each row in order. computing(N) comes before the table waits for the power
// at N, for a progress display; it may come for sizes that never become rows
// (a search tries sizes it does not show), and does not come for a row
// computed ahead and ready already. An observer may hold the rows it is given
// until the next computing() or the table's end and show them together: no
// row waits longer than that.
//
// A table asks stop_requested() before each row it would hand out; once it
// answers true, the table hands out no further row (nor any computed ahead)
// and ends TableEnd::stopped, once the rows other threads are computing are
// done. Every table asks it.
class TableObserver {
 public:
  virtual ~TableObserver() = default;
  virtual void table_starts() = 0;
  virtual void row(const PowerRow& row) = 0;
  virtual void computing(std::int32_t /*size*/) {}
  virtual bool stop_requested() { return false; }
};

// Bounds on a table's work, for callers that must keep every computation
// short (fuzzing, tests). Users get none: the defaults change nothing.
struct WorkLimits {
  // The largest sample size a table computes a power for: a walk stops after
  // the last size not above it, and a search treats sizes above it as out of reach.
  std::int32_t largest_size = LARGEST_SAMPLE_SIZE;
  // F tests: a design whose numerator df or noncentrality per unit passes
  // these, or whose denominator df at largest_size passes denominator_df,
  // ends as out of reach without computing anything. (A row's critical value
  // takes longer as the denominator df grows: some tenths of a second at 10⁸.)
  double numerator_df = std::numeric_limits<double>::infinity();
  double noncentrality_per_unit = std::numeric_limits<double>::infinity();
  double denominator_df = std::numeric_limits<double>::infinity();
};

// Visits the sizes of `range` in order until `visit` returns false. The count
// of steps, (largest − start + increment) ÷ increment truncated, and N are
// kept in 64 bits, so no signed overflow happens near LARGEST_SAMPLE_SIZE;
// below it the sizes are exactly those of the 32-bit formula. The walk also
// stops after the last size not above `ceiling`.
//
// walk_size_count is the number of sizes such a walk visits.
inline std::int64_t walk_size_count(const SizeRange& range, std::int32_t ceiling) {
  const std::int64_t step = range.increment;
  const std::int64_t count = (static_cast<std::int64_t>(range.largest) - range.start + step) / step;
  const std::int64_t below_ceiling = range.start > ceiling ? 0 : (ceiling - range.start) / step + 1;
  return count < below_ceiling ? (count > 0 ? count : 0) : below_ceiling;
}

// The last size a walk of `range` visits; 0 when it visits none.
inline std::int32_t last_walked_size(const SizeRange& range) {
  const std::int64_t count = walk_size_count(range, LARGEST_SAMPLE_SIZE);
  return count == 0 ? 0 : static_cast<std::int32_t>(range.start + (count - 1) * range.increment);
}

template <typename Visit>
void walk_sample_sizes(const SizeRange& range, std::int32_t ceiling, Visit visit) {
  const std::int64_t step = range.increment;
  std::int64_t size = range.start;
  for (std::int64_t count = walk_size_count(range, ceiling); count > 0; size += step, --count) {
    if (!visit(static_cast<std::int32_t>(size))) return;
  }
}

}  // namespace quorvan

/*
 * Turns a round's answers into a design and writes its power table. round_parameters fills the
 * catalogue test's defaults with the dialogue's answers, round_design builds the design from them,
 * and write_round_table runs the engine's table through a DialogueTable observer and then asks the
 * continue question. The observer holds rows in batches, shows progress while a size is computed,
 * and writes the ending records. f_test_power_table stores the design's own noncentrality per unit
 * back in the settings, so the heading and the next round's default both show the value the table
 * used.
 */
#include "dialogue/power_tables.h"

#include <string>

#include "dialogue/core/question.h"
#include "render/console.h"
#include "render/progress.h"
#include "render/table_records.h"

namespace quorvan {
namespace {

// Rows that come together (computed ahead) are held and written together,
// console and transcript alike (see ROWS_WRITTEN_TOGETHER).
class DialogueTable : public TableObserver {
 public:
  explicit DialogueTable(RowLayout layout) : layout_(layout) {}

  void table_starts() override { write_both(layout_ == RowLayout::two_groups ? group_heading() : column_heading()); }

  // Rows are held until ROWS_WRITTEN_TOGETHER have gathered; computing and finish write out any
  // smaller remainder, so a table that ends early still shows every row.
  void row(const PowerRow& row) override {
    held_.push_back(layout_ == RowLayout::two_groups ? group_row(row) : power_row(row));
    if (held_.size() >= ROWS_WRITTEN_TOGETHER) write_held();
  }

  // Held rows go out before the progress line is shown, so the rows already computed appear before
  // the wait for the next size.
  void computing(std::int32_t size) override {
    write_held();
    progress_.show("Computing the power at a sample size of " + std::to_string(size));
  }

  // Call once, after the table returns. It writes the rows still held and clears the progress line
  // before the ending records.
  void finish(const TableOutcome& outcome) {
    write_held();
    progress_.clear();
    const Records ending = ending_records(outcome);
    if (!ending.empty()) write_both(ending);
  }

 private:
  void write_held() {
    if (held_.empty()) return;
    // The progress line is cleared before the held rows are written.
    progress_.clear();
    write_both(held_);
    held_.clear();
  }

  RowLayout layout_;
  Records held_;
  ProgressLine progress_;
};

}  // namespace

Plan round_plan(const RoundSettings& s) {
  // A required power of 1 or more is read as a starting size. For example, 20 gives the sizes from
  // 20 to largest_size in steps of increment, while 0.8 is a power target.
  if (s.required_power >= 1) return SizeRange{s.start_size, s.largest_size, s.increment};
  return PowerTarget{s.required_power};
}

void write_power_table(RowLayout layout, const std::function<TableOutcome(TableObserver&)>& table) {
  DialogueTable observer(layout);
  observer.finish(table(observer));
}

// Mode counts from 1, so mode 4 picks catalogue()[3].
const TestDescriptor& round_test(const RoundSettings& s) { return catalogue()[static_cast<std::size_t>(s.mode - 1)]; }

// Every value the dialogue's modes ask for, by the catalogue's names; each
// test's factory reads its own.
ParameterValues round_parameters(const RoundSettings& s) {
  ParameterValues p = defaults_of(round_test(s));
  p.set("level", s.level);
  // The one count of groups fills both the groups and the treatments parameters, so whichever name
  // a test reads gets the same answer.
  p.set("groups", 1.0 * s.groups);
  p.set("treatments", 1.0 * s.groups);
  p.set("levels_a", 1.0 * s.factor_a_levels);
  p.set("levels_b", 1.0 * s.factor_b_levels);
  p.set("interactions", s.interactions);
  p.set("df1", s.numerator_df);
  p.set("c1", s.c1);
  p.set("c0", s.c0);
  p.set("p1", s.first_proportion);
  p.set("ratio", s.size_ratio);
  return p;
}

double round_effect_parameter(const RoundSettings& s, const Effect& effect) {
  return effect_parameter(round_test(s).test, round_parameters(s), effect);
}

Design round_design(const RoundSettings& s, double effect_parameter) {
  Design design = round_test(s).make_design(round_parameters(s), effect_parameter);
  // The dialogue's proportions table keeps its classic formula.
  if (auto* proportions = std::get_if<ProportionsDesign>(&design)) {
    proportions->method = ProportionsMethod::dialogue_classic;
  }
  return design;
}

void write_round_table(const RoundSettings& s, const Design& design, const WorkLimits& limits) {
  // Only a proportions design gets two group sizes per row; every other design gets one size per
  // row.
  const RowLayout layout = std::holds_alternative<ProportionsDesign>(design) ? RowLayout::two_groups : RowLayout::one_size;
  write_power_table(layout, [&](TableObserver& observer) { return run_table(design, round_plan(s), observer, limits); });
  ask_continue();
}

void f_test_power_table(RoundSettings& s, const WorkLimits& limits) {
  const Design design = round_design(s, s.noncentrality_per_unit);
  // The value is taken from the built design rather than the answer, since the design may change
  // it (mode 2 gives a cell's value). The heading and the next round then use what the table used.
  const double noncentrality_per_unit = std::get<FTestDesign>(design).noncentrality_per_unit;
  s.noncentrality_per_unit = noncentrality_per_unit;
  write_both(f_test_heading(s.level, noncentrality_per_unit));
  write_round_table(s, design, limits);
}

}  // namespace quorvan

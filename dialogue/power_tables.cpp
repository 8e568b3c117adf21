#include "dialogue/power_tables.h"

#include <string>

#include "dialogue/core/console.h"
#include "dialogue/core/progress.h"
#include "dialogue/core/question.h"
#include "dialogue/table_records.h"
#include "power/f_test.h"

namespace quorvan {
namespace {

// Rows that come together (computed ahead) are held and written together,
// console and transcript alike (see ROWS_WRITTEN_TOGETHER).
class DialogueTable : public TableObserver {
 public:
  explicit DialogueTable(RowLayout layout) : layout_(layout) {}

  void table_starts() override { write_both(layout_ == RowLayout::two_groups ? group_heading() : column_heading()); }

  void row(const PowerRow& row) override {
    held_.push_back(layout_ == RowLayout::two_groups ? group_row(row) : power_row(row));
    if (held_.size() >= ROWS_WRITTEN_TOGETHER) write_held();
  }

  void computing(std::int32_t size) override {
    write_held();
    progress_.show("Computing the power at a sample size of " + std::to_string(size));
  }

  void finish(const TableOutcome& outcome) {
    write_held();
    progress_.clear();
    const Records ending = ending_records(outcome.end);
    if (!ending.empty()) write_both(ending);
  }

 private:
  void write_held() {
    if (held_.empty()) return;
    progress_.clear();
    write_both(held_);
    held_.clear();
  }

  RowLayout layout_;
  Records held_;
  ProgressLine progress_;
};

FTestDesign round_design(const RoundSettings& s) {
  const double lambda = s.noncentrality_per_unit;
  switch (s.mode) {
    case 1:
      return one_way_design(s.level, s.groups, lambda);
    case 2:
      return two_way_design(s.level, s.factor_a_levels, s.factor_b_levels, s.interactions, lambda);
    case 3:
      return blocks_design(s.level, s.groups, lambda);
    case 4:
      return paired_design(s.level, lambda);
    default:
      return generic_f_design(s.level, s.numerator_df, s.c1, s.c0, lambda);
  }
}

}  // namespace

Plan round_plan(const RoundSettings& s) {
  if (s.required_power >= 1) return SizeRange{s.start_size, s.largest_size, s.increment};
  return PowerTarget{s.required_power};
}

void write_power_table(RowLayout layout, const std::function<TableOutcome(TableObserver&)>& table) {
  DialogueTable observer(layout);
  observer.finish(table(observer));
}

void f_test_power_table(RoundSettings& s, const WorkLimits& limits) {
  const FTestDesign design = round_design(s);
  s.noncentrality_per_unit = design.noncentrality_per_unit;
  write_both(f_test_heading(s.level, design.noncentrality_per_unit));
  write_power_table(RowLayout::one_size, [&](TableObserver& observer) { return f_test_table(design, round_plan(s), observer, limits); });
  ask_continue();
}

}  // namespace quorvan

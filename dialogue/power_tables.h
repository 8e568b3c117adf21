// The dialogue's power tables: the engine's tables of a round's answers,
// written as console and transcript records, each followed by the continue
// question.
#pragma once

#include <functional>

#include "dialogue/dialogue.h"
#include "power/catalogue.h"
#include "power/plan.h"

namespace quorvan {

// The plan of a round: a size range when the answer to the power question was
// a starting size (1 or more), otherwise a power target.
Plan round_plan(const RoundSettings& settings);

// How the rows of a table look.
enum class RowLayout {
  one_size,    // sample size and power
  two_groups,  // both group sizes and power
};

// Runs `table` with an observer that writes the column heading, each row as
// it comes, and the record of the table's ending. At a terminal, a row that
// takes more than a second shows the size being computed on standard error,
// cleared before anything reaches the console.
void write_power_table(RowLayout layout, const std::function<TableOutcome(TableObserver&)>& table);

// The catalogue's test of the round's mode (modes 1 to 7 are the catalogue's
// tests in order), and the design parameters of the round's answers.
const TestDescriptor& round_test(const RoundSettings& settings);
ParameterValues round_parameters(const RoundSettings& settings);
// The round's test's effect parameter of `effect` (effect_parameter, power/catalogue.h).
double round_effect_parameter(const RoundSettings& settings, const Effect& effect);

// The design of the round's test with its effect parameter (λ₁, ρ or P2; see
// TestDescriptor::make_design).
Design round_design(const RoundSettings& settings, double effect_parameter);

// Writes the table of `design` under the round's plan (two group sizes per
// row for two proportions), then asks the continue question.
void write_round_table(const RoundSettings& settings, const Design& design, const WorkLimits& limits);

// Modes 1 to 5, once the design's questions are answered: the heading, the
// F-test table and the continue question. In mode 2 the noncentrality per
// unit becomes that of a cell (b times that of a level of A).
void f_test_power_table(RoundSettings& settings, const WorkLimits& limits);

}  // namespace quorvan

// The chi-square test of goodness of fit or of a contingency table, with
// Cohen's effect size w: its exact power under the noncentral chi-square.
#pragma once

#include <cstdint>

#include "power/plan.h"

namespace quorvan {

// Domain: 0 < level < 1; df > 0 (the test's degrees of freedom: cells − 1
// for goodness of fit, (rows − 1)(columns − 1) for a table); w ≥ 0 finite.
struct ChiSquareDesign {
  double level;
  double df;
  double w;
};

// The power with N observations (N ≥ 1): P(X' > x(α)), X' noncentral
// chi-square with df degrees of freedom and noncentrality w²·N, x(α) the
// upper α point of the central chi-square. Accuracy: within 1e-12 of the
// exact power (distributions/noncentral_t.h).
double chi_square_test_power(const ChiSquareDesign& design, std::int32_t n);

// The power at `n` beyond the critical value `critical` (x(α), found once
// for a table).
double chi_square_power_beyond(const ChiSquareDesign& design, double critical, std::int32_t n);

// The table: as power_function_table (power/power_function_table.h), from N = 1.
TableOutcome chi_square_test_table(const ChiSquareDesign& design, const Plan& plan, TableObserver& observer,
                                   const WorkLimits& limits = {});

}  // namespace quorvan

// QUORVAN's engine: the exact power of a test over a series of sample sizes,
// and the sample size at which a required power is reached. It reads and
// writes nothing and keeps no state between calls but the executor chosen;
// every routine may be called from any thread.
//
// A computation has three parts:
// - a design: the test and its alternative, as numbers. F tests (analysis of
//   variance, randomized blocks, the paired t-test, a generic F) are an
//   FTestDesign (power/f_test.h); the test of zero correlation a
//   CorrelationDesign (power/correlation_power.h); two independent
//   proportions a ProportionsDesign (power/proportions_power.h); the t tests
//   (two samples, one sample, one-sided paired) a TTestDesign
//   (power/t_test.h); a test known by its power at each N (the chi-square
//   test, power/chi_square_test.h) a SizedPowerDesign (power/sized_power.h).
//   A regression's R² is an FTestDesign.
// - a plan (power/plan.h): a SizeRange gives one row per size; a PowerTarget
//   searches for the smallest size whose power reaches the target, handing
//   out the rows of its search.
// - a TableObserver, which receives the rows one by one as they are computed,
//   so a long search shows its progress; the table returns how it ended
//   (complete, reached at a size, out of reach, an unusable noncentrality,
//   or stopped by the observer).
//
// The catalogue (power/catalogue.h) describes each test and makes its design
// from the numbers a host reads; run_table, power_at and smallest_size take
// any design.
//
// Single powers are available as well: f_test_power, correlation_power and
// proportions_power; and the smallest effect a test detects with a given
// power at a given size (power/detectable_effect.h).
//
// Example: the power of a one-way analysis of variance with 4 groups and an
// average squared effect over the error variance of 0.0625, at 10 to 50 per group:
//
//   const FTestDesign design = one_way_design(0.05, 4, noncentrality_from_effect_ratio(0.0625, 4));
//   f_test_table(design, SizeRange{10, 50, 10}, observer);
//
// Threads (executor/executor.h): the rows of a table and the correlation
// densities are shared between the calling thread and helper threads, one per
// further core and never more than the work has parts, started for the work
// and joined before the call returns (no thread outlives a call, so a process
// may fork between calls). set_engine_executor(serial_executor()) keeps all
// the work on the calling thread; the rows are the same bit for bit either
// way. A build with -DQUORVAN_THREADS=OFF has no threads at all.
//
// Stopping: a table asks its observer's stop_requested() before each row and
// ends TableEnd::stopped, with the rows handed out so far, once it answers
// true. The detectable-effect searches take a StopRequested callback, asked
// before each power, and throw SearchStopped.
//
// Failures: the one way a routine fails is by throwing RoutineFailure
// (distributions/routine_failure.h) with its return code, which each header
// lists; no routine reports a failure through an out-parameter or a returned
// code (correlation_cdf and the correlation test's use of normal_quantile
// are still being moved to this). The designs' documented domains keep clear
// of failures, except where a header says otherwise (pairs of 1 or 2 in the
// correlation test; extreme levels and targets in the F tests' search).
#pragma once

#include "distributions/routine_failure.h"
#include "executor/executor.h"
#include "power/catalogue.h"
#include "power/correlation_power.h"
#include "power/detectable_effect.h"
#include "power/f_test.h"
#include "power/plan.h"
#include "power/proportions_power.h"

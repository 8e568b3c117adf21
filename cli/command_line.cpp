/*
 * Runs the named-option command line. The options are read into a request, a plot target is
 * checked before any computing, and then exactly one computation runs: a solve, one of the two
 * plots, or the tables with an optional size plot. run_command_line turns each caught error kind
 * into an exit status. It closes output after any of them and only then prints a routine failure's
 * line, so the rows already written come before it.
 */
#include "cli/command_line.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/power_curves.h"
#include "cli/solve.h"
#include "cli/tables.h"
#include "cli/writers.h"
#include "distributions/routine_failure.h"
#include "plot/atomic_file.h"
#include "plot/boundary_plot.h"
#include "plot/power_plot.h"
#include "render/console.h"

namespace quorvan::cli {
namespace {

// Writes the tables and returns how each ended.
std::vector<TableOutcome> write_tables(const Request& request, const std::vector<EffectTable>& tables) {
  // One writer serves every table: its begin and end calls bracket each table, and tables_done is
  // called once after the last.
  const std::unique_ptr<TableWriter> writer = make_table_writer(request);
  std::vector<TableOutcome> outcomes;
  for (const EffectTable& table : tables) {
    writer->table_begins(table);
    // Outcomes are kept in table order, so size_plot can pair each one with its table by position.
    outcomes.push_back(run_table(table.design, request.plan, *writer));
    writer->table_ends(outcomes.back());
  }
  writer->tables_done();
  return outcomes;
}

void save_plot(const PlotRequest& plot, const PowerPlot& picture) {
  write_file_atomically(plot.path, render_svg(picture), plot.force);
}

// The order of the branches sets precedence: --solve effect comes before a parameter solve, and
// both come before any other solve. The two plotting branches are reached only when nothing is
// solved. Only the table path writes to standard output and may also save a plot.
void compute(const Request& request) {
  if (request.solves(Solve::effect)) {
    write_detectable_effect(request, smallest_detectable_effect(request));
    return;
  }
  if (request.solves(Solve::parameter)) {
    write_parameter_solutions(request, parameter_solutions(request));
    return;
  }
  // Any solve not handled by the two branches above.
  if (request.solve) {
    write_solutions(request, solutions(request));
    return;
  }
  if (request.draws_boundaries()) {
    save_plot(*request.plot, boundary_plot(request.test, request.design));
    return;
  }
  if (request.sweeps_effect()) {
    save_plot(*request.plot, effect_plot(request));
    return;
  }
  const std::vector<EffectTable> tables = effect_tables(request);
  const std::vector<TableOutcome> outcomes = write_tables(request, tables);
  if (request.plot) save_plot(*request.plot, size_plot(request, tables, outcomes));
}

void carry_out(int argc, char** argv) {
  const std::optional<OptionTexts> texts = read_options(argc, argv);
  if (!texts) return;  // the help or the version was asked for
  const Request request = request_from(*texts);
  // A plot file that cannot be written fails now, not after a long computation.
  if (request.plot) check_file_target(request.plot->path, request.plot->force);
  compute(request);
}

// What a numerical routine that failed could not compute, and why, by its
// return code.
std::string failure_message(int code) {
  // Several return codes share one message. Any code not listed gets the generic domain message.
  switch (code) {
    case 21:
    case 22:
    case 32:
      return "a chi-square probability could not be computed: its degrees of freedom or point are out of range";
    case 31:
      return "the chi-square point of this level could not be computed: "
             "the level and the power must lie between 2e-6 and 1 - 2e-6 for this estimate";
    case 40:
    case 50:
      return "the critical value could not be computed: the degrees of freedom are not positive finite numbers "
             "(is the sample size too small for the test?)";
    case 41:
      return "the power could not be computed: the tail of the F distribution did not converge at these values";
    case 51:
      return "the critical value could not be computed: the level must lie strictly between 0 and 1";
    case 71:
    case 72:
    case 73:
      return "the noncentrality that reaches this power could not be found at these values";
    default:
      return "a numerical routine was called outside its domain";
  }
}

}  // namespace

int run_command_line(int argc, char** argv) {
  install_interrupt_handlers();
  int status = 0;
  std::string failure_line;
  try {
    carry_out(argc, argv);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "quorvan: %s\n", error.what());
    status = 2;
  } catch (const FileWriteError& error) {
    std::fprintf(stderr, "quorvan: %s\n", error.what());
    status = 1;
  } catch (const RoutineFailure& failure) {
    // The rows written so far stay; one line says what could not be computed.
    failure_line = failure_message(failure.code()) + " (return code " + std::to_string(failure.code()) + ")";
    status = 1;
  } catch (const ProgramEnd& end) {
    // ProgramEnd carries the exit status it wants, which is returned unchanged.
    status = end.status;
  }
  // Reached after success and after each caught error kind, before the failure line is printed.
  close_output();
  if (!failure_line.empty()) std::fprintf(stderr, "quorvan: %s\n", failure_line.c_str());
  return status;
}

}  // namespace quorvan::cli

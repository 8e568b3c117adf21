#include "cli/command_line.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/plot/atomic_file.h"
#include "cli/plot/power_plot.h"
#include "cli/power_curves.h"
#include "cli/solve.h"
#include "cli/tables.h"
#include "cli/writers.h"
#include "dialogue/core/console.h"
#include "distributions/routine_failure.h"

namespace quorvan::cli {
namespace {

// Writes the tables and returns how each ended.
std::vector<TableOutcome> write_tables(const Request& request, const std::vector<EffectTable>& tables) {
  const std::unique_ptr<TableWriter> writer = make_table_writer(request);
  std::vector<TableOutcome> outcomes;
  for (const EffectTable& table : tables) {
    writer->table_begins(table);
    outcomes.push_back(run_table(table.design, request.plan, *writer));
    writer->table_ends(outcomes.back());
  }
  writer->tables_done();
  return outcomes;
}

void save_plot(const PlotRequest& plot, const PowerPlot& picture) {
  write_file_atomically(plot.path, render_svg(picture), plot.force);
}

void compute(const Request& request) {
  if (request.solve_size) {
    write_detectable_effect(request, smallest_detectable_effect(request));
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
  try {
    compute(request);
  } catch (const RoutineFailure& failure) {
    end_with_code(failure.code());  // "Return code N", status N
  }
}

}  // namespace

int run_command_line(int argc, char** argv) {
  install_interrupt_handlers();
  int status = 0;
  try {
    carry_out(argc, argv);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "quorvan: %s\n", error.what());
    status = 2;
  } catch (const FileWriteError& error) {
    std::fprintf(stderr, "quorvan: %s\n", error.what());
    status = 1;
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  close_output();
  return status;
}

}  // namespace quorvan::cli

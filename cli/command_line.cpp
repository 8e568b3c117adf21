#include "cli/command_line.h"

#include <cstdio>
#include <string>

#include "cli/options.h"
#include "cli/solve.h"
#include "cli/tables.h"
#include "cli/writers.h"
#include "dialogue/core/console.h"
#include "distributions/routine_failure.h"

namespace quorvan::cli {
namespace {

void write_tables(const Request& request) {
  const std::unique_ptr<TableWriter> writer = make_table_writer(request);
  for (const EffectTable& table : effect_tables(request)) {
    writer->table_begins(table);
    writer->table_ends(run_table(table.design, request.plan, *writer));
  }
  writer->tables_done();
}

void carry_out(int argc, char** argv) {
  const std::optional<OptionTexts> texts = read_options(argc, argv);
  if (!texts) return;  // the help or the version was asked for
  const Request request = request_from(*texts);
  try {
    if (request.solve_size) {
      write_detectable_effect(request, smallest_detectable_effect(request));
    } else {
      write_tables(request);
    }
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
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  close_output();
  return status;
}

}  // namespace quorvan::cli

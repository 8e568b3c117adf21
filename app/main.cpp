// The program: the question-and-answer dialogue, or the command line when
// the first argument is an option (begins with "-"). Otherwise the first
// argument is the dialogue's transcript name for a blank answer.
#include "cli/command_line.h"
#include "dialogue/dialogue.h"
#include "distributions/helper_thread.h"

int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] == '-') {
    // The command line computes at once: its helper threads start while it
    // reads the options, rather than after.
    quorvan::start_idle_helpers();
    return quorvan::cli::run_command_line(argc, argv);
  }
  return quorvan::run_session(argc, argv);
}

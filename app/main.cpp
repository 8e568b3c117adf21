// The program: the question-and-answer dialogue, or the command line when
// the first argument is an option (begins with "-"). Otherwise the first
// argument is the dialogue's transcript name for a blank answer.
#include "cli/command_line.h"
#include "dialogue/dialogue.h"

int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] == '-') return quorvan::cli::run_command_line(argc, argv);
  return quorvan::run_session(argc, argv);
}

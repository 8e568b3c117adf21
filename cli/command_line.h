// The command line: a request given by named options (cli/options.h),
// computed by the engine and written as text, csv or json. The program runs
// it when its first argument begins with "-".
//
// Exit status: 0 when done (also for a power target out of reach); 2 for a
// command line that cannot be carried out, with one line on standard error
// naming the option and what it accepts, and nothing on standard output; a
// numerical routine's return code N with "Return code N" on standard output,
// as in the dialogue; 1 when standard output or the file of --plot cannot be
// written (one line on standard error); 128 + the signal number when
// interrupted.
#pragma once

namespace quorvan::cli {

int run_command_line(int argc, char** argv);

}  // namespace quorvan::cli

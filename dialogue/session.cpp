// The session driver: the banner, the offer of a transcript, and the rounds.
#include <string>

#include "dialogue/core/answers.h"
#include "dialogue/core/question.h"
#include "dialogue/dialogue.h"
#include "distributions/routine_failure.h"
#include "render/console.h"

namespace quorvan {
namespace {

// The banner is written to the console at start, and to the transcript only after one has been
// opened.
const Records BANNER = {
    "",
    "",
    "                                    QUORVAN",
    "                    A Program for Sample Size Determinations",
    "                                 Version 2.13",
    "",
    "                         Power and sample size planning",
    "",
    "                The power of a test over a series of sample sizes,",
    "                and the sample size at which a required power is",
    "                reached: analysis of variance designs, the paired",
    "                t-test, any F test, a correlation coefficient and",
    "                two proportions.",
    "",
    "                Press Enter to keep the default shown in brackets;",
    "                every answer is offered again in the next round.",
    "                Check each result against the test's assumptions.",
    "",
};

// The menu is written to both outputs at the start of every round.
const Records MODE_MENU = {
    "",
    "",
    "",
    " This program operates in seven modes:",
    "",
    "     1  --  single factor design",
    "     2  --  two factor design",
    "     3  --  randomized blocks design",
    "     4  --  paired t-test",
    "     5  --  generic F",
    "     6  --  correlation coefficient",
    "     7  --  proportions",
    "",
};

// Only spaces are stripped, from both ends; an empty or all-space string gives "". For example, "
// a b " becomes "a b".
std::string trim_blanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool wants_transcript() {
  write_console({"", "", " Do you wish to save the results of this session?  [N]:  "}, true);
  // Any letter other than Y or y declines, so the bracketed default N also covers other answers.
  const char answer = read_letter();
  return answer == 'Y' || answer == 'y';
}

// The transcript's name: typed, else the first command-line argument, else asked until given.
std::string transcript_name(int argc, char** argv) {
  write_console({" Enter output filename:  "}, true);
  std::string name = trim_blanks(read_file_name());
  // The command-line fallback keeps at most the first 80 characters of the argument, then trims
  // them.
  if (name.empty() && argc > 1) name = trim_blanks(std::string(argv[1]).substr(0, 80));
  // The loop asks again until a name that is not blank is read; nothing else ends it.
  while (name.empty()) {
    write_console({" File name missing or blank - please enter file name", " UNIT 11? "}, true);
    name = trim_blanks(read_text(81));
  }
  return name;
}

void start_session(int argc, char** argv) {
  write_console(BANNER);
  if (!wants_transcript()) return;
  // The banner reaches the transcript once it is open, since the console already showed it before
  // the question.
  open_transcript(transcript_name(argc, argv));
  write_transcript(BANNER);
}

// One round: the menu, the common questions, then the mode's dialogue and
// table, which ends with the continue question.
void run_round(RoundSettings& settings, const WorkLimits& limits) {
  write_both(MODE_MENU);
  // The same settings object serves every round, so each answer becomes the next round's default.
  ask_common_settings(settings);
  switch (settings.mode) {
    case 1:
    case 2:
    case 3:
      ask_factorial_design(settings, limits);
      break;
    case 4:
      ask_paired_t(settings, limits);
      break;
    case 5:
      ask_generic_f(settings, limits);
      break;
    case 6:
      ask_correlation_test(settings, limits);
      break;
    // Mode 7, and any mode value outside 1 to 6, runs the proportions dialogue.
    default:
      ask_proportions_test(settings, limits);
      break;
  }
}

}  // namespace

int run_session(int argc, char** argv, const WorkLimits& limits) {
  // The interrupt handlers are installed before the banner and any question.
  install_interrupt_handlers();
  int status = 0;
  try {
    RoundSettings settings;
    start_session(argc, argv);
    // This loop has no exit condition; only an exception leaves it, and ProgramEnd is caught
    // below.
    while (true) {
      try {
        run_round(settings, limits);
      } catch (const RoutineFailure& failure) {
        // A RoutineFailure thrown anywhere in a round is handed to end_with_code with its code,
        // rather than starting a new round.
        end_with_code(failure.code());  // "Return code N", status N
      }
    }
  } catch (const ProgramEnd& end) {
    // The status carried by ProgramEnd becomes the return value; it stays 0 if no ProgramEnd was
    // caught.
    status = end.status;
  }
  // Output is closed after a ProgramEnd, before the status is returned.
  close_output();
  return status;
}

}  // namespace quorvan

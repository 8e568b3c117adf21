// Helpers shared by the tests: running the built program as a user would, and
// checking that a routine ends the program with a return code.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "distributions/routine_failure.h"
#include "render/console.h"

namespace quorvan::testing {

struct RunResult {
  std::string out;     // standard output
  std::string err;     // standard error
  int status = -1;     // exit status, or 128 + signal number
  bool timed_out = false;
};

// Runs the quorvan binary in `workdir` with `input` as its standard input (a
// pipe-like file, not a terminal) and `args` as its arguments, killing it after
// `timeout_seconds`.
RunResult run_quorvan(const std::string& input, const std::string& workdir,
                      const std::vector<std::string>& args = {}, double timeout_seconds = 120);

// A fresh empty directory under the system's temporary directory.
std::string make_temp_dir();

// The command line `arguments` run with no input in a fresh directory.
RunResult run_options(const std::vector<std::string>& arguments);

// `arguments` followed by `more`.
std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
bool file_exists(const std::string& path);

// The names in folder `dir` (without "." and ".."), which shows any file left behind.
std::set<std::string> names_in(const std::string& dir);

}  // namespace quorvan::testing

// Expects `statement` to fail with return code `expected_code`: a numerical routine's
// RoutineFailure, or the program's end through end_with_code.
#define EXPECT_RETURN_CODE(statement, expected_code)                                       \
  EXPECT_EXIT(                                                                    \
      {                                                                           \
        try {                                                                     \
          statement;                                                              \
        } catch (const ::quorvan::ProgramEnd& end) {                              \
          std::_Exit(end.status);                                                 \
        } catch (const ::quorvan::RoutineFailure& failure) {                      \
          std::_Exit(failure.code());                                             \
        }                                                                         \
        std::_Exit(255);                                                          \
      },                                                                          \
      ::testing::ExitedWithCode(expected_code), "")

// The one way a numerical routine fails: an argument outside its domain ends
// the computation with the routine's return code (documented with each
// routine), thrown as RoutineFailure. The routines write nothing; a caller
// that shows results decides what the user sees.
#pragma once

#include <exception>

namespace quorvan {

class RoutineFailure : public std::exception {
 public:
  explicit RoutineFailure(int code) : code_(code) {}

  // The routine's return code, for example 40 for a bad shape of the incomplete beta.
  int code() const noexcept { return code_; }

  const char* what() const noexcept override { return "numerical routine called outside its domain"; }

 private:
  int code_;
};

}  // namespace quorvan

// What is wrong with a design, by the field that holds it: the answer of
// each test's refusal routine, shown by every host in its own way.
#pragma once

#include <string>

namespace quorvan {

struct DesignRefusal {
  std::string field;    // the parameter, as the command line's option without its dashes
  std::string message;  // what is wrong, in a few words
};

}  // namespace quorvan

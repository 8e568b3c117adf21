// The shortest decimal text of a double that reads back as exactly that
// double ("0.1", "1e-07", "nan", "inf"): std::to_chars without a format,
// which is exact by construction. The one number formatter of the engine's
// messages and captions and of every host's full-precision outputs.
#pragma once

#include <string>

namespace quorvan {

std::string shortest(double value);

}  // namespace quorvan

// The bisection shared by the detectable effects of the tests whose effect
// lives on a bounded interval (correlations, RMSEA, odds and rate ratios).
#pragma once

#include <functional>
#include <optional>

namespace quorvan {

// The point t between `near` (towards no effect) and `far` at which
// `reaches(t)` turns from false to true, to within `width`: bisection keeping
// reaches(near) false and reaches(far) true, so the answer (the last far
// end) always reaches. At most 200 halvings. Empty when reaches(far) is false.
// `near` is never evaluated: at no effect the power is the level.
std::optional<double> bisect_to_power(const std::function<bool(double)>& reaches, double near, double far,
                                      double width);

}  // namespace quorvan

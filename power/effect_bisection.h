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

// The ratio (odds or rate ratio) nearest to 1 on one side (`upward`: above
// 1) at which `power_at_ratio` reaches `power`. The power of a Wald test
// need not rise all the way as the ratio moves away from 1 (with a binary
// predictor and a ratio near 0 one group has almost no events, and the
// variance of the estimate grows faster than the effect), so the search
// steps out on the logarithm from ±0.01, doubling, until the power first
// reaches the target, then bisects that last step (bisect_to_power) to within
// 1e-10. Empty when no step up to ±ln(1e4) reaches it.
std::optional<double> detectable_ratio(const std::function<double(double)>& power_at_ratio, double power,
                                       bool upward);

}  // namespace quorvan

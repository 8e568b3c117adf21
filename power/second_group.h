// The second group of a two-group design whose size follows the first's by a
// ratio: N2 = ratio·N1 rounded up, at least 1 (second_group_size,
// power/proportions_power.h). Where N2 would pass the largest sample size the
// design has no second group, and a host refuses it with the reason below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvan {

// The largest N1 whose second group ratio·N1 (rounded up) is a sample size:
// at most the largest sample size; 0 when even N1 = 1 passes it. A ratio
// that is not a positive finite number has none (0).
std::int32_t largest_first_size(double ratio);

// Why `ratio` cannot give a second group for first groups up to
// `largest_first` (the largest N1 a table or question asks for), or empty
// when every N1 up to there has one: "the second group, N2 = R*N1 rounded
// up, passes the largest sample size (2147483647) at N1 = 1".
std::optional<std::string> second_group_refusal(double ratio, std::int32_t largest_first);

// N2/N1, the ratio of the whole groups that a row shows (N2 from
// second_group_size), which the formulas written with a real ratio take in
// place of `ratio`, so that the power is that of the groups shown: with
// ratio·N1 under one subject, that of a second group of one. Empty where N2
// passes the largest sample size or N1 < 1.
std::optional<double> whole_group_ratio(double ratio, std::int32_t first_size);

}  // namespace quorvan

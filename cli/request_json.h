// The parameters of a request as the JSON output states them.
#pragma once

#include <nlohmann/json.hpp>

#include "cli/request.h"

namespace quorvan::cli {

// {"test", "level", "design": {...}} and, for tables, "plan" ({"power"} or
// {"sizes": {"start", "largest", "increment"}}) and "effect" (the option's
// values, with "sd" where it goes with them); for the smallest detectable
// effect, "solve": {"size", "power"}.
nlohmann::ordered_json request_json(const Request& request);

// The name of a table's ending in the JSON output ("reached", ...).
const char* ending_name(TableEnd end);

}  // namespace quorvan::cli

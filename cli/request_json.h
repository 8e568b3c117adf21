// The parameters of a request as the JSON output states them.
#pragma once

#include <nlohmann/json.hpp>

#include "cli/request.h"

namespace quorvan::cli {

// {"test", "method", "size_counts" (what N counts: "per_cell", "pairs",
// ...), "level" (but for --solve level), "design": {...}} and, for
// tables, "plan" ({"power"} or {"sizes": {"start", "largest", "increment"}});
// for the smallest detectable effect, "solve": {"size", "power"}; for the
// smallest size, "solve": {"find": "size", "power"}; for the level,
// "solve": {"find": "level", "size", "power"}; and but for the smallest
// detectable effect, "effect" (the option's values, with "sd" or
// "r2-reduced" where they go with them).
nlohmann::ordered_json request_json(const Request& request);

// Adds an answer's named quantities ("quantities": [{"name", "value",
// "meaning"}]) and tables ("named_tables": [{"name", "meaning",
// "columns", "rows"}]) to `json`, each only where the test declares some.
void add_details(nlohmann::ordered_json& json, const AnswerDetails& details);

}  // namespace quorvan::cli

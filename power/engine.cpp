/*
 * Passes the caller's flag unchanged to keep_idle_helpers.
 */
#include "power/engine.h"

#include "distributions/helper_thread.h"

namespace quorvan {

void keep_helpers_between_tables(bool keep) { keep_idle_helpers(keep); }

}  // namespace quorvan

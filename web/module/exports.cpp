// The module's exported functions, called by the page's worker with JSON
// texts. Each returns a text owned by the module, valid until the next call.
#include <emscripten.h>

#include <exception>
#include <string>

#include "distributions/routine_failure.h"
#include "web/module/web_module.h"

namespace {

std::string last_answer;

const char* answered(const quorvan::web::Json& json) {
  last_answer = json.dump();
  return last_answer.c_str();
}

// Hands the size being computed and the rows so far to the page's worker.
EM_JS(void, report_progress, (int size, int rows), {
  if (Module.onProgress) Module.onProgress(size, rows);
});

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* quorvan_catalogue() { return answered(quorvan::web::catalogue_json()); }

// The answer to a request (web_module.h), or {"failure": message} when the
// engine could not compute it or the request is malformed.
EMSCRIPTEN_KEEPALIVE const char* quorvan_answer(const char* request) {
  quorvan::web::set_progress_report(report_progress);
  try {
    return answered(quorvan::web::answer_json(quorvan::web::Json::parse(request)));
  } catch (const quorvan::RoutineFailure& failure) {
    return answered({{"failure", "a numerical routine failed at these values (return code " +
                                     std::to_string(failure.code()) + ")"}});
  } catch (const std::exception& error) {
    return answered({{"failure", error.what()}});
  }
}
}

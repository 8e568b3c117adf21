// The web page's module: the engine compiled to WebAssembly, called from
// JavaScript with JSON texts (web/module/exports.cpp). Everything here reads
// and writes JSON values; nothing prints.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "power/catalogue.h"

namespace quorvan::web {

using Json = nlohmann::ordered_json;

// The catalogue as the page builds its form from it: per test its name,
// title, least size, what N counts, its design parameters and its ways of
// giving the effect, each with the kind of value it takes ("count",
// "positive_whole", "whole", "fraction", "positive", "nonzero",
// "correlation", "numbers", "flag" or "choice", whose words it lists; a
// design parameter may also be a "list" of values of its "item_kind", or a
// "word" of the design's own), and whether it follows a question's power
// target when left empty ("follows_power"); whether the test has boundaries
// to draw against the information fraction ("boundaries"); a way is named
// as the page's field ("r2_full"); see catalogue_json.cpp.
Json catalogue_json();

// A way's name as the page's field: "r2_full" for the engine's "r2-full".
std::string way_field(EffectWay way);
// The way of `test` named as the page's field; throws std::invalid_argument for none.
EffectWay way_of_field(const TestDescriptor& test, const std::string& name);

// The answer to a request the page sends (see compute.cpp for its fields):
// {"errors": {field: message}} when a combination of values is refused, else
// the tables (their rows in text and full precision, how each ended, the
// command line's text and csv, and the power curves as SVG) or the smallest
// detectable effect, with the design's boundaries as SVG where asked. Throws std::invalid_argument for a request that is not
// of that form (a fault of the page, not of the user) and RoutineFailure
// from the engine.
Json answer_json(const Json& request);

// Told before the power at `size` is computed, with the rows so far.
using ProgressReport = void (*)(int size, int rows);
void set_progress_report(ProgressReport report);

}  // namespace quorvan::web

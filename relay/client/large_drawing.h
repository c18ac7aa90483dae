#pragma once
// A drawing about as large as a letter's drawing may be (some 150 KB of JSON, within the
// catalogue's limits): what the tests and benchmarks fill mailboxes with.
#include <nlohmann/json.hpp>

namespace nookling::relay {

nlohmann::json large_drawing();

}  // namespace nookling::relay

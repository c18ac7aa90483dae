#pragma once
// The server's log: one line per event on standard error. Callers pass only ids, ops and
// codes; tokens, keys and message texts never reach it.
#include <string_view>

namespace nookling::relay {

void log_line(std::string_view text);
void set_log_quiet(bool quiet);  // tests and benchmarks keep their output clean

}  // namespace nookling::relay

#pragma once
// The server's log: one line per event on standard error. Callers pass only ids, ops and
// codes; tokens, keys and message texts never reach it.
#include <cstdint>
#include <string_view>

namespace nookling::relay {

// An event a client brought about (refusals, logins, pairings, dropped connections): written
// within the log budget of limits.h, with a note of the lines left out before it.
void log_line(std::string_view text);
// The server's own start and stop, always written.
void log_always(std::string_view text);
void set_log_quiet(bool quiet);
// A write the database refused, the same line wherever it happens; requests answer it with
// storage_failure (storage_failure.h).
void log_storage_failure(std::string_view why);  // tests and benchmarks keep their output clean

// Since the process started; quiet lines count as written.
struct LogCounts {
  std::uint64_t written = 0;
  std::uint64_t left_out = 0;
};
LogCounts log_counts();

}  // namespace nookling::relay

/*
 * Writes time-stamped lines to standard error under one mutex, which also guards the budget and
 * the counts. log_line() asks the budget first, while log_always() goes straight to write(). The
 * mutex is not recursive, so nothing called from write() may log.
 */
#include "relay/core/relay_log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "relay/core/log_budget.h"

namespace nookling::relay {
namespace {

std::atomic<bool> quiet{false};

struct Log {
  std::mutex mutex;
  LogBudget budget{LogLimits{}};
  LogCounts counts;
};

// Built on first use, so logging works even during the start-up of other static objects.
Log& log() {
  static Log instance;
  return instance;
}

// Called with the log's mutex held.
void write(std::string_view text) {
  // Counted before the quiet check, so the counts do not depend on whether output is shown.
  ++log().counts.written;
  if (quiet) return;
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string line = std::string(stamp) + " ";
  // Parts of a line can come from clients (an unknown op): no control characters, so one
  // event stays one line.
  for (char c : text) line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
  line.push_back('\n');
  // The whole line goes out in one call, so other output to stderr is less likely to split it.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

void set_log_quiet(bool q) { quiet = q; }

void log_line(std::string_view text) {
  std::lock_guard lock(log().mutex);
  if (!log().budget.admit()) {
    ++log().counts.left_out;
    return;
  }
  // The note goes through write() and takes no token itself; it appears only once a later line is
  // admitted.
  if (auto left_out = log().budget.take_left_out())
    write(std::to_string(left_out) + " log lines left out (more than the log takes a second)");
  write(text);
}

void log_always(std::string_view text) {
  std::lock_guard lock(log().mutex);
  write(text);
}

LogCounts log_counts() {
  std::lock_guard lock(log().mutex);
  return log().counts;
}

void log_storage_failure(std::string_view why) { log_line("storage failure: " + std::string(why)); }

}  // namespace nookling::relay

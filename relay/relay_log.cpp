#include "relay/relay_log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace nookling::relay {
namespace {
std::atomic<bool> quiet{false};
}

void set_log_quiet(bool q) { quiet = q; }

void log_line(std::string_view text) {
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
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace nookling::relay

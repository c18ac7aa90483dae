#pragma once
// How many log lines may be written: a steady rate with bursts, and a count of the lines left
// out, so that a flood of refusals cannot fill the operator's disk.
#include <cstdint>

#include "relay/core/limits.h"
#include "relay/core/rate_limit.h"

namespace nookling::relay {

class LogBudget {
 public:
  explicit LogBudget(const LogLimits& limits, RateLimit::Time start = std::chrono::steady_clock::now())
      : rate_(limits.lines_per_second, limits.burst, start) {}

  // Whether a line may be written now; a line that may not is counted as left out.
  bool admit(RateLimit::Time now = std::chrono::steady_clock::now()) {
    if (rate_.take(now)) return true;
    ++left_out_;
    return false;
  }
  // The lines left out since the last call, for a note in the log.
  std::uint64_t take_left_out() {
    std::uint64_t n = left_out_;
    left_out_ = 0;
    return n;
  }

 private:
  RateLimit rate_;
  std::uint64_t left_out_ = 0;
};

}  // namespace nookling::relay

#pragma once
// A token bucket per connection: a steady rate with some room for bursts.
#include <algorithm>
#include <chrono>

namespace nookling::relay {

class RateLimit {
 public:
  RateLimit(double per_second, double burst) : rate_(per_second), burst_(burst), tokens_(burst) {}

  // Takes one token; false when the client is going faster than allowed.
  bool take() {
    if (rate_ <= 0) return true;  // unlimited
    auto now = std::chrono::steady_clock::now();
    tokens_ = std::min(burst_, tokens_ + std::chrono::duration<double>(now - last_).count() * rate_);
    last_ = now;
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
  }

 private:
  double rate_, burst_, tokens_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace nookling::relay

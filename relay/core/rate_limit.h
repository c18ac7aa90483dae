#pragma once
// A token bucket: a steady rate with some room for bursts.
#include <algorithm>
#include <chrono>

namespace nookling::relay {

class RateLimit {
 public:
  using Time = std::chrono::steady_clock::time_point;

  RateLimit(double per_second, double burst, Time start = std::chrono::steady_clock::now())
      : rate_(per_second), burst_(burst), tokens_(burst), last_(start) {}

  // Takes one token; false when the caller is going faster than allowed.
  bool take(Time now = std::chrono::steady_clock::now()) {
    if (rate_ <= 0) return true;  // unlimited
    if (now > last_) {
      tokens_ = std::min(burst_, tokens_ + std::chrono::duration<double>(now - last_).count() * rate_);
      last_ = now;
    }
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
  }

  // True when the bucket would be full by `now`: it then says no more than a fresh one.
  bool full(Time now) const {
    return rate_ <= 0 || tokens_ + std::chrono::duration<double>(now - last_).count() * rate_ >= burst_;
  }

 private:
  double rate_, burst_, tokens_;
  Time last_;
};

}  // namespace nookling::relay

#pragma once
// How often logins may come: per device, so reconnecting over and over cannot keep the event
// loop building a device's whole state and mailbox, and per address, so neither can a crowd of
// devices from one place. All calls happen on the event-loop thread.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "relay/core/limits.h"
#include "relay/core/rate_limit.h"

namespace nookling::relay {

// A token bucket per key, made on first use; full ones are forgotten now and then, so the map
// holds only the keys that were busy lately.
class KeyedRateLimit {
 public:
  KeyedRateLimit(double per_second, double burst) : rate_(per_second), burst_(burst) {}

  bool take(const std::string& key, RateLimit::Time now) {
    if (rate_ <= 0) return true;
    if (buckets_.size() >= prune_at_) prune(now);
    return buckets_.try_emplace(key, rate_, burst_, now).first->second.take(now);
  }
  std::size_t size() const { return buckets_.size(); }

 private:
  void prune(RateLimit::Time now) {
    std::erase_if(buckets_, [&](const auto& entry) { return entry.second.full(now); });
    prune_at_ = std::max<std::size_t>(kPruneFloor, buckets_.size() * 2);
  }
  static constexpr std::size_t kPruneFloor = 1024;

  double rate_, burst_;
  std::unordered_map<std::string, RateLimit> buckets_;
  std::size_t prune_at_ = kPruneFloor;
};

class LoginLimits {
 public:
  LoginLimits() : LoginLimits(ConnectionLimits{}) {}
  explicit LoginLimits(const ConnectionLimits& limits)
      : devices_(limits.logins_per_device_per_second, limits.login_device_burst),
        addresses_(limits.logins_per_address_per_second, limits.login_address_burst) {}

  // Each takes one login from its bucket; false when logins come faster than allowed.
  bool admit_address(const std::string& address, RateLimit::Time now) { return addresses_.take(address, now); }
  bool admit_device(const std::string& device, RateLimit::Time now) { return devices_.take(device, now); }

 private:
  KeyedRateLimit devices_, addresses_;
};

}  // namespace nookling::relay

#pragma once
// Wrong pairing codes, counted per device and per address: a code lives ten minutes, and
// without a count a client could try codes as fast as it can reconnect.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "relay/core/limits.h"

namespace nookling::relay {

struct Relay;

class PairingGuard {
 public:
  // True while the device or the address has used up its wrong attempts.
  bool locked(const RelayLimits& limits, const std::string& device, const std::string& address,
              std::int64_t now) const;
  void count_failure(const RelayLimits& limits, const std::string& device, const std::string& address,
                     std::int64_t now);
  // Forgets counts whose lock-out time has passed.
  void prune(const RelayLimits& limits, std::int64_t now);

 private:
  struct Tally {
    int failures = 0;
    std::int64_t since = 0;  // the first failure of this lock-out time
  };
  using Tallies = std::unordered_map<std::string, Tally>;
  static bool spent(const Tallies& tallies, const std::string& key, int max, std::int64_t lockout, std::int64_t now);
  static void count(Tallies& tallies, const std::string& key, std::int64_t lockout, std::int64_t now);

  Tallies devices_;
  Tallies addresses_;
};

// The relay's counts of wrong pairing codes, kept only in memory.
PairingGuard& pairing_guard(Relay& relay);

}  // namespace nookling::relay

/*
 * Counts wrong pairing codes in two tables, one by device and one by address, each with its own
 * maximum. A caller asks locked before an attempt and reports a wrong code through count_failure,
 * which adds to both tables. Each count runs for a fixed time from its first failure, after which
 * it no longer locks and prune may drop it.
 */
#include "relay/pairing/pairing_guard.h"

#include <iterator>

#include "relay/core/relay_core.h"

namespace nookling::relay {

PairingGuard& pairing_guard(Relay& relay) { return relay.memory.get<PairingGuard>(); }

bool PairingGuard::spent(const Tallies& tallies, const std::string& key, int max, std::int64_t lockout,
                         std::int64_t now) {
  auto it = tallies.find(key);
  // With a maximum of 5, a lock-out of 1000 and a first failure at 200, the fifth failure locks
  // the key through 1199; at 1200 it is free.
  return it != tallies.end() && now - it->second.since < lockout && it->second.failures >= max;
}

void PairingGuard::count(Tallies& tallies, const std::string& key, std::int64_t lockout, std::int64_t now) {
  Tally& tally = tallies[key];
  // A key just created by the lookup has no failures and starts its time here. Later failures
  // leave `since` alone, so they do not extend the lock-out.
  if (tally.failures == 0 || now - tally.since >= lockout) tally = Tally{0, now};
  ++tally.failures;
}

bool PairingGuard::locked(const RelayLimits& limits, const std::string& device, const std::string& address,
                          std::int64_t now) const {
  return spent(devices_, device, limits.pairing_failures_per_device, limits.pairing_lockout_ms, now) ||
         spent(addresses_, address, limits.pairing_failures_per_address, limits.pairing_lockout_ms, now);
}

void PairingGuard::count_failure(const RelayLimits& limits, const std::string& device, const std::string& address,
                                 std::int64_t now) {
  count(devices_, device, limits.pairing_lockout_ms, now);
  count(addresses_, address, limits.pairing_lockout_ms, now);
}

void PairingGuard::prune(const RelayLimits& limits, std::int64_t now) {
  for (Tallies* tallies : {&devices_, &addresses_})
    for (auto it = tallies->begin(); it != tallies->end();)
      it = now - it->second.since >= limits.pairing_lockout_ms ? tallies->erase(it) : std::next(it);
}

}  // namespace nookling::relay

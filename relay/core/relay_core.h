#pragma once
// What every request handler works with: the storage, the live sessions, the clock and the
// service's limits. Handlers run one at a time on the event-loop thread.
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "relay/core/feature_memory.h"
#include "relay/core/limits.h"
#include "relay/core/login_limits.h"
#include "relay/core/loop_budget.h"
#include "relay/core/sessions.h"
#include "relay/storage/storage.h"
#include "base/expected.h"

namespace nookling::relay {

class Assistant;
class Catalogue;
class GroupCommit;
class WeatherService;

using Clock = std::function<std::int64_t()>;  // milliseconds since the Unix epoch
std::int64_t system_now();

struct Relay {
  Storage& storage;
  const Catalogue& catalogue;  // the features, from relay/features.cpp
  Clock now = system_now;
  RelayLimits limits;
  SessionRegistry sessions;
  Assistant* assistant = nullptr;  // the shared room's assistant, owned by the server; null in bare setups
  FeatureMemory memory;            // what features keep only in memory, each its own slot
  GroupCommit* commits = nullptr;  // the batch requests join, owned by the server; null: each stands alone
  WeatherService* weather = nullptr;  // the weather of shared places, owned by the server; null in bare setups
  LoopBudget budget;                  // the event loop's time each device has caused lately
  LoginLimits logins;                 // how often each device and address logs in
};

// A handler's answer: the result's own members, or a refusal code as the error text.
using Answer = Expected<nlohmann::json>;

inline Answer refuse(std::string_view code) { return fail(std::string(code)); }

}  // namespace nookling::relay

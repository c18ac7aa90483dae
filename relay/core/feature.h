#pragma once
// What a feature of the relay hands to the rest: its ops, each once with its rule and its
// handler, and its part of the storage, the periodic sweep and every `state`. The relay walks
// the list in relay/features.cpp; nothing else names a feature's ops.
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/protocol_words.h"
#include "relay/core/relay_core.h"

namespace nookling::relay {

class Database;

// Who sent a request: the logged-in device and the address its connection comes from.
struct Caller {
  std::string device;
  std::string address;
};

// An op's name, checked as the catalogue compiles: a name that is no op of the protocol
// (config/shared/protocol-words.json) does not build.
struct OpName {
  std::string_view text;
  consteval OpName(const char* name) : text(name) {
    if (std::find(protocol::kOps.begin(), protocol::kOps.end(), text) == protocol::kOps.end())
      throw "no op of the protocol has this name";
  }
};

// One op of the catalogue. The rule checks the request's members strictly (a request that
// passes is well formed; whether it applies is the handler's call). An op with neither rule
// nor handler belongs to the protocol but is not offered here and is answered UNSUPPORTED.
struct Op {
  using Rule = std::function<bool(const nlohmann::json&)>;
  using Handler = Answer (*)(Relay&, const std::string& device, const nlohmann::json&);
  // For the few ops that need more of the caller than its device (pairing codes count by address).
  using CallerHandler = Answer (*)(Relay&, const Caller&, const nlohmann::json&);

  std::string_view name;
  Rule rule;
  Handler handler = nullptr;
  CallerHandler caller_handler = nullptr;

  Op(OpName name, Rule rule, Handler handler) : name(name.text), rule(std::move(rule)), handler(handler) {}
  Op(OpName name, Rule rule, CallerHandler handler)
      : name(name.text), rule(std::move(rule)), caller_handler(handler) {}
  // Part of the protocol, not offered by this service.
  explicit Op(OpName name) : name(name.text) {}

  bool offered() const { return static_cast<bool>(rule); }
  Answer handle(Relay& relay, const Caller& caller, const nlohmann::json& request) const {
    return caller_handler ? caller_handler(relay, caller, request) : handler(relay, caller.device, request);
  }
};

struct Feature {
  std::string_view name;
  std::vector<Op> ops;
  // Creates the feature's tables when they are missing, on every start (so it must stay
  // idempotent: CREATE ... IF NOT EXISTS). Later changes to them go as ordered schema steps
  // (`schema_steps` in relay/features.cpp), never as edits here.
  Status (*migrate)(Database&) = nullptr;
  // Part of the periodic sweep (relay/core/sweep.h): what lapsed goes, and whoever it
  // concerns hears of it.
  void (*sweep)(Relay&) = nullptr;
  // Adds the feature's members to every `state`, paired or not (add_to_state then adds the
  // pair's).
  void (*add_to_own_state)(Relay&, nlohmann::json& state, const std::string& device) = nullptr;
  // Adds the feature's members to the `state` of a paired device.
  void (*add_to_state)(Relay&, nlohmann::json& state, const std::string& device, const PairLink& link) = nullptr;
};

}  // namespace nookling::relay

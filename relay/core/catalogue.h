#pragma once
// The features the relay runs, handed to the `Relay` at construction (relay/features.cpp makes
// the one list): the request check and dispatch find an op by its name, the `state` and the
// sweep walk the features.
#include <span>
#include <string_view>
#include <unordered_map>

#include "relay/core/feature.h"

namespace nookling::relay {

class Catalogue {
 public:
  // Stops the program when two features list one op: a fault of the build, never of a request.
  explicit Catalogue(std::span<const Feature> features);

  std::span<const Feature> features() const { return features_; }
  // The op with this name, from whichever feature offers it; null for a name that is no op of
  // the protocol.
  const Op* find(std::string_view name) const;

 private:
  std::span<const Feature> features_;
  std::unordered_map<std::string_view, const Op*> ops_;
};

}  // namespace nookling::relay

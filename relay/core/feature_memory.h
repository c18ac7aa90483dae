#pragma once
// What features keep only in memory, never on disk (instant actions, counts of wrong pairing
// codes): one slot per kind of state, made by the feature that first asks for it, so that the
// `Relay` context knows no feature's state.
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace nookling::relay {

class FeatureMemory {
 public:
  template <class State>
  State& get() {
    auto& slot = slots_[std::type_index(typeid(State))];
    if (!slot) slot = std::make_shared<State>();
    return *static_cast<State*>(slot.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> slots_;
};

}  // namespace nookling::relay

#pragma once
// The action kinds and which of them are letters (kept in the mailbox) rather than instant
// actions (played once, only while the partner is there), from config/shared/protocol-words.json.
#include <string_view>

#include "protocol/protocol_words.h"

namespace nookling::relay {

using ActionKind = protocol::ActionKindWord;
using protocol::kActionKinds;

inline const ActionKind* find_action_kind(std::string_view name) {
  for (const auto& kind : kActionKinds)
    if (kind.name == name) return &kind;
  return nullptr;
}

}  // namespace nookling::relay

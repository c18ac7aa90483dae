#pragma once
// The fifteen action kinds and which of them are letters (kept in the mailbox) rather than
// instant actions (played once, only while the partner is there).
#include <array>
#include <string_view>

namespace nookling::relay {

struct ActionKind {
  std::string_view name;
  bool letter;
  bool carries_text;     // a note's text travels with it
  bool carries_drawing;  // the picture travels with it
};

inline constexpr std::array<ActionKind, 15> kActionKinds{{
    {"pat", false, false, false},      {"miss", false, false, false},
    {"water", false, false, false},    {"meal", false, false, false},
    {"rest", false, false, false},     {"night", false, false, false},
    {"drawing", true, false, true},    {"card", true, true, false},
    {"card_reply", true, true, false}, {"hug", false, false, false},
    {"hug_back", false, false, false}, {"poke", false, false, false},
    {"poke_back", false, false, false}, {"note", true, true, false},
    {"note_reply", true, true, false},
}};

inline const ActionKind* find_action_kind(std::string_view name) {
  for (const auto& kind : kActionKinds)
    if (kind.name == name) return &kind;
  return nullptr;
}

}  // namespace nookling::relay

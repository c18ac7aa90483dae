#pragma once
// Instant actions of the last half hour, kept in memory. They are played live or not at all,
// so nothing about them has to outlast the process: receipts ("received", "shown") and replies
// find them here, and they never touch the disk. Each recipient keeps only their latest few,
// well beyond what the program lists, so the memory they take stays bounded.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

#include "relay/storage/storage.h"

namespace nookling::relay {

struct Relay;

class InstantActions {
 public:
  // Keeps `action` (its record is not needed and not kept); the recipient's oldest goes when
  // they already have `kept_per_recipient`.
  void add(ActionRow action, std::size_t kept_per_recipient);
  // Null when the id is not an instant action held here.
  ActionRow* find(const std::string& id);
  // A dissolved pairing takes its actions along.
  void forget_pair(const std::string& pair);
  // Drops those whose time ran out at or before `now`.
  void expire(std::int64_t now);
  std::size_t size() const { return by_id_.size(); }

 private:
  void forget_if(const std::function<bool(const ActionRow&)>& gone);
  std::unordered_map<std::string, ActionRow> by_id_;
  std::unordered_map<std::string, std::deque<std::string>> by_recipient_;  // ids, oldest first
};

// The instant actions the relay holds: they live only here, never on disk.
InstantActions& instant_actions(Relay& relay);

}  // namespace nookling::relay

/*
 * Holds the rows by id, and beside them each recipient's ids in order of arrival. Adding and
 * forgetting change both containers together, so an id leaves its queue along with its row.
 */
#include "relay/actions/instant_actions.h"

#include <algorithm>

#include "relay/core/relay_core.h"

namespace nookling::relay {

InstantActions& instant_actions(Relay& relay) { return relay.memory.get<InstantActions>(); }

void InstantActions::add(ActionRow action, std::size_t kept_per_recipient) {
  action.record = nullptr;
  auto& ids = by_recipient_[action.recipient];
  // A limit of 0 acts as 1. With a limit of 3 and three ids held, the oldest goes before the new
  // one is appended.
  while (!ids.empty() && ids.size() >= std::max<std::size_t>(kept_per_recipient, 1)) {
    by_id_.erase(ids.front());
    ids.pop_front();
  }
  ids.push_back(action.id);
  // The id is copied first because the row containing it is moved in the same call.
  std::string id = action.id;
  by_id_.insert_or_assign(std::move(id), std::move(action));
}

ActionRow* InstantActions::find(const std::string& id) {
  auto it = by_id_.find(id);
  return it == by_id_.end() ? nullptr : &it->second;
}

void InstantActions::forget_if(const std::function<bool(const ActionRow&)>& gone) {
  for (auto it = by_recipient_.begin(); it != by_recipient_.end();) {
    std::erase_if(it->second, [&](const std::string& id) {
      auto row = by_id_.find(id);
      if (row == by_id_.end()) return true;
      if (!gone(row->second)) return false;
      by_id_.erase(row);
      return true;
    });
    // Recipients with nothing left are dropped, so the map does not gather empty queues.
    it = it->second.empty() ? by_recipient_.erase(it) : std::next(it);
  }
}

void InstantActions::forget_pair(const std::string& pair) {
  forget_if([&](const ActionRow& row) { return row.pair == pair; });
}

void InstantActions::expire(std::int64_t now) {
  forget_if([&](const ActionRow& row) { return row.expires <= now; });
}

}  // namespace nookling::relay

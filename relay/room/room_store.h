#pragma once
// The shared room's tables in the relay's SQLite file: consents, chat, memories, the
// assistant's suggestions, icebreaker tasks with their private turns and shares, each person's
// search view with its matches, and the pair's daily assistant quota. Everything is keyed by
// the pairing, and a trigger removes it all when the pairing is dissolved.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "relay/storage/sqlite_db.h"
#include "base/expected.h"

namespace nookling::relay {

// Creates the room's tables and the purge trigger; part of opening the storage.
Status migrate_room(Database& db);

struct Consents {
  bool chat_ai = false;  // the assistant may read the shared chat and confirmed memories
  bool tasks = false;    // icebreaker tasks are welcome, and my own private talk may go to the assistant
};

struct RoomMessageRow {
  std::string id;
  std::string sender;  // a user id, or "assistant"
  std::string text;
  std::int64_t at = 0;
  std::vector<std::string> citations;
};

struct MemoryRow {
  std::string id;
  std::string creator;
  std::string text;
  bool accepted = false;
  std::int64_t at = 0;
};

struct SuggestionRow {
  std::string id;
  std::string kind;       // "memory" or "day"
  nlohmann::json record;  // the Suggestion as the panel reads it
};

struct TaskRow {
  std::string id;
  std::string pair;
  std::string owner;
  std::string phase;  // "draft", "pending", "active", "declined", "closed", "agreed"
  std::string goal;
  std::int64_t created = 0;
  std::int64_t at = 0;       // the latest change of phase
  std::int64_t invited = 0;  // 0 until the invitation goes out
  std::string proposal_from;  // empty: no proposal stands
  std::string proposal;
  std::optional<std::string> agreement;
};

struct TurnRow {
  std::string role;  // "user" or "assistant"
  std::string text;
};

struct ShareRow {
  std::string from;
  std::string text;
};

// What a person's message list shows in search mode: the last search or citation jump.
struct SearchView {
  std::string mode;  // "search" or "locate"
  std::string value;  // the trimmed query, or the located message id
};

class RoomStore {
 public:
  explicit RoomStore(Database& db) : db_(db) {}

  std::vector<std::string> members(const std::string& pair);

  Consents consents(const std::string& pair, const std::string& user);
  Status set_consents(const std::string& pair, const std::string& user, const Consents& consents);

  // Chat
  std::optional<RoomMessageRow> message(const std::string& pair, const std::string& id);
  bool message_id_taken(const std::string& id);
  Status add_message(const std::string& pair, const RoomMessageRow& message);
  // The newest `limit` messages, oldest first; `people_only` leaves out the assistant's.
  std::vector<RoomMessageRow> recent_messages(const std::string& pair, std::int64_t limit, bool people_only = false);
  // The newest `limit` messages of the person's standing search, oldest first: those containing
  // its query (ASCII letters in either case), as kept since the search was set.
  std::vector<RoomMessageRow> search_hits(const std::string& pair, const std::string& user, std::int64_t limit);
  // The message with up to `context` neighbours on either side, oldest first; empty when gone.
  std::vector<RoomMessageRow> messages_around(const std::string& pair, const std::string& id, std::int64_t context);
  // Deletes the message, the assistant's messages citing it and the suggestions drawn from it.
  Status delete_message(const std::string& pair, const std::string& id);
  // Keeps the newest `keep` messages of the pair.
  Status trim_messages(const std::string& pair, std::int64_t keep);
  // Drops messages older than `before`; returns the pairs that lost any.
  std::vector<std::string> expire_messages(std::int64_t before);

  // Memories
  std::vector<MemoryRow> memories(const std::string& pair);
  std::optional<MemoryRow> memory(const std::string& pair, const std::string& id);
  std::int64_t memory_count(const std::string& pair, bool accepted);
  Status add_memory(const std::string& pair, const MemoryRow& memory);
  Status accept_memory(const std::string& id);
  Status delete_memory(const std::string& id);

  // Suggestions
  std::vector<SuggestionRow> suggestions(const std::string& pair);
  // Replaces the pair's suggestions of one kind, keeping the others within the overall bound.
  Status replace_suggestions(const std::string& pair, const std::string& kind,
                             const std::vector<nlohmann::json>& records);
  // Drops memory suggestions with exactly this text (it has been proposed).
  Status drop_memory_suggestions(const std::string& pair, const std::string& text);

  // Tasks
  std::vector<TaskRow> tasks(const std::string& pair);
  std::optional<TaskRow> task(const std::string& pair, const std::string& id);
  bool task_id_taken(const std::string& id);
  Status add_task(const TaskRow& task);
  Status update_task(const TaskRow& task);
  // Removes the pair's oldest ended tasks (declined, closed, agreed) with their turns and shares
  // until at most `keep` tasks remain, or no ended one is left; returns the removed tasks.
  Expected<std::vector<TaskRow>> drop_ended_tasks(const std::string& pair, std::int64_t keep);
  std::int64_t invitations_since(const std::string& owner, std::int64_t since);
  std::vector<TurnRow> turns(const std::string& task, const std::string& user);
  std::int64_t turn_count(const std::string& task, const std::string& user);
  Status add_turns(const std::string& task, const std::string& user, const std::vector<TurnRow>& turns);
  std::vector<ShareRow> shares(const std::string& task);
  Status add_share(const std::string& task, const ShareRow& share);
  // Ends invitations sent before `invited_before` and removes tasks created before
  // `created_before`; returns the pairs whose tasks changed.
  std::vector<std::string> expire_tasks(std::int64_t now, std::int64_t invited_before, std::int64_t created_before);

  // Search views
  std::optional<SearchView> view(const std::string& pair, const std::string& user);
  // Saves the view; a search works out its matches here, once.
  Status set_view(const std::string& pair, const std::string& user, const SearchView& view);

  // The pair's assistant uses on one room day.
  std::int64_t quota_used(const std::string& pair, const std::string& day);
  Status count_use(const std::string& pair, const std::string& day);

  // The code of the assistant's last failure as one person sees it.
  std::optional<std::string> ai_error(const std::string& pair, const std::string& user);
  Status set_ai_error(const std::string& pair, const std::string& user, const std::optional<std::string>& code);

 private:
  Database& db_;
};

}  // namespace nookling::relay

#pragma once
// What the assistant is told for each purpose, and how its answers are checked before anything
// is stored: every answer must fit the room's record shapes, and sources and citations may
// only name what it was given.
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "relay/room/assistant_provider.h"
#include "relay/room/room_store.h"
#include "base/expected.h"

namespace nookling::relay {

// The shared material the pair allowed the assistant to read.
struct SharedContext {
  std::vector<RoomMessageRow> chat;  // the latest messages of the two people, oldest first
  std::vector<MemoryRow> memories;   // confirmed memories only
  std::string asker;                 // the user id of whoever asked, to tell "me" from "TA"
  std::string today;                 // the room day, "YYYY-MM-DD"
};

CompletionRequest memory_request(const SharedContext& context);
CompletionRequest dates_request(const SharedContext& context);
CompletionRequest recall_request(const SharedContext& context);
// One person's private talk about a task: its goal, their earlier turns, what was passed on,
// and the confirmed memories when both allowed the assistant to read them.
CompletionRequest talk_request(const TaskRow& task, const std::vector<TurnRow>& turns,
                               const std::vector<ShareRow>& shares, const std::vector<MemoryRow>& memories,
                               const std::string& talker, const std::string& text);

// Suggestions in the panel's form ({kind "memory", text, sources} or {kind "day", day,
// sources}); items that do not fit are left out, and an answer that is not the asked JSON,
// or holds items of which none fit, is AI_RESPONSE_INVALID. An empty list is a valid answer.
Expected<std::vector<nlohmann::json>> read_memory_suggestions(const std::string& answer,
                                                              const std::set<std::string>& sources);
Expected<std::vector<nlohmann::json>> read_day_suggestions(const std::string& answer,
                                                           const std::set<std::string>& sources);

struct RecallAnswer {
  std::string text;
  std::vector<std::string> citations;
};
Expected<RecallAnswer> read_recall(const std::string& answer, const std::set<std::string>& sources);
// A private turn's reply: a message text of 1 to 2,000 units after trimming.
Expected<std::string> read_talk_reply(const std::string& answer);

}  // namespace nookling::relay

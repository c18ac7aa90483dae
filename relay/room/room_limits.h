#pragma once
// How much the shared room keeps and shows. Every list is bounded so that a viewer's whole
// `state` stays well below the 4 MiB a program reads, and the message lists, which a `state`
// carries on every chat.send, also by their bytes as sent.
#include <cstdint>
#include <cstddef>

#include "protocol/text_limits.h"

namespace nookling::relay::room {

// Texts, in UTF-16 code units after trimming, as the request catalogue has them; the limits live
// in config/shared/text-limits.json, which the panel's fields read too.
using protocol::kAgreementTextMax;
using protocol::kDayTitleMax;
using protocol::kGoalTextMax;
using protocol::kMemoryTextMax;
using protocol::kMessageTextMax;  // a chat message, a private turn
using protocol::kSearchQueryMax;
using protocol::kShareTextMax;

// Shared days, proposed or confirmed, per pair (the panel tells the user of this limit), and
// their bytes in a `state`, the newest kept: twenty at their longest fit, control characters and all.
inline constexpr std::int64_t kSharedDaysMax = 20;
inline constexpr std::size_t kDayListBytesMax = 16 * 1024;

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// Chat: the panel promises 90 days and 1,000 messages per pair, the latest 40 shown.
inline constexpr std::int64_t kChatShown = 40;
inline constexpr std::int64_t kSearchShown = 40;
inline constexpr std::int64_t kChatKept = 1000;  // beyond this the oldest messages go
inline constexpr std::int64_t kChatTtlMs = 90 * kDayMs;
inline constexpr std::int64_t kLocateContext = 3;  // messages on either side of a located one
// The chat and the search list of a `state` each carry at most this many bytes of messages as
// sent (escapes included: a control character takes six); beyond it the oldest are left out.
// Forty messages of everyday length take a few KiB; the largest single message always fits.
inline constexpr std::size_t kMessageListBytesMax = 64 * 1024;
static_assert(kMessageTextMax * 6 + 1024 < kMessageListBytesMax);
inline constexpr std::int64_t kCitationsMax = 8;

// Memories: at most 30 confirmed, and a bounded number of proposals awaiting the partner.
inline constexpr std::int64_t kConfirmedMemoriesMax = 30;
inline constexpr std::int64_t kProposedMemoriesMax = 20;
// The memories of a `state` as sent; all fifty at their longest fit unless their texts are full
// of control characters, and then the oldest are left out.
inline constexpr std::size_t kMemoryListBytesMax = 64 * 1024;

// The assistant's suggestions awaiting review, per pair; each has 1 to 8 sources.
inline constexpr std::int64_t kSuggestionsMax = 8;
inline constexpr std::int64_t kSourcesMax = 8;
inline constexpr std::size_t kSuggestionListBytesMax = 32 * 1024;  // as sent, the newest kept

// Icebreaker tasks: invitations last 7 days, records 14, one invitation a day per person.
// A person may hold 6 open tasks: their own drafts and the pair's pending and active tasks, all of
// which they can close themselves. The partner's drafts are not theirs to see or clear, so they
// never count. Ended tasks (declined, closed, agreed) stay until they lapse, but make room, the
// oldest first, once the pair keeps 12: twice the open bound, so that open tasks alone never fill it.
inline constexpr std::int64_t kOpenTasksMax = 6;
inline constexpr std::int64_t kTasksKept = 2 * kOpenTasksMax;
inline constexpr std::int64_t kTaskTurnsMax = 12;   // one person's private turns in one task
inline constexpr std::int64_t kTaskSharesMax = 10;
inline constexpr std::int64_t kInviteTtlMs = 7 * kDayMs;
inline constexpr std::int64_t kTaskTtlMs = 14 * kDayMs;
inline constexpr std::int64_t kInvitesPerDay = 1;
// The tasks a viewer is sent, as sent, the newest kept. A task's private turns are held to their
// own bound within it (the newest kept; twelve turns of the longest everyday text fit), so the
// newest task, whatever its texts, always fits.
inline constexpr std::size_t kTaskListBytesMax = 160 * 1024;
inline constexpr std::size_t kTaskTurnsBytesMax = 96 * 1024;
static_assert(kTaskTurnsMax * (kMessageTextMax * 3 + 32) < kTaskTurnsBytesMax);
static_assert(kTaskTurnsBytesMax + (kGoalTextMax + kTaskSharesMax * kShareTextMax + 2 * kAgreementTextMax) * 6 +
                  4096 < kTaskListBytesMax);

// The room's day (quota, invitations) runs in UTC+8, like the shared pet's.
inline constexpr std::int64_t kRoomDayOffsetMs = 8LL * 60 * 60 * 1000;

// The sender id of the assistant's chat messages.
inline constexpr const char* kAssistantSender = "assistant";

}  // namespace nookling::relay::room

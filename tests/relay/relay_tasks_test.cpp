// Icebreaker tasks from draft to agreement: who may do what in which phase, what each partner
// sees, and how invitations and records lapse.
#include <algorithm>

#include <gtest/gtest.h>

#include "relay/room/room_limits.h"
#include "room_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using testing::ids_of;
using Tasks = testing::RoomFixture;

// Plays icebreaker tasks through two people of one pairing, A and B, checking the answer to each
// request and then the room each of them is sent. An answer is "ok" or a refusal code, and task_of
// picks a task out of a room by its id. It gives null when the list lacks the task, so a hidden
// task and a removed one look alike here. Tests on InvitedTask start with B already invited by A,
// those on Tasks with no task at all. Daily limits and expiry are reached by shifting the clock,
// not by waiting.
json task_of(const json& room, const std::string& id) {
  for (const auto& task : room["tasks"])
    if (task["id"] == id) return task;
  return json();
}

class InvitedTask : public Tasks {
 protected:
  // A task of A's that B has been invited to.
  void SetUp() override {
    Tasks::SetUp();
    // The last argument is the consent to tasks. It has to come before the invitation, which is
    // refused with AI_PERMISSION without it.
    consent(*b_, false, true);
    ASSERT_EQ(a_->call({{"op", "task.create"}, {"goal", "想为上周的事道歉"}}), "ok");
    task_ = a_->room()["tasks"][0]["id"];
    // The invitation brings a goal text of its own, and that is what the partner gets to see in
    // place of the draft's.
    ASSERT_EQ(a_->call({{"op", "task.invite"}, {"id", task_}, {"goal", "  想好好聊聊上周的事 "}}), "ok");
  }
  std::string task_;
};

TEST_F(Tasks, ADraftIsItsOwnersAloneUntilTheInvitation) {
  ASSERT_EQ(a_->call({{"op", "task.create"}, {"goal", "  我想重新开口 "}}), "ok");
  json task = a_->room()["tasks"][0];
  EXPECT_EQ(task["mine"], true);
  EXPECT_EQ(task["phase"], "draft");
  EXPECT_EQ(task["goal"], "我想重新开口");
  EXPECT_EQ(task["turns"], json::array());
  EXPECT_EQ(task["shares"], json::array());
  EXPECT_FALSE(task.contains("proposal"));
  EXPECT_FALSE(task.contains("agreement"));
  EXPECT_EQ(b_->room()["tasks"], json::array());
  // The partner cannot reach it by its id either.
  for (const json& request : {json{{"op", "task.respond"}, {"id", task["id"]}, {"accept", true}},
                              json{{"op", "task.close"}, {"id", task["id"]}},
                              json{{"op", "task.invite"}, {"id", task["id"]}, {"goal", "x"}}})
    EXPECT_EQ(b_->call(request), "ROOM_INVALID") << request.dump();

  // Inviting needs the partner's consent to tasks.
  EXPECT_EQ(a_->call({{"op", "task.invite"}, {"id", task["id"]}, {"goal", "聊聊"}}), "AI_PERMISSION");
  consent(*b_, false, true);
  // The attempt refused for lack of consent has not used up the day's invitation, so this one goes
  // through.
  EXPECT_EQ(a_->call({{"op", "task.invite"}, {"id", task["id"]}, {"goal", "聊聊"}}), "ok");
  json seen = task_of(b_->room(), task["id"]);
  EXPECT_EQ(seen["mine"], false);
  EXPECT_EQ(seen["phase"], "pending");
  EXPECT_EQ(seen["goal"], "聊聊");
  // The answer is ROOM_INVALID and not RATE_LIMIT although an invitation went out today: the
  // task's phase is checked before the daily limit.
  EXPECT_EQ(a_->call({{"op", "task.invite"}, {"id", task["id"]}, {"goal", "再邀请"}}), "ROOM_INVALID");
}

TEST_F(InvitedTask, AnAcceptedTaskCollectsSharesAndEndsInAnAgreement) {
  // The owner cannot accept on the partner's behalf, and nobody can share before the task is
  // active.
  EXPECT_EQ(a_->call({{"op", "task.respond"}, {"id", task_}, {"accept", true}}), "ROOM_INVALID");
  EXPECT_EQ(a_->call({{"op", "task.share"}, {"id", task_}, {"text", "太早了"}}), "ROOM_INVALID");
  ASSERT_EQ(b_->call({{"op", "task.respond"}, {"id", task_}, {"accept", true}}), "ok");
  EXPECT_EQ(task_of(a_->room(), task_)["phase"], "active");
  EXPECT_EQ(b_->call({{"op", "task.respond"}, {"id", task_}, {"accept", false}}), "ROOM_INVALID");

  ASSERT_EQ(b_->call({{"op", "task.share"}, {"id", task_}, {"text", " 我其实没生气 "}}), "ok");
  ASSERT_EQ(a_->call({{"op", "task.share"}, {"id", task_}, {"text", "谢谢你"}}), "ok");
  // Shares are listed in the order they were sent, each with its sender and with the outer spaces
  // trimmed.
  EXPECT_EQ(task_of(a_->room(), task_)["shares"],
            (json{{{"from", b_device_.id}, {"text", "我其实没生气"}}, {{"from", a_device_.id}, {"text", "谢谢你"}}}));

  ASSERT_EQ(a_->call({{"op", "task.agree"}, {"id", task_}, {"text", "今晚九点聊十分钟"}}), "ok");
  json proposed = task_of(b_->room(), task_);
  EXPECT_EQ(proposed["proposal"], (json{{"from", a_device_.id}, {"text", "今晚九点聊十分钟"}}));
  // Repeating one's own proposal does not settle it; a different text replaces the proposal.
  ASSERT_EQ(a_->call({{"op", "task.agree"}, {"id", task_}, {"text", "今晚九点聊十分钟"}}), "ok");
  EXPECT_EQ(task_of(a_->room(), task_)["phase"], "active");
  ASSERT_EQ(b_->call({{"op", "task.agree"}, {"id", task_}, {"text", "明晚吧"}}), "ok");
  EXPECT_EQ(task_of(a_->room(), task_)["proposal"]["from"], b_device_.id);
  // An agreement needs the same text from both. B's text replaced A's proposal, and A's copy
  // matches it once its spaces are trimmed, which settles the task.
  ASSERT_EQ(a_->call({{"op", "task.agree"}, {"id", task_}, {"text", " 明晚吧 "}}), "ok");
  json agreed = task_of(b_->room(), task_);
  EXPECT_EQ(agreed["phase"], "agreed");
  EXPECT_EQ(agreed["agreement"], "明晚吧");
  // On agreement the text moves from proposal to agreement, so a task shows one or the other.
  EXPECT_FALSE(agreed.contains("proposal"));
  EXPECT_EQ(a_->call({{"op", "task.close"}, {"id", task_}}), "ROOM_INVALID");
  EXPECT_EQ(a_->call({{"op", "task.share"}, {"id", task_}, {"text", "晚了"}}), "ROOM_INVALID");
}

TEST_F(InvitedTask, DecliningOrClosingEndsTheTask) {
  ASSERT_EQ(b_->call({{"op", "task.respond"}, {"id", task_}, {"accept", false}}), "ok");
  EXPECT_EQ(task_of(a_->room(), task_)["phase"], "declined");
  EXPECT_EQ(a_->call({{"op", "task.close"}, {"id", task_}}), "ROOM_INVALID");

  ASSERT_EQ(a_->call({{"op", "task.create"}, {"goal", "第二个"}}), "ok");
  // The declined task is still listed, so index 0 is the new draft only because the newest task
  // comes first.
  std::string draft = a_->room()["tasks"][0]["id"];
  ASSERT_EQ(a_->call({{"op", "task.close"}, {"id", draft}}), "ok");
  EXPECT_EQ(task_of(a_->room(), draft)["phase"], "closed");
  EXPECT_TRUE(task_of(b_->room(), draft).is_null());  // never invited: still the owner's alone
  // An unknown id gets the same answer as a partner's hidden draft, so the answer does not tell
  // whether a task exists.
  EXPECT_EQ(a_->call({{"op", "task.close"}, {"id", random_uuid()}}), "ROOM_INVALID");
}

TEST_F(InvitedTask, OneInvitationADayAndAcceptingNeedsTheConsent) {
  ASSERT_EQ(a_->call({{"op", "task.create"}, {"goal", "另一件事"}}), "ok");
  std::string second = a_->room()["tasks"][0]["id"];
  // The fixture has already spent A's invitation for the day. The refusal leaves this task a
  // draft, so it can be sent once the day has passed.
  EXPECT_EQ(a_->call({{"op", "task.invite"}, {"id", second}, {"goal", "另一件事"}}), "RATE_LIMIT");
  shift_clock(room::kDayMs);
  EXPECT_EQ(a_->call({{"op", "task.invite"}, {"id", second}, {"goal", "另一件事"}}), "ok");

  // Withdrawing the consent ends the invitations waiting for B.
  consent(*b_, false, false);
  json room = b_->room();
  EXPECT_EQ(task_of(room, task_)["phase"], "closed");
  EXPECT_EQ(task_of(room, second)["phase"], "closed");
  // The withdrawal has closed the task, so the answer is about its phase and not about the missing
  // consent.
  EXPECT_EQ(b_->call({{"op", "task.respond"}, {"id", task_}, {"accept", true}}), "ROOM_INVALID");
}

TEST_F(InvitedTask, InvitationsLapseAfterSevenDaysAndRecordsGoAfterFourteen) {
  shift_clock(room::kInviteTtlMs + 60 * 1000);
  json lapsed = b_->room_where([&](const json& r) { return task_of(r, task_).value("phase", "") == "closed"; });
  EXPECT_EQ(b_->call({{"op", "task.respond"}, {"id", task_}, {"accept", true}}), "ROOM_INVALID");
  // Together the shifts come to kTaskTtlMs and one minute, that is 14 days and a minute after the
  // invitation. The record's time therefore does not start again when the invitation lapses.
  shift_clock(room::kTaskTtlMs - room::kInviteTtlMs);
  a_->room_where([](const json& r) { return r["tasks"].empty(); });
}

// Returns the new task's id, read from the front of the list where the newest stands. A refusal is
// recorded as a failure and gives an empty id, and the test goes on.
std::string create(testing::Person& who, const std::string& goal) {
  std::string answer = who.call({{"op", "task.create"}, {"goal", goal}});
  EXPECT_EQ(answer, "ok") << goal;
  return answer == "ok" ? who.room()["tasks"][0]["id"].get<std::string>() : std::string();
}

std::vector<std::string> open_task_ids(const json& room) {
  std::vector<std::string> ids;
  for (const auto& task : room["tasks"]) {
    const std::string phase = task["phase"];
    // These three phases are the open ones; declined, closed and agreed tasks have ended and do
    // not count towards the limit.
    if (phase == "draft" || phase == "pending" || phase == "active") ids.push_back(task["id"]);
  }
  return ids;
}

// The limit counts only what the person could clear: whenever it refuses, closing every open
// task they see brings the room back under it.
TEST_F(Tasks, OnlyTasksThePersonCanCloseCountTowardsTheLimit) {
  for (int i = 0; i < room::kOpenTasksMax; ++i) create(*b_, "B的草稿" + std::to_string(i));
  EXPECT_EQ(b_->call({{"op", "task.create"}, {"goal", "B太多了"}}), "ROOM_LIMIT");

  // The partner's drafts, which A never sees, leave A's limit untouched.
  for (int i = 0; i < room::kOpenTasksMax; ++i) create(*a_, "A的草稿" + std::to_string(i));
  EXPECT_EQ(a_->call({{"op", "task.create"}, {"goal", "A太多了"}}), "ROOM_LIMIT");

  std::vector<std::string> open = open_task_ids(a_->room());
  ASSERT_EQ(open.size(), static_cast<std::size_t>(room::kOpenTasksMax));
  ASSERT_EQ(a_->call({{"op", "task.close"}, {"id", open.front()}}), "ok");
  create(*a_, "关掉一个就能再建");  // a closed task no longer counts
  for (const auto& id : open_task_ids(a_->room())) ASSERT_EQ(a_->call({{"op", "task.close"}, {"id", id}}), "ok");
  create(*a_, "全都结束之后");
  // Closing A's tasks frees nothing for B, since each person's own drafts fill that person's
  // limit.
  EXPECT_EQ(b_->call({{"op", "task.create"}, {"goal", "B仍在上限"}}), "ROOM_LIMIT");
}

TEST_F(InvitedTask, AnOpenInvitationCountsForBothAndEitherCanEndIt) {
  // Starts at 1 because A's open invitation already takes one of B's places, so one draft fewer
  // fills the limit. Declining it below frees that place again.
  for (int i = 1; i < room::kOpenTasksMax; ++i) create(*b_, "B的草稿" + std::to_string(i));
  EXPECT_EQ(b_->call({{"op", "task.create"}, {"goal", "多一个"}}), "ROOM_LIMIT");
  ASSERT_EQ(b_->call({{"op", "task.respond"}, {"id", task_}, {"accept", false}}), "ok");
  create(*b_, "婉拒之后");
}

// Ended tasks make room for new ones, the oldest first, so creating and closing never runs into
// a limit; open tasks, the partner's drafts among them, are never removed to make room.
TEST_F(InvitedTask, EndedTasksMakeRoomOldestFirst) {
  ASSERT_EQ(b_->call({{"op", "task.respond"}, {"id", task_}, {"accept", false}}), "ok");
  ASSERT_FALSE(task_of(b_->room(), task_).is_null());
  std::vector<std::string> b_drafts;
  for (int i = 0; i < room::kOpenTasksMax; ++i) b_drafts.push_back(create(*b_, "B留着的" + std::to_string(i)));

  std::vector<std::string> ended;
  // Three times the number kept, so the oldest must go again and again, and creation would soon be
  // refused if ended tasks counted towards the limit.
  for (int i = 0; i < 3 * room::kTasksKept; ++i) {
    shift_clock(1000);  // each ends at its own moment
    std::string id = create(*a_, "来回" + std::to_string(i));
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(a_->call({{"op", "task.close"}, {"id", id}}), "ok");
    ended.push_back(id);
  }
  // A keeps the newest of its ended tasks beside B's drafts; the declined invitation, the oldest,
  // has gone from both views.
  json mine = a_->room();
  // The number kept is for the pairing as a whole: B's drafts take their places in it although A
  // cannot see them, and A's ended tasks get the rest. The subtraction is unsigned, so kTasksKept
  // must not be below kOpenTasksMax.
  std::size_t kept = static_cast<std::size_t>(room::kTasksKept) - b_drafts.size();
  ASSERT_EQ(mine["tasks"].size(), kept);
  // Ids were appended as their tasks ended, so the last ones are the newest. Both lists are sorted
  // before comparing, because only which tasks remain matters here, not their order.
  std::vector<std::string> newest(ended.end() - static_cast<std::ptrdiff_t>(kept), ended.end());
  std::vector<std::string> shown;
  for (const auto& task : mine["tasks"]) shown.push_back(task["id"]);
  std::ranges::sort(shown);
  std::ranges::sort(newest);
  EXPECT_EQ(shown, newest);
  json theirs = b_->room();
  EXPECT_TRUE(task_of(theirs, task_).is_null()) << theirs.dump();
  std::vector<std::string> drafts = open_task_ids(theirs);
  std::ranges::sort(drafts);
  std::ranges::sort(b_drafts);
  EXPECT_EQ(drafts, b_drafts);
}

TEST_F(InvitedTask, SharesStopAtTen) {
  ASSERT_EQ(b_->call({{"op", "task.respond"}, {"id", task_}, {"accept", true}}), "ok");
  for (int i = 0; i < room::kTaskSharesMax; ++i)
    ASSERT_EQ(b_->call({{"op", "task.share"}, {"id", task_}, {"text", "话" + std::to_string(i)}}), "ok");
  // The limit belongs to the task and not to the person: B sent every share so far, yet A's first
  // is refused.
  EXPECT_EQ(a_->call({{"op", "task.share"}, {"id", task_}, {"text", "多一句"}}), "ROOM_LIMIT");
}

}  // namespace
}  // namespace nookling::relay

// Icebreaker tasks from draft to agreement: who may do what in which phase, what each partner
// sees, and how invitations and records lapse.
#include <gtest/gtest.h>

#include "relay/room/room_limits.h"
#include "room_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using testing::ids_of;
using Tasks = testing::RoomFixture;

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
    consent(*b_, false, true);
    ASSERT_EQ(a_->call({{"op", "task.create"}, {"goal", "想为上周的事道歉"}}), "ok");
    task_ = a_->room()["tasks"][0]["id"];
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
  EXPECT_EQ(a_->call({{"op", "task.invite"}, {"id", task["id"]}, {"goal", "聊聊"}}), "ok");
  json seen = task_of(b_->room(), task["id"]);
  EXPECT_EQ(seen["mine"], false);
  EXPECT_EQ(seen["phase"], "pending");
  EXPECT_EQ(seen["goal"], "聊聊");
  EXPECT_EQ(a_->call({{"op", "task.invite"}, {"id", task["id"]}, {"goal", "再邀请"}}), "ROOM_INVALID");
}

TEST_F(InvitedTask, AnAcceptedTaskCollectsSharesAndEndsInAnAgreement) {
  EXPECT_EQ(a_->call({{"op", "task.respond"}, {"id", task_}, {"accept", true}}), "ROOM_INVALID");
  EXPECT_EQ(a_->call({{"op", "task.share"}, {"id", task_}, {"text", "太早了"}}), "ROOM_INVALID");
  ASSERT_EQ(b_->call({{"op", "task.respond"}, {"id", task_}, {"accept", true}}), "ok");
  EXPECT_EQ(task_of(a_->room(), task_)["phase"], "active");
  EXPECT_EQ(b_->call({{"op", "task.respond"}, {"id", task_}, {"accept", false}}), "ROOM_INVALID");

  ASSERT_EQ(b_->call({{"op", "task.share"}, {"id", task_}, {"text", " 我其实没生气 "}}), "ok");
  ASSERT_EQ(a_->call({{"op", "task.share"}, {"id", task_}, {"text", "谢谢你"}}), "ok");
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
  ASSERT_EQ(a_->call({{"op", "task.agree"}, {"id", task_}, {"text", " 明晚吧 "}}), "ok");
  json agreed = task_of(b_->room(), task_);
  EXPECT_EQ(agreed["phase"], "agreed");
  EXPECT_EQ(agreed["agreement"], "明晚吧");
  EXPECT_FALSE(agreed.contains("proposal"));
  EXPECT_EQ(a_->call({{"op", "task.close"}, {"id", task_}}), "ROOM_INVALID");
  EXPECT_EQ(a_->call({{"op", "task.share"}, {"id", task_}, {"text", "晚了"}}), "ROOM_INVALID");
}

TEST_F(InvitedTask, DecliningOrClosingEndsTheTask) {
  ASSERT_EQ(b_->call({{"op", "task.respond"}, {"id", task_}, {"accept", false}}), "ok");
  EXPECT_EQ(task_of(a_->room(), task_)["phase"], "declined");
  EXPECT_EQ(a_->call({{"op", "task.close"}, {"id", task_}}), "ROOM_INVALID");

  ASSERT_EQ(a_->call({{"op", "task.create"}, {"goal", "第二个"}}), "ok");
  std::string draft = a_->room()["tasks"][0]["id"];
  ASSERT_EQ(a_->call({{"op", "task.close"}, {"id", draft}}), "ok");
  EXPECT_EQ(task_of(a_->room(), draft)["phase"], "closed");
  EXPECT_TRUE(task_of(b_->room(), draft).is_null());  // never invited: still the owner's alone
  EXPECT_EQ(a_->call({{"op", "task.close"}, {"id", random_uuid()}}), "ROOM_INVALID");
}

TEST_F(InvitedTask, OneInvitationADayAndAcceptingNeedsTheConsent) {
  ASSERT_EQ(a_->call({{"op", "task.create"}, {"goal", "另一件事"}}), "ok");
  std::string second = a_->room()["tasks"][0]["id"];
  EXPECT_EQ(a_->call({{"op", "task.invite"}, {"id", second}, {"goal", "另一件事"}}), "RATE_LIMIT");
  shift_clock(room::kDayMs);
  EXPECT_EQ(a_->call({{"op", "task.invite"}, {"id", second}, {"goal", "另一件事"}}), "ok");

  // Withdrawing the consent ends the invitations waiting for B.
  consent(*b_, false, false);
  json room = b_->room();
  EXPECT_EQ(task_of(room, task_)["phase"], "closed");
  EXPECT_EQ(task_of(room, second)["phase"], "closed");
  EXPECT_EQ(b_->call({{"op", "task.respond"}, {"id", task_}, {"accept", true}}), "ROOM_INVALID");
}

TEST_F(InvitedTask, InvitationsLapseAfterSevenDaysAndRecordsGoAfterFourteen) {
  shift_clock(room::kInviteTtlMs + 60 * 1000);
  json lapsed = b_->room_where([&](const json& r) { return task_of(r, task_).value("phase", "") == "closed"; });
  EXPECT_EQ(b_->call({{"op", "task.respond"}, {"id", task_}, {"accept", true}}), "ROOM_INVALID");
  shift_clock(room::kTaskTtlMs - room::kInviteTtlMs);
  a_->room_where([](const json& r) { return r["tasks"].empty(); });
}

TEST_F(Tasks, APairKeepsAtMostSixTasks) {
  for (int i = 0; i < room::kTasksMax; ++i)
    ASSERT_EQ((i % 2 ? a_ : b_)->call({{"op", "task.create"}, {"goal", "目标" + std::to_string(i)}}), "ok");
  EXPECT_EQ(a_->call({{"op", "task.create"}, {"goal", "太多了"}}), "ROOM_LIMIT");
  std::string closing = a_->room()["tasks"][0]["id"];
  ASSERT_EQ(a_->call({{"op", "task.close"}, {"id", closing}}), "ok");
  EXPECT_EQ(a_->call({{"op", "task.create"}, {"goal", "还是太多"}}), "ROOM_LIMIT");  // closed ones count until they lapse
}

TEST_F(InvitedTask, SharesStopAtTen) {
  ASSERT_EQ(b_->call({{"op", "task.respond"}, {"id", task_}, {"accept", true}}), "ok");
  for (int i = 0; i < room::kTaskSharesMax; ++i)
    ASSERT_EQ(b_->call({{"op", "task.share"}, {"id", task_}, {"text", "话" + std::to_string(i)}}), "ok");
  EXPECT_EQ(a_->call({{"op", "task.share"}, {"id", task_}, {"text", "多一句"}}), "ROOM_LIMIT");
}

}  // namespace
}  // namespace nookling::relay

// The room's assistant against a stand-in chat-completions service on a loopback port: what it
// is given (only what both allowed), what it stores (only answers that fit), how failures,
// time-outs, withdrawn consents and the quota show in the room, and the privacy of task talks.
#include <gtest/gtest.h>

#include <fstream>

#include "fake_chat_completions.h"
#include "relay/room/room_limits.h"
#include "room_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using testing::FakeChatCompletions;
using testing::ids_of;
using testing::texts_of;

// Drives the room's assistant through two paired people, a_ and b_, with fake_ answering in place
// of a provider. A test sets the consents, writes some material, queues a reply and then calls
// ai.assist or task.talk. An "ok" means that the work has started, so the outcome is read from a
// later room state in which busy is false. What left the relay is checked through fake_.seen() and
// material(). Variants of the fixture set daily_limit_ or tls_ before Assistant::SetUp, which
// copies both into the options.
constexpr const char* kKey = "sk-test-0123456789";

class Assistant : public testing::RoomFixture {
 protected:
  void SetUp() override {
    key_dir_ = testing::make_temp_dir();
    // The key is padded on purpose: the relay has to trim it, as a later test compares the
    // authorization header exactly. The temporary stream closes at the end of this statement, so
    // the file is complete before the fixture starts.
    std::ofstream(key_dir_ + "/key") << "  " << kKey << "\n";
    assistant_.key_file = key_dir_ + "/key";
    std::string plain = fake_.endpoint();
    assistant_.endpoint = (tls_ ? "https://" + plain.substr(plain.find("://") + 3) : plain) + "/v1/";
    assistant_.model = "test-model";
    // Short enough for the test with a stuck provider to wait it out.
    assistant_.timeout = std::chrono::milliseconds(1500);
    assistant_.daily_limit = daily_limit_;
    RoomFixture::SetUp();
  }
  void TearDown() override {
    // Some tests end with a reply still held back, so it is let go before the fixture is taken
    // down.
    fake_.release();
    RoomFixture::TearDown();
    std::filesystem::remove_all(key_dir_);
  }

  void both_allow_chat() {
    // The first flag lets the assistant read the shared chat and memories, the second allows
    // private task talks. The two are independent, and tests below turn on one without the other.
    consent(*a_, true, true);
    consent(*b_, true, true);
  }

  // The material of the last request the service received: the JSON between the block's markers.
  json material(std::size_t index) {
    // The index counts requests from zero in the order they arrived. A request that is not there,
    // or a block without its marker lines, gives null, so the comparison in the test fails.
    auto seen = fake_.seen();
    if (seen.size() <= index) return json();
    std::string block = seen[index].body["messages"][1]["content"];
    auto first = block.find('\n'), last = block.rfind('\n');
    if (first == std::string::npos || last <= first) return json();
    return json::parse(block.substr(first + 1, last - first - 1), nullptr, false);
  }

  // An idle room says that the work has ended, not how. Callers still have to look at error,
  // suggestions or chat.
  json settled(testing::Person& who) {
    return who.room_where([](const json& r) { return r["busy"] == false; });
  }

  // Constructed with the fixture, so its endpoint is already known when SetUp writes the options.
  FakeChatCompletions fake_;
  std::string key_dir_;
  std::int64_t daily_limit_ = 20;
  bool tls_ = false;
};

using NoAssistant = testing::RoomFixture;  // no key file

TEST_F(NoAssistant, WithoutAKeyTheAssistantIsNotOffered) {
  // Both consents and a message are in place, so the missing key is the one thing left to explain
  // the refusals.
  consent(*a_, true, true);
  consent(*b_, true, true);
  say(*a_, "我们周末去爬山吧");
  EXPECT_EQ(a_->room()["aiReady"], false);
  EXPECT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "memory"}}), "AI_UNCONFIGURED");
  ASSERT_EQ(a_->call({{"op", "task.create"}, {"goal", "聊聊"}}), "ok");
  EXPECT_EQ(a_->call({{"op", "task.talk"}, {"id", a_->room()["tasks"][0]["id"]}, {"text", "你好"}}), "AI_UNCONFIGURED");
}

TEST_F(Assistant, ItWorksOnlyWithBothConsentsAndSomethingToRead) {
  EXPECT_EQ(a_->room()["aiReady"], true);
  EXPECT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "memory"}}), "AI_PERMISSION");
  consent(*a_, true, false);
  // One partner's consent is not enough. Permission is also checked before material: the room is
  // empty here, yet AI_NO_CONTEXT appears only once both have agreed.
  EXPECT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "memory"}}), "AI_PERMISSION");
  consent(*b_, true, false);
  EXPECT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "memory"}}), "AI_NO_CONTEXT");
  EXPECT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "recall"}}), "AI_NO_CONTEXT");
  // Refused calls neither reach the provider nor use up the quota.
  EXPECT_TRUE(fake_.seen().empty());
  EXPECT_EQ(a_->room()["quota"]["used"], 0);
}

TEST_F(Assistant, MemorySuggestionsComeFromTheLatestFortyMessagesAndConfirmedMemoriesOnly) {
  both_allow_chat();
  std::vector<std::string> ids;
  // Even numbers are written by A and odd ones by B.
  for (int i = 0; i < 45; ++i) ids.push_back(say(i % 2 ? *b_ : *a_, "消息" + std::to_string(i)));
  ASSERT_EQ(a_->call({{"op", "memory.propose"}, {"text", "我们都爱吃辣"}}), "ok");
  ASSERT_EQ(b_->call({{"op", "memory.accept"}, {"id", a_->room()["memories"][0]["id"]}}), "ok");
  ASSERT_EQ(b_->call({{"op", "memory.propose"}, {"text", "还没确认的小秘密"}}), "ok");

  // The first suggestion names a given message, an unknown id and ids[0], which exists but is too
  // old to have been given; only ids[44] survives. The second has no text and the third no source,
  // so both are dropped without spoiling the first.
  json answer = {{"suggestions",
                  {{{"text", "  我们都喜欢周末散步 "}, {"sources", {ids[44], random_uuid(), ids[0]}}},
                   {{"text", ""}, {"sources", {ids[44]}}},
                   {{"text", "没有来源的建议"}, {"sources", json::array()}}}}};
  fake_.queue({200, answer.dump()});
  ASSERT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "memory"}}), "ok");
  // A asked, but the result is read from B's room: suggestions belong to the pair.
  json room = settled(*b_);
  ASSERT_TRUE(room.contains("suggestions")) << room.dump();
  EXPECT_EQ(room["suggestions"],
            (json{{{"kind", "memory"}, {"text", "我们都喜欢周末散步"}, {"sources", {ids[44]}}}}));
  EXPECT_EQ(room["quota"], (json{{"used", 1}, {"limit", 20}}));
  EXPECT_FALSE(room.contains("error"));

  auto seen = fake_.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/v1/chat/completions");
  EXPECT_EQ(seen[0].authorization, std::string("Bearer ") + kKey);
  EXPECT_EQ(seen[0].body["model"], "test-model");
  EXPECT_EQ(seen[0].body["response_format"]["type"], "json_object");
  json given = material(0);
  // Of 45 messages the latest forty are sent, so the first one given is number 5.
  EXPECT_EQ(ids_of(given["chat"]), std::vector<std::string>(ids.begin() + 5, ids.end()));
  EXPECT_EQ(given["chat"][0]["from"], "B");  // message 5 is B's; A asked
  EXPECT_EQ(given["memories"], json::array({"我们都爱吃辣"}));

  // Proposing the suggestion takes it off the list for both.
  ASSERT_EQ(b_->call({{"op", "memory.propose"}, {"text", "我们都喜欢周末散步"}}), "ok");
  // The proposal carries no reference to the suggestion, so the match is made on the text. With
  // its last entry gone, the list disappears from the room altogether.
  EXPECT_FALSE(a_->room().contains("suggestions"));
}

TEST_F(Assistant, DaySuggestionsMustBeValidDaysFromTheChat) {
  both_allow_chat();
  std::string source = say(*a_, "我生日是三月十四号");
  json day = {{"title", "她的生日"}, {"date", "2027-03-14"}, {"kind", "birthday"}, {"annual", true}, {"remind", 3}};
  // An otherwise valid day with a member too many, which is enough to have it dropped.
  json with_id = day;
  with_id["id"] = random_uuid();
  // Only the first of the four fits. The others have a date that does not exist, a yearly repeat
  // on a kind that may not have one, and an extra id.
  json answer = {{"suggestions",
                  {{{"day", day}, {"sources", {source}}},
                   {{"day", {{"title", "见面"}, {"date", "2027-02-30"}, {"kind", "meet"}, {"annual", false}, {"remind", 1}}},
                    {"sources", {source}}},
                   {{"day", {{"title", "在一起"}, {"date", "2026-01-01"}, {"kind", "together"}, {"annual", true}, {"remind", 0}}},
                    {"sources", {source}}},
                   {{"day", with_id}, {"sources", {source}}}}}};
  // The answer comes wrapped in a Markdown code fence, which the reader has to remove before
  // parsing.
  fake_.queue({200, "```json\n" + answer.dump() + "\n```"});
  ASSERT_EQ(b_->call({{"op", "ai.assist"}, {"purpose", "dates"}}), "ok");
  json room = settled(*a_);
  EXPECT_EQ(room["suggestions"], (json{{{"kind", "day"}, {"day", day}, {"sources", {source}}}}));
  EXPECT_EQ(material(0)["chat"][0]["from"], "B");  // B asked, A wrote it
}

TEST_F(Assistant, ARecallIsAnAnswerInTheChatThatGoesWithWhatItCites) {
  both_allow_chat();
  std::string cited = say(*b_, "还记得去年海边的日落吗");
  std::string other = say(*a_, "记得！");
  fake_.queue({200, json{{"text", "可以从海边的日落聊起"}, {"citations", {cited, random_uuid()}}}.dump()});
  ASSERT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "recall"}}), "ok");
  // Waits for the answer as a third message after the two written by the partners.
  json room = b_->room_where([](const json& r) { return r["chat"].size() == 3; });
  json answer = room["chat"][2];
  EXPECT_EQ(answer["sender"], "assistant");
  EXPECT_EQ(answer["text"], "可以从海边的日落聊起");
  EXPECT_EQ(answer["citations"], json::array({cited}));

  // Either partner may delete the assistant's answer; deleting what it cites takes it along.
  fake_.queue({200, json{{"text", "再试一次"}, {"citations", {cited}}}.dump()});
  ASSERT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "recall"}}), "ok");
  room = settled(*a_);
  // Two messages from the partners plus two recall answers.
  ASSERT_EQ(room["chat"].size(), 4u);
  EXPECT_EQ(a_->call({{"op", "chat.delete"}, {"id", room["chat"][2]["id"]}}), "ok");
  // The first answer is already deleted. Removing the cited message takes the second along, so of
  // the four only A's message remains.
  EXPECT_EQ(b_->call({{"op", "chat.delete"}, {"id", cited}}), "ok");
  EXPECT_EQ(ids_of(a_->room()["chat"]), std::vector<std::string>{other});
}

// The failure table below makes two calls a case, more than the default day's quota allows.
class LargeQuota : public Assistant {
 protected:
  void SetUp() override {
    // Eleven cases with two calls each make 22, above the usual 20.
    daily_limit_ = 40;
    Assistant::SetUp();
  }
};

TEST_F(LargeQuota, ProviderFailuresShowAsTheRoomsErrorAndStillCount) {
  both_allow_chat();
  say(*a_, "我们下周见面吧");
  struct Case {
    // A reply's second member is the assistant's text. The third is a complete response body, used
    // where the envelope itself is what is wrong.
    FakeChatCompletions::Reply reply;
    std::string code;
  };
  // Answers that would be read but for a member nested deeper than any text from outside may be.
  const std::string too_deep = std::string(200, '[') + std::string(200, ']');
  const std::string no_suggestions = json{{"suggestions", json::array()}}.dump();
  // Inserting at position 1 puts the extra member right behind the opening brace:
  // {"extra":[[...]],"choices":...}. Here the depth is in the envelope; another case has it in the
  // assistant's own text, since both are parsed.
  const std::string deep_reply = json{{"choices", {{{"message", {{"role", "assistant"}, {"content", no_suggestions}}}}}}}
                                     .dump()
                                     .insert(1, R"("extra":)" + too_deep + ",");
  const std::vector<Case> cases = {
      {{200, "这不是 JSON"}, "AI_RESPONSE_INVALID"},
      {{200, "", deep_reply}, "AI_RESPONSE_INVALID"},
      {{200, std::string(no_suggestions).insert(1, R"("extra":)" + too_deep + ",")}, "AI_RESPONSE_INVALID"},
      {{200, json{{"suggestions", "none"}}.dump()}, "AI_RESPONSE_INVALID"},
      {{200, json{{"suggestions", {{{"text", "无来源"}, {"sources", {random_uuid()}}}}}}.dump()}, "AI_RESPONSE_INVALID"},
      {{200, "", R"({"choices":[]})"}, "AI_RESPONSE_INVALID"},
      {{200, "", "<html>gateway</html>"}, "AI_RESPONSE_INVALID"},
      {{401, "", R"({"error":"bad key"})"}, "AI_AUTH"},
      {{402, "", R"({"error":"no balance"})"}, "AI_BALANCE"},
      {{429, "", R"({"error":"slow down"})"}, "AI_RATE_LIMIT"},
      {{503, "", R"({"error":"down"})"}, "AI_UNAVAILABLE"},
  };
  int used = 0;
  for (const auto& c : cases) {
    fake_.queue(c.reply);
    ASSERT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "memory"}}), "ok");
    // The quota is charged for a started call whether or not it succeeds.
    ++used;
    // Shared work shows its error to both partners, not just to the one who asked.
    for (testing::Person* who : {a_.get(), b_.get()}) {
      json room = who->room_where([&](const json& r) { return r["busy"] == false && r.contains("error"); });
      EXPECT_EQ(room.value("error", ""), c.code) << c.reply.content << c.reply.raw_body;
      EXPECT_EQ(room["quota"]["used"], used);
      EXPECT_FALSE(room.contains("suggestions"));
    }
    // The next start clears the line.
    fake_.queue({200, json{{"suggestions", json::array()}}.dump()});
    ASSERT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "memory"}}), "ok");
    ++used;
    // An empty list counts as success, so neither the old error nor a new one is left.
    EXPECT_FALSE(a_->room_where([](const json& r) { return r["busy"] == false; }).contains("error"));
  }
}

TEST_F(Assistant, AStuckProviderTimesOutAndTheLoopKeepsServing) {
  both_allow_chat();
  say(*a_, "在吗");
  // The last member holds the reply back, so the relay's own time-out has to end the wait.
  fake_.queue({200, json{{"suggestions", json::array()}}.dump(), "", true});
  ASSERT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "memory"}}), "ok");
  EXPECT_EQ(a_->room()["busy"], true);
  EXPECT_EQ(b_->room()["busy"], true);
  // While it waits the relay answers everything else, and refuses a second job.
  EXPECT_EQ(b_->call({{"op", "ai.assist"}, {"purpose", "dates"}}), "AI_BUSY");
  say(*b_, "在的");
  json room = a_->room_where([](const json& r) { return r["busy"] == false; });
  EXPECT_EQ(room.value("error", ""), "AI_UNAVAILABLE");
  // The message sent during the wait is there too: the pending call did not hold up the chat.
  EXPECT_EQ(room["chat"].size(), 2u);
}

TEST_F(Assistant, WithdrawingTheConsentCancelsTheRunningWork) {
  both_allow_chat();
  say(*a_, "我们的秘密基地");
  std::string source = a_->room()["chat"][0]["id"];
  fake_.queue({200, json{{"suggestions", {{{"text", "秘密基地"}, {"sources", {source}}}}}}.dump(), "", true});
  ASSERT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "memory"}}), "ok");
  // Makes sure that the request is already with the provider, so the withdrawal meets work that is
  // really running.
  ASSERT_TRUE(fake_.wait_for_requests(1));
  // B withdraws although A asked. Shared material needs both consents for as long as the work
  // runs, not just at its start.
  consent(*b_, false, true);
  for (testing::Person* who : {a_.get(), b_.get()}) {
    json room = who->room();
    // Read without waiting for a later state: the cancellation takes effect together with the
    // consent change.
    EXPECT_EQ(room["busy"], false);
    EXPECT_EQ(room.value("error", ""), "AI_CANCELLED");
  }
  fake_.release();
  // Whatever the provider says afterwards is dropped.
  consent(*b_, true, true);
  // This reply suggests nothing, so a suggestion in the room afterwards could only stem from the
  // cancelled call.
  fake_.queue({200, json{{"suggestions", json::array()}}.dump()});
  ASSERT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "dates"}}), "ok");
  json room = settled(*a_);
  EXPECT_FALSE(room.contains("suggestions"));
  EXPECT_FALSE(room.contains("error"));
}

TEST_F(Assistant, DeletingTheMaterialCancelsTheWork) {
  both_allow_chat();
  std::string message = say(*a_, "删掉我");
  fake_.queue({200, json{{"suggestions", {{{"text", "删掉我"}, {"sources", {message}}}}}}.dump(), "", true});
  ASSERT_EQ(b_->call({{"op", "ai.assist"}, {"purpose", "memory"}}), "ok");
  // The deleted message was part of what B's job was given, so the job ends even though someone
  // else started it.
  ASSERT_EQ(a_->call({{"op", "chat.delete"}, {"id", message}}), "ok");
  json room = b_->room();
  EXPECT_EQ(room["busy"], false);
  EXPECT_EQ(room.value("error", ""), "AI_CANCELLED");
}

class OverTls : public Assistant {
 protected:
  void SetUp() override {
    tls_ = true;
    Assistant::SetUp();
  }
};

TEST_F(OverTls, AServiceThatDoesNotCompleteTheTlsHandshakeIsUnavailable) {
  both_allow_chat();
  say(*a_, "你好");
  // The start succeeds because the connection is made afterwards; its failure shows in the room,
  // with the same code as a time-out.
  ASSERT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "memory"}}), "ok");
  json room = a_->room_where([](const json& r) { return r["busy"] == false; });
  EXPECT_EQ(room.value("error", ""), "AI_UNAVAILABLE");
  // The stand-in speaks plain HTTP: whatever reached it was a TLS greeting, never the request.
  for (const auto& seen : fake_.seen()) EXPECT_TRUE(seen.authorization.empty());
}

class SmallQuota : public Assistant {
 protected:
  void SetUp() override {
    daily_limit_ = 2;
    Assistant::SetUp();
  }
};

TEST_F(SmallQuota, TheDailyQuotaIsSharedByThePairAndRenewsNextDay) {
  both_allow_chat();
  say(*a_, "今天好累");
  // One call from each partner uses up the limit of two. Each has to settle before the next, or
  // that one would be refused as AI_BUSY.
  for (testing::Person* who : {a_.get(), b_.get()}) {
    fake_.queue({200, json{{"suggestions", json::array()}}.dump()});
    ASSERT_EQ(who->call({{"op", "ai.assist"}, {"purpose", "memory"}}), "ok");
    settled(*who);
  }
  EXPECT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "memory"}}), "AI_QUOTA");
  ASSERT_EQ(a_->call({{"op", "task.create"}, {"goal", "聊聊"}}), "ok");
  std::string task = a_->room()["tasks"][0]["id"];
  // Private talks draw on the same quota as the shared purposes.
  EXPECT_EQ(a_->call({{"op", "task.talk"}, {"id", task}, {"text", "帮帮我"}}), "AI_QUOTA");
  EXPECT_EQ(b_->room()["quota"], (json{{"used", 2}, {"limit", 2}}));
  shift_clock(room::kDayMs);
  // Fetches the room again so that its quota is counted for the new day.
  a_->refresh();
  EXPECT_EQ(a_->room()["quota"]["used"], 0);
  fake_.queue({200, json{{"suggestions", json::array()}}.dump()});
  EXPECT_EQ(a_->call({{"op", "ai.assist"}, {"purpose", "memory"}}), "ok");
}

TEST_F(Assistant, PrivateTalkStaysWithTheTalker) {
  consent(*a_, true, true);
  // B allows task talks but not the reading of shared material. A's consent alone does not open
  // the memories.
  consent(*b_, false, true);
  ASSERT_EQ(a_->call({{"op", "memory.propose"}, {"text", "我们都爱看海"}}), "ok");
  ASSERT_EQ(b_->call({{"op", "memory.accept"}, {"id", a_->room()["memories"][0]["id"]}}), "ok");
  ASSERT_EQ(a_->call({{"op", "task.create"}, {"goal", "想道歉"}}), "ok");
  std::string task = a_->room()["tasks"][0]["id"];

  fake_.queue({200, "先说说你最在意的是什么？"});
  ASSERT_EQ(a_->call({{"op", "task.talk"}, {"id", task}, {"text", "  我那天说话太冲了 "}}), "ok");
  json mine = a_->room_where([&](const json& r) { return r["busy"] == false; });
  EXPECT_EQ(mine["tasks"][0]["turns"], (json{{{"role", "user"}, {"text", "我那天说话太冲了"}},
                                             {{"role", "assistant"}, {"text", "先说说你最在意的是什么？"}}}));
  auto seen = fake_.seen();
  ASSERT_EQ(seen.size(), 1u);
  // A talk is answered in plain text, so no JSON format is requested, unlike for suggestions.
  EXPECT_EQ(seen[0].body.value("response_format", json()).is_null(), true);
  std::string system = seen[0].body["messages"][0]["content"];
  std::string background = seen[0].body["messages"][1]["content"];
  EXPECT_EQ(seen[0].body["messages"][1]["role"], "user");
  EXPECT_EQ(system.find("想道歉"), std::string::npos);  // the goal is data, never the system's word
  EXPECT_NE(background.find("想道歉"), std::string::npos);
  // B has not let the assistant read the memories, so the talk goes without them.
  EXPECT_EQ(seen[0].body.dump().find("我们都爱看海"), std::string::npos);
  // Until the invitation, B does not even see that the task exists.
  EXPECT_EQ(b_->room()["tasks"], json::array());

  // The invitation brings a goal of its own, worded for the partner. It is this one that the
  // assistant is given in B's talk below.
  ASSERT_EQ(a_->call({{"op", "task.invite"}, {"id", task}, {"goal", "想聊聊那天"}}), "ok");
  ASSERT_EQ(b_->call({{"op", "task.respond"}, {"id", task}, {"accept", true}}), "ok");
  json theirs = b_->room()["tasks"][0];
  EXPECT_EQ(theirs["turns"], json::array());  // A's talk is not B's to read

  consent(*b_, true, true);
  fake_.queue({200, "听起来你也有委屈。"});
  ASSERT_EQ(b_->call({{"op", "task.talk"}, {"id", task}, {"text", "我也有不对"}}), "ok");
  theirs = b_->room_where([](const json& r) { return r["busy"] == false; })["tasks"][0];
  EXPECT_EQ(texts_of(theirs["turns"]), (std::vector<std::string>{"我也有不对", "听起来你也有委屈。"}));
  // Both take part in the same task now, but each room shows the turns of its owner alone.
  EXPECT_EQ(a_->room()["tasks"][0]["turns"].size(), 2u);  // still only A's own
  seen = fake_.seen();
  ASSERT_EQ(seen.size(), 2u);
  std::string second = seen[1].body.dump();
  // A's words are kept from the provider as well when B talks, so an answer to B cannot give them
  // away.
  EXPECT_EQ(second.find("我那天说话太冲了"), std::string::npos);
  EXPECT_NE(second.find("我们都爱看海"), std::string::npos);  // now both allow it
  EXPECT_NE(second.find("想聊聊那天"), std::string::npos);
}

TEST_F(Assistant, TalkNeedsTheTalkersConsentAndAFailedTalkStoresNothing) {
  consent(*a_, false, false);
  ASSERT_EQ(a_->call({{"op", "task.create"}, {"goal", "想道歉"}}), "ok");
  std::string task = a_->room()["tasks"][0]["id"];
  EXPECT_EQ(a_->call({{"op", "task.talk"}, {"id", task}, {"text", "你好"}}), "AI_PERMISSION");
  // B has not been invited, so the task is treated as invalid for B instead of raising the
  // question of consent.
  EXPECT_EQ(b_->call({{"op", "task.talk"}, {"id", task}, {"text", "你好"}}), "ROOM_INVALID");
  consent(*a_, false, true);
  // Trimmed, this reply is empty, which counts as an invalid answer.
  fake_.queue({200, "   "});
  ASSERT_EQ(a_->call({{"op", "task.talk"}, {"id", task}, {"text", "你好"}}), "ok");
  json mine = a_->room_where([](const json& r) { return r["busy"] == false; });
  EXPECT_EQ(mine.value("error", ""), "AI_RESPONSE_INVALID");
  // The talker's own text is not kept either: question and answer are stored together or not at
  // all.
  EXPECT_EQ(mine["tasks"][0]["turns"], json::array());
  EXPECT_FALSE(b_->room().contains("error"));  // a private talk's failure is the talker's

  // Turning the task consent off stops one's own running talk.
  fake_.queue({200, "好的", "", true});
  ASSERT_EQ(a_->call({{"op", "task.talk"}, {"id", task}, {"text", "再试"}}), "ok");
  // The count includes the failed talk above, so two means that this second request has arrived.
  ASSERT_TRUE(fake_.wait_for_requests(2));
  consent(*a_, false, false);
  mine = a_->room();
  EXPECT_EQ(mine["busy"], false);
  EXPECT_EQ(mine.value("error", ""), "AI_CANCELLED");
}

TEST_F(Assistant, APrivateTalkHasAtMostTwelveTurns) {
  consent(*a_, false, true);
  ASSERT_EQ(a_->call({{"op", "task.create"}, {"goal", "想道歉"}}), "ok");
  std::string task = a_->room()["tasks"][0]["id"];
  // Each exchange stores two turns, the question and the answer, so half the maximum fills the
  // talk.
  for (int i = 0; i < room::kTaskTurnsMax / 2; ++i) {
    fake_.queue({200, "回答" + std::to_string(i)});
    ASSERT_EQ(a_->call({{"op", "task.talk"}, {"id", task}, {"text", "问" + std::to_string(i)}}), "ok");
    // After round i there are 2 * i + 2 turns. Waiting for them also keeps the next question from
    // meeting a busy assistant.
    a_->room_where([&](const json& r) { return r["tasks"][0]["turns"].size() == static_cast<std::size_t>(2 * i + 2); });
  }
  // No reply is queued, as the limit has to be noticed before the provider is asked.
  EXPECT_EQ(a_->call({{"op", "task.talk"}, {"id", task}, {"text", "还有"}}), "ROOM_LIMIT");
}

}  // namespace
}  // namespace nookling::relay

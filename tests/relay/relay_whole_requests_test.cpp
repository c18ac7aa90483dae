// A request happens whole or not at all and is always answered with its rid, and records the
// relay kept but finds damaged (mistyped members, bytes that are not UTF-8) never stop either
// partner's states and answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "room_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using testing::texts_of;

class WholeRequests : public testing::RoomFixture {
 protected:
  // The clock fails on demand: whatever reads it inside a request throws, as a fault would.
  void configure(ServerOptions& options) override {
    options.clock = [this] {
      if (clock_fails_) throw std::runtime_error("the clock failed");
      return system_now();
    };
  }

  void exec(const std::string& sql) { ASSERT_TRUE(admin_storage_->database().exec(sql)) << sql; }
  std::int64_t count(const std::string& sql) {
    auto s = admin_storage_->database().prepare(sql);
    return s.step() ? s.integer(0) : -1;
  }

  // Every way a partner uses the room still works, and each answer finds its request.
  void both_partners_carry_on(const std::string& label) {
    SCOPED_TRACE(label);
    for (auto* who : {a_.get(), b_.get()}) {
      who->refresh();
      EXPECT_TRUE(who->room().is_object());
      EXPECT_TRUE(who->state().contains("peerProfile"));
    }
    const std::string memory = "记得 " + label;
    ASSERT_EQ(b_->call({{"op", "memory.propose"}, {"text", memory}}), "ok");
    a_->room_where([&](const json& room) {
      auto texts = texts_of(room["memories"]);
      return std::find(texts.begin(), texts.end(), memory) != texts.end();
    });
    std::string message = say(*a_, "hello " + label);
    EXPECT_EQ(a_->call({{"op", "chat.delete"}, {"id", message}}), "ok");
    EXPECT_EQ(a_->call({{"op", "action.send"}, {"id", random_uuid()}, {"kind", "note"}, {"text", "hi"}}), "ok");
    EXPECT_TRUE(b_->client().expect("letters.sync"));
  }

  std::atomic<bool> clock_fails_{false};
};

TEST_F(WholeRequests, DamagedRecordsOfEveryKindLeaveBothPartnersTheirStatesAndAnswers) {
  const std::string a = a_device_.id, b = b_device_.id, pair = "'" + pair_id_ + "'";
  const std::string later = std::to_string(system_now() + 24 * 3600 * 1000);
  struct Case {
    std::string label;
    std::string damage;
  };
  const std::vector<Case> cases = {
      {"profile expires soon", "UPDATE devices SET profile = '{\"expires\":\"soon\"}' WHERE id = '" + a + "'"},
      {"profile activity 7", "UPDATE devices SET profile = '{\"activity\":7}' WHERE id = '" + b + "'"},
      {"profile expires null", "UPDATE devices SET profile = '{\"expires\":null,\"mood\":[1]}' WHERE id = '" + a + "'"},
      {"chat text not UTF-8", "INSERT INTO room_messages(id, pair, sender, text, at) VALUES('m1', " + pair + ", '" + a +
                                   "', CAST(x'e4bda0ff28' AS TEXT), " + later + ")"},
      {"citations torn", "INSERT INTO room_messages(id, pair, sender, text, at, citations) VALUES('m2', " + pair +
                             ", 'assistant', 'x', " + later + ", '{\"torn\":')"},
      {"memory text not UTF-8, time a word",
       "INSERT INTO room_memories(id, pair, creator, text, accepted, at) VALUES('mem', " + pair + ", '" + a +
           "', CAST(x'ff' AS TEXT), 1, 'soon')"},
      {"task goal not UTF-8", "INSERT INTO room_tasks(id, pair, owner, phase, goal, created, at) VALUES('t', " + pair +
                                  ", '" + a + "', 'active', CAST(x'c0' AS TEXT), " + later + ", 'x')"},
      {"suggestion mistyped", "INSERT INTO room_suggestions(id, pair, kind, record) VALUES('s1', " + pair +
                                  ", 'day', '{\"kind\":1,\"sources\":\"x\",\"day\":{\"title\":1,\"remind\":\"x\"}}')"},
      {"suggestion torn", "INSERT INTO room_suggestions(id, pair, kind, record) VALUES('s2', " + pair +
                              ", 'memory', '{\"text\":')"},
      {"letter mistyped", "INSERT INTO actions(id, pair, sender, recipient, letter, record, at, expires, phase) "
                          "VALUES('l', " + pair + ", '" + a + "', '" + b +
                              "', 1, '{\"id\":1,\"kind\":[],\"at\":\"x\",\"drawing\":\"no\"}', 1, " + later +
                              ", 'stored')"},
      {"day mistyped", "INSERT INTO shared_days(id, pair, creator, day, at) VALUES('d', " + pair + ", '" + a +
                           "', '{\"title\":7,\"remind\":\"x\",\"annual\":\"yes\"}', 1)"},
      {"pet photo profiles mistyped",
       "INSERT INTO shared_pets(pair, kind, name, creator, accepted, day, at) VALUES(" + pair + ", 'cat', '团子', '" +
           a + "', 1, '2026-01-01', 1); INSERT INTO pet_photos(id, pair, at, kind, name, decoration, profiles) "
           "VALUES('p', " + pair + ", 1, 'cat', '团子', 'none', '{\"" + a + "\":{\"expires\":\"soon\"},\"" + b +
           "\":7}')"},
      {"game questions mistyped", "INSERT INTO games(id, pair, creator, phase, questions, at, expires) VALUES('g', " +
                                      pair + ", '" + a + "', 'invited', '[1,{\"q\":2}]', 1, " + later + ")"},
  };
  // Each damage stays while the next is added: at the end, all of them at once.
  for (const auto& c : cases) {
    exec(c.damage);
    both_partners_carry_on(c.label);
  }
  // Bytes that are not UTF-8 leave as U+FFFD, the rest of the text as it was.
  json messages = a_->room()["chat"];
  ASSERT_TRUE(messages.is_array());
  bool replaced = false;
  for (const auto& m : messages) replaced = replaced || m.value("text", "") == "你\xEF\xBF\xBD(";
  EXPECT_TRUE(replaced) << messages.dump();
}

TEST_F(WholeRequests, ARefusedRequestLeavesNoneOfItsWritesAndIsAnsweredWithItsRid) {
  // memory.propose stores the memory, then drops the suggestion it came from, which fails here.
  const std::string text = "第一次旅行";
  exec("INSERT INTO room_suggestions(id, pair, kind, record) VALUES('s', '" + pair_id_ + "', 'memory', '" +
       json{{"kind", "memory"}, {"text", text}, {"sources", json::array()}}.dump() + "')");
  exec("CREATE TRIGGER refuse_drop BEFORE DELETE ON room_suggestions BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(b_->call({{"op", "memory.propose"}, {"text", text}}), "CAPACITY");
  EXPECT_EQ(count("SELECT COUNT(*) FROM room_memories"), 0);
  EXPECT_TRUE(texts_of(a_->room()["memories"]).empty());

  exec("DROP TRIGGER refuse_drop");
  EXPECT_EQ(b_->call({{"op", "memory.propose"}, {"text", text}}), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM room_memories"), 1);
}

TEST_F(WholeRequests, ARequestThatThrowsLeavesNoneOfItsWritesAndIsAnsweredWithItsRid) {
  // profile.quick reads the stored profile and the clock, which throws, before it writes.
  ASSERT_EQ(a_->call({{"op", "profile.quick"}, {"mood", "happy"}}), "ok");
  const auto updated = count("SELECT COUNT(*) FROM devices WHERE profile LIKE '%\"mood\":\"happy\"%'");
  clock_fails_ = true;
  EXPECT_EQ(a_->call({{"op", "profile.quick"}, {"mood", "tired"}}), "CAPACITY");
  clock_fails_ = false;
  EXPECT_EQ(count("SELECT COUNT(*) FROM devices WHERE profile LIKE '%\"mood\":\"happy\"%'"), updated);
  both_partners_carry_on("after a failure");
}

TEST_F(WholeRequests, AStateThatCannotBeBuiltIsLeftOutAndTheRelayCarriesOn) {
  // dnd.set writes and is answered; the states it makes out of date are built when the sockets
  // can take them, and that reads the clock, which throws.
  clock_fails_ = true;
  EXPECT_EQ(a_->call({{"op", "dnd.set"}, {"value", true}}), "ok");
  EXPECT_EQ(count("SELECT COUNT(*) FROM devices WHERE dnd != 0"), 1);
  clock_fails_ = false;
  both_partners_carry_on("after a state that could not be built");
}

}  // namespace
}  // namespace nookling::relay

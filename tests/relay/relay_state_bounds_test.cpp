// Every list a client is sent whole stays within its bytes as sent, whatever the store holds:
// texts full of control characters (six bytes each when written) and more rows than the
// requests would ever let in. The newest always stays.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "relay/core/bounded_list.h"
#include "relay/days/day_store.h"
#include "relay/pet/pet_rules.h"
#include "relay/pet/pet_store.h"
#include "relay/room/room_limits.h"
#include "relay/room/room_store.h"
#include "room_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using testing::Person;

// A text of `units` control characters: the most bytes as sent for its length.
std::string controls(std::size_t units) { return std::string(units, '\x01'); }

TEST(BoundedList, KeepsTheNewestThatFitAndNothingOlderThanWhatIsLeftOut) {
  struct Case {
    const char* name;
    std::vector<std::size_t> texts;  // lengths of the items' texts, newest first
    std::size_t bound;
    std::size_t kept;
  };
  // An item {"t":"..."} takes its text and 8 bytes, and one more for the comma after the first.
  const Case cases[] = {
      {"all fit", {10, 10, 10}, 2 + 18 + 19 + 19, 3},
      {"one byte short", {10, 10, 10}, 2 + 18 + 19 + 18, 2},
      {"a large one stops the older small ones", {10, 100, 1}, 2 + 18 + 19 + 10, 1},
      {"not even the first", {10}, 19, 0},
  };
  for (const auto& c : cases) {
    BoundedList list(c.bound);
    for (auto length : c.texts) list.offer(json{{"t", std::string(length, 'x')}});
    EXPECT_EQ(list.size(), c.kept) << c.name;
    EXPECT_EQ(list.full(), c.kept < c.texts.size()) << c.name;
    auto sent = std::move(list).newest_first();
    EXPECT_LE(sent_size(sent), c.bound) << c.name;
  }
  // Escapes count: one control character is sent as six bytes.
  EXPECT_EQ(sent_size(json(controls(3))), 2u + 3 * 6);
}

class StateBounds : public testing::RoomFixture {
 protected:
  Database& db() { return admin_storage_->database(); }
  std::string a() const { return a_device_.id; }
  std::string b() const { return b_device_.id; }
};

// The pairing a case fills.
struct Target {
  Database& db;
  std::string pair, a, b;
};

struct PartCase {
  const char* name;
  std::size_t bound;
  // Writes more than fits into the store; returns the id of the newest item.
  std::function<std::string(const Target&)> fill;
  // The list in A's state, and whether it lists the newest first.
  std::function<json(const json& state)> list;
  bool newest_first = false;
};

TEST_F(StateBounds, EveryListOfAStateStaysWithinItsBytes) {
  const PartCase cases[] = {
      {"chat", room::kMessageListBytesMax,
       [](const Target& t) {
         std::string id;
         RoomStore store(t.db);
         for (int i = 0; i < 40; ++i)
           EXPECT_TRUE(store.add_message(t.pair, {id = random_uuid(), t.a, controls(room::kMessageTextMax), i + 1, {}}));
         return id;
       },
       [](const json& s) { return s["room"]["chat"]; }},
      {"memories", room::kMemoryListBytesMax,
       [](const Target& t) {
         std::string id;
         RoomStore store(t.db);
         for (int i = 0; i < 60; ++i)
           EXPECT_TRUE(store.add_memory(t.pair, {id = random_uuid(), t.a, controls(room::kMemoryTextMax), i % 2 == 0,
                                                     i + 1}));
         return id;
       },
       [](const json& s) { return s["room"]["memories"]; }},
      {"tasks", room::kTaskListBytesMax,
       [](const Target& t) {
         std::string id;
         RoomStore store(t.db);
         for (int i = 0; i < 16; ++i) {
           TaskRow task;
           task.id = id = random_uuid();
           task.pair = t.pair;
           task.owner = t.a;
           task.phase = "active";
           task.goal = controls(room::kGoalTextMax);
           task.created = task.at = task.invited = i + 1;
           task.proposal_from = t.b;
           task.proposal = controls(room::kAgreementTextMax);
           EXPECT_TRUE(store.add_task(task));
           for (int s = 0; s < room::kTaskSharesMax; ++s)
             EXPECT_TRUE(store.add_share(task.id, {t.b, controls(room::kShareTextMax)}));
           EXPECT_TRUE(store.add_turns(task.id, t.a, std::vector<TurnRow>(6, {"user", controls(room::kMessageTextMax)})));
         }
         return id;
       },
       [](const json& s) { return s["room"]["tasks"]; }, true},
      {"a task's private turns", room::kTaskTurnsBytesMax,
       [](const Target& t) {
         RoomStore store(t.db);
         TaskRow task;
         task.id = random_uuid();
         task.pair = t.pair;
         task.owner = t.a;
         task.phase = "active";
         task.goal = "plan a walk";
         task.created = task.at = task.invited = 1;
         EXPECT_TRUE(store.add_task(task));
         std::vector<TurnRow> turns;
         for (int i = 0; i < 40; ++i) turns.push_back({"user", std::to_string(i) + controls(room::kMessageTextMax - 2)});
         EXPECT_TRUE(store.add_turns(task.id, t.a, turns));
         return std::string();  // turns have no ids: the newest is checked by its text
       },
       [](const json& s) { return s["room"]["tasks"][0]["turns"]; }},
      {"suggestions", room::kSuggestionListBytesMax,
       [](const Target& t) {
         std::vector<json> records;
         for (int i = 0; i < room::kSuggestionsMax; ++i)
           records.push_back({{"id", random_uuid()}, {"kind", "memory"}, {"text", controls(4000)}, {"sources", json::array()}});
         EXPECT_TRUE(RoomStore(t.db).replace_suggestions(t.pair, "memory", records));
         return records.back()["id"].get<std::string>();
       },
       [](const json& s) { return s["room"]["suggestions"]; }},
      {"days", room::kDayListBytesMax,
       [](const Target& t) {
         std::string id;
         DayStore store(t.db);
         for (int i = 0; i < 200; ++i) {
           json day = {{"title", controls(room::kDayTitleMax)}, {"date", "2027-02-14"}, {"kind", "meet"},
                       {"annual", false}, {"remind", 0}};
           EXPECT_TRUE(store.add(t.pair, {id = random_uuid(), t.a, day, false, i + 1}));
         }
         return id;
       },
       [](const json& s) { return s["days"]; }},
      {"the pet's album", pet::kPhotoListBytesMax,
       [](const Target& t) {
         PetStore store(t.db);
         PetRow pet;
         pet.kind = "cat";
         pet.name = "Mochi";
         pet.creator = t.a;
         pet.accepted = true;
         EXPECT_TRUE(store.adopt(t.pair, pet));
         std::string id;
         json profile = {{"nickname", controls(500)}};
         for (int i = 0; i < 40; ++i)
           EXPECT_TRUE(store.add_photo(t.pair,
                                       {id = random_uuid(), i + 1, "cat", "Mochi", "none", {{t.a, profile}, {t.b, profile}}},
                                       1000));
         return id;
       },
       [](const json& s) { return s["room"]["pet"]["photos"]; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on a clean room: what an earlier case wrote is gone with the pairing's rows.
    for (const char* table : {"room_messages", "room_memories", "room_tasks", "room_suggestions", "shared_days",
                              "pet_photos", "shared_pets"})
      ASSERT_TRUE(db().exec(std::string("DELETE FROM ") + table));
    std::string newest = c.fill(Target{db(), pair_id_, a(), b()});
    a_->refresh();
    (void)a_->room();
    json list = c.list(a_->state());
    ASSERT_TRUE(list.is_array()) << list.dump().substr(0, 200);
    ASSERT_FALSE(list.empty());
    EXPECT_LE(sent_size(list), c.bound);
    EXPECT_GT(sent_size(list), c.bound / 2);  // filled, not emptied
    const json& newest_item = c.newest_first ? list.front() : list.back();
    if (!newest.empty()) EXPECT_EQ(newest_item.value("id", ""), newest);
    else EXPECT_EQ(newest_item.value("text", "").substr(0, 2), "39");
  }
}

class MailboxBound : public testing::RoomFixture {
 protected:
  MailboxBound() { limits_.mailbox_bytes = 64 * 1024; }
};

TEST_F(MailboxBound, TheMailboxIsSentWithinItsBytesWhateverItHolds) {
  // More than the limit, as a larger limit of before would have let in.
  std::string newest;
  for (int i = 0; i < 40; ++i) {
    ActionRow row;
    row.id = newest = random_uuid();
    row.pair = pair_id_;
    row.sender = a_device_.id;
    row.recipient = b_device_.id;
    row.letter = true;
    row.at = system_now() + i;
    row.expires = row.at + 60'000'000;
    row.phase = "shown";
    row.record = {{"id", row.id}, {"pairId", pair_id_}, {"kind", "note"}, {"at", row.at}, {"expires", row.expires},
                  {"text", controls(480)}};
    ASSERT_TRUE(admin_storage_->add_action(row));
  }
  auto client = log_in(b_device_);
  auto sync = client->expect("letters.sync");
  ASSERT_TRUE(sync) << sync.error();
  const json& actions = sync.value()["actions"];
  ASSERT_FALSE(actions.empty());
  EXPECT_LT(actions.size(), 40u);
  EXPECT_LE(sent_size(actions), static_cast<std::size_t>(limits_.mailbox_bytes));
  EXPECT_EQ(actions.back()["id"], newest);
  // What is read is told of the letters sent, and of no other.
  EXPECT_EQ(sync.value()["reads"].size(), actions.size());
  EXPECT_EQ(sync.value()["reads"].back(), newest);
}

}  // namespace
}  // namespace nookling::relay

// JSON the relay stored, read back: one reader for every store. A damaged value is an error
// naming the record; each store then leaves that part out and keeps the rest of the row.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "relay/days/day_store.h"
#include "relay/game/game_store.h"
#include "relay/pet/pet_store.h"
#include "relay/core/relay_log.h"
#include "relay/room/room_store.h"
#include "relay/storage/storage.h"
#include "relay/storage/stored_json.h"
#include "relay_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;

// Gives damaged JSON to the shared readers and then to the stores built on them, checking that the
// damage stays within the value that holds it. The first tests call the readers directly:
// unreadable text becomes an error or null, and a mistyped member becomes its fallback. The later
// ones put the damage into the tables with plain SQL, past the stores' own writing methods, and
// read it back through the stores. The log's counter is a running total, so tests that check
// logging compare it before and after.
const std::string kTooDeep = std::string(200, '[') + std::string(200, ']');

TEST(StoredJson, ReadsWhatWasWrittenAndNamesWhatIsDamaged) {
  set_log_quiet(true);
  struct Case {
    std::string text;
    StoredShape shape;
    bool readable;
  };
  // A text has to parse and its outermost value has to be of the expected shape. The nested case
  // is a well-formed object, so its depth of 200 arrays is the only reason to refuse it.
  const std::vector<Case> cases = {
      {R"({"title":"生日"})", StoredShape::kObject, true},
      {R"(["a","b"])", StoredShape::kArray, true},
      {R"(["a","b"])", StoredShape::kObject, false},  // not the shape that was written
      {R"({"title":"生日"})", StoredShape::kArray, false},
      {R"({"title":"生)", StoredShape::kObject, false},  // a torn write
      {"", StoredShape::kObject, false},
      {"null", StoredShape::kObject, false},
      {R"({"x":)" + kTooDeep + "}", StoredShape::kObject, false},
      {"\xEF\xBB\xBF{}", StoredShape::kObject, false},  // the relay never writes a byte-order mark
  };
  for (const auto& c : cases) {
    auto read = read_stored_json(c.text, c.shape, "a test record");
    EXPECT_EQ(read.ok(), c.readable) << c.text;
    if (!read) {
      // The whole message is compared, so it can carry the record's name but none of the damaged
      // text.
      EXPECT_EQ(read.error(), "damaged stored record: a test record");
    }
    // The second reader gives null exactly where the first gives an error. A stored "null" counts
    // as damage too, so null has one meaning for the caller.
    EXPECT_EQ(stored_json_or_null(c.text, c.shape, "a test record").is_null(), !c.readable) << c.text;
  }
  // Items that are not strings are dropped and the others keep their order: four items become two.
  // Only a wrong outer shape, as in the object below, is an error for the whole list.
  auto strings = read_stored_strings(R"(["a",1,null,"b"])", "a list");
  ASSERT_TRUE(strings);
  EXPECT_EQ(strings.value(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(read_stored_strings(R"({"a":"b"})", "a list"));
}

TEST(StoredJson, AMistypedMemberReadsAsItsFallbackAndTheRecordIsLoggedOnce) {
  set_log_quiet(true);
  const StoredMembers members = {{"title", StoredType::kText, "?"},
                                 {"at", StoredType::kInteger, 0},
                                 {"on", StoredType::kFlag, false},
                                 {"note", StoredType::kText, nullptr},  // optional: left out when mistyped
                                 {"list", StoredType::kArray, json::array()}};
  struct Case {
    json stored;
    json read;
  };
  // Types are matched strictly, without conversion: 1 is no flag and reads as false, 1.5 is no
  // integer and reads as 0. A member that is not listed, such as extra, passes through unchanged,
  // and a value that is not an object gives null as a whole.
  const std::vector<Case> cases = {
      {{{"title", "t"}, {"at", 5}, {"on", true}, {"note", "n"}, {"list", {1}}},
       {{"title", "t"}, {"at", 5}, {"on", true}, {"note", "n"}, {"list", {1}}}},
      {{{"title", 7}, {"at", "soon"}, {"on", 1}, {"note", false}, {"list", "x"}},
       {{"title", "?"}, {"at", 0}, {"on", false}, {"list", json::array()}}},
      {{{"title", nullptr}, {"at", 1.5}, {"extra", "kept"}},
       {{"title", "?"}, {"at", 0}, {"on", false}, {"list", json::array()}, {"extra", "kept"}}},
      {json::object(), {{"title", "?"}, {"at", 0}, {"on", false}, {"list", json::array()}}},  // missing: no damage
      {json::array({1}), nullptr},
      {nullptr, nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(typed_record(c.stored, members, "a test record"), c.read) << c.stored.dump();

  const json damaged = {{"title", 7}, {"at", 9}};
  const auto before = log_counts().written;
  for (int i = 0; i < 3; ++i) (void)typed_record(damaged, members, "a record read for every state");
  // Only title is mistyped, and three reads of it add one line, not three.
  EXPECT_EQ(log_counts().written - before, 1u);
}

using DamagedRecords = testing::StorageFixture;

TEST_F(DamagedRecords, AWordInANumbersColumnReadsAsZeroAndIsLoggedOnce) {
  // SQLite keeps a word in an integer column as text unless the table is strict, so this insert
  // succeeds and the damage shows only on reading.
  ASSERT_TRUE(storage_->database().exec(
      "INSERT INTO room_memories(id, pair, creator, text, accepted, at) VALUES('m', 'p', 'c', '你好', 'yes', 'soon')"));
  const auto before = log_counts().written;
  for (int i = 0; i < 2; ++i) {
    // Each read builds a new RoomStore, so what has already been logged must be remembered outside
    // the store object.
    auto memories = RoomStore(storage_->database()).memories("p");
    ASSERT_EQ(memories.size(), 1u);
    EXPECT_EQ(memories[0].text, "你好");
    EXPECT_FALSE(memories[0].accepted);
    EXPECT_EQ(memories[0].at, 0);
  }
  EXPECT_EQ(log_counts().written - before, 2u);  // one line for each damaged column, not for each read
}

TEST_F(DamagedRecords, EachStoreLeavesTheDamagedPartOutAndKeepsTheRow) {
  struct Case {
    std::string name;
    std::string insert;  // %s: the damaged JSON text
    std::function<void(Storage&)> check;
  };
  // The columns beside the damaged one hold readable values, so a check can tell a lost part from
  // a lost row. The suggestion is the exception: its content is the record itself, so the whole
  // row is left out.
  const std::vector<Case> cases = {
      {"device profile",
       "INSERT INTO devices(id, public_key, token_hash, label, created, profile) VALUES('d', x'00', 't', 'l', 1, '%s')",
       [](Storage& s) {
         auto device = s.device("d");
         ASSERT_TRUE(device);
         EXPECT_TRUE(device->profile.is_null());
         auto presence = s.presence("d");
         // The profile is handed out by two methods, and neither may lose the device over it.
         ASSERT_TRUE(presence);
         EXPECT_TRUE(presence->profile.is_null());
       }},
      {"action record",
       "INSERT INTO actions(id, pair, sender, recipient, letter, record, at, expires, phase) "
       "VALUES('a', 'p', 's', 'r', 1, '%s', 1, 9, 'stored')",
       [](Storage& s) {
         auto action = s.action("a");
         ASSERT_TRUE(action);
         EXPECT_TRUE(action->record.is_null());
         EXPECT_EQ(action->phase, "stored");
       }},
      {"shared day", "INSERT INTO shared_days(id, pair, creator, day, at) VALUES('day', 'p', 'c', '%s', 1)",
       [](Storage& s) {
         auto days = DayStore(s.database()).days("p");
         ASSERT_EQ(days.size(), 1u);
         EXPECT_TRUE(days[0].day.is_null());
         // day_record has to accept a null day: id and creator come from the row's own columns, so
         // the entry can still be named.
         json record = day_record(days[0]);
         EXPECT_EQ(record["id"], "day");
         EXPECT_EQ(record["creator"], "c");
       }},
      {"game questions",
       "INSERT INTO games(id, pair, creator, phase, questions, at, expires) VALUES('g', 'p', 'c', 'invited', '%s', 1, 9)",
       [](Storage& s) {
         auto game = GameStore(s.database()).game("p", 2);
         ASSERT_TRUE(game);
         EXPECT_TRUE(game->questions.empty());
         EXPECT_EQ(game->phase, "invited");
       }},
      {"message citations",
       "INSERT INTO room_messages(id, pair, sender, text, at, citations) VALUES('m', 'p', 's', '你好', 1, '%s')",
       [](Storage& s) {
         auto messages = RoomStore(s.database()).recent_messages("p", 10);
         ASSERT_EQ(messages.size(), 1u);
         EXPECT_EQ(messages[0].text, "你好");
         EXPECT_TRUE(messages[0].citations.empty());
       }},
      {"suggestion", "INSERT INTO room_suggestions(id, pair, kind, record) VALUES('s', 'p', 'memory', '%s')",
       [](Storage& s) { EXPECT_TRUE(RoomStore(s.database()).suggestions("p").empty()); }},  // never offered
      {"pet photo profiles",
       "INSERT INTO pet_photos(id, pair, at, kind, name, decoration, profiles) "
       "VALUES('ph', 'p', 1, 'cat', '团子', 'none', '%s')",
       [](Storage& s) {
         auto photos = PetStore(s.database()).photos("p");
         ASSERT_EQ(photos.size(), 1u);
         EXPECT_EQ(photos[0].name, "团子");
         EXPECT_TRUE(photos[0].profiles.is_null());
       }},
  };
  // Three ways to be damaged: text that does not parse, valid JSON of the wrong shape, and the
  // right shape nested too deep. None holds a single quote, so each can stand inside the SQL
  // literal.
  for (const std::string& damage : {std::string(R"({"torn":)"), std::string("7"), R"({"x":)" + kTooDeep + "}"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + " holding " + damage.substr(0, 12));
      std::string sql = c.insert;
      sql.replace(sql.find("%s"), 2, damage);
      ASSERT_TRUE(storage_->database().exec(sql));
      c.check(*storage_);
    }
    // The next damage inserts the same ids again. Rows left here would clash with them or spoil
    // the checks that expect exactly one.
    ASSERT_TRUE(storage_->database().exec(
        "DELETE FROM devices; DELETE FROM actions; DELETE FROM shared_days; DELETE FROM games; "
        "DELETE FROM room_messages; DELETE FROM room_suggestions; DELETE FROM pet_photos"));
  }
}

}  // namespace
}  // namespace nookling::relay

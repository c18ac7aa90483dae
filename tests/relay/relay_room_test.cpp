// The shared room between two partners: consents, chat with search and citation jumps,
// memories, each viewer's own state, the limits of every list, and what a revoked pairing
// leaves behind (nothing).
#include <gtest/gtest.h>

#include "relay/features.h"
#include "relay/room/room_limits.h"
#include "relay/room/room_store.h"
#include "relay/core/text_rules.h"
#include "room_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using testing::ids_of;
using testing::texts_of;
using Room = testing::RoomFixture;

TEST_F(Room, EachPartnerSeesTheRoomFromTheirOwnSide) {
  // Only one partner changes anything, so the same flags must turn up as `mine` on one side and
  // `peer` on the other, with the defaults opposite them.
  ASSERT_EQ(a_->call({{"op", "room.preferences"}, {"chatAI", true}, {"tasks", false}}), "ok");
  json mine = a_->room();
  json theirs = b_->room();
  EXPECT_EQ(mine["self"], a_device_.id);
  EXPECT_EQ(theirs["self"], b_device_.id);
  EXPECT_EQ(mine["mine"], (json{{"chatAI", true}, {"tasks", false}}));
  EXPECT_EQ(mine["peer"], (json{{"chatAI", false}, {"tasks", false}}));
  EXPECT_EQ(theirs["mine"], (json{{"chatAI", false}, {"tasks", false}}));
  EXPECT_EQ(theirs["peer"], (json{{"chatAI", true}, {"tasks", false}}));
  for (const json& room : {mine, theirs}) {
    EXPECT_EQ(room["aiReady"], false);  // no key file configured
    EXPECT_EQ(room["busy"], false);
    EXPECT_EQ(room["quota"], (json{{"used", 0}, {"limit", 20}}));
    EXPECT_EQ(room["chat"], json::array());
    EXPECT_EQ(room["memories"], json::array());
    EXPECT_EQ(room["tasks"], json::array());
    // These members are left out of the state altogether when there is nothing to tell; they are
    // not sent as null or as an empty list.
    EXPECT_FALSE(room.contains("search"));
    EXPECT_FALSE(room.contains("error"));
    EXPECT_FALSE(room.contains("suggestions"));
  }
}

TEST_F(Room, AMessageReachesBothTrimmedAndARetryIsNoDuplicate) {
  std::string id = random_uuid();
  ASSERT_EQ(a_->call({{"op", "chat.send"}, {"id", id}, {"text", "  今天吃什么？\n"}}), "ok");
  json chat = b_->room_where([](const json& r) { return r["chat"].size() == 1; })["chat"];
  EXPECT_EQ(chat[0]["id"], id);
  EXPECT_EQ(chat[0]["sender"], a_device_.id);
  EXPECT_EQ(chat[0]["text"], "今天吃什么？");
  EXPECT_EQ(chat[0]["citations"], json::array());
  EXPECT_TRUE(chat[0]["at"].is_number_integer());

  // The same message again (a lost answer retried) changes nothing.
  EXPECT_EQ(a_->call({{"op", "chat.send"}, {"id", id}, {"text", "今天吃什么？"}}), "ok");
  // The retry carried the trimmed text while the first had spaces and a newline, so sameness is
  // judged after trimming.
  EXPECT_EQ(a_->room()["chat"].size(), 1u);
  // The id cannot carry another text, nor be taken by the partner.
  EXPECT_EQ(a_->call({{"op", "chat.send"}, {"id", id}, {"text", "别的"}}), "ROOM_INVALID");
  // The text matches here, so the refusal rests on the sender alone.
  EXPECT_EQ(b_->call({{"op", "chat.send"}, {"id", id}, {"text", "今天吃什么？"}}), "ROOM_INVALID");
  EXPECT_EQ(b_->room()["chat"].size(), 1u);
}

TEST_F(Room, TheStateCarriesTheLatestFortyMessagesOldestFirst) {
  std::vector<std::string> ids;
  for (int i = 0; i < 45; ++i) ids.push_back(say(i % 2 ? *b_ : *a_, "第" + std::to_string(i) + "条"));
  json chat = a_->room()["chat"];
  ASSERT_EQ(chat.size(), 40u);
  // Of 45 messages the first five fall away, whoever sent them, and index 5 becomes the oldest one
  // shown.
  EXPECT_EQ(ids_of(chat), std::vector<std::string>(ids.begin() + 5, ids.end()));
}

TEST_F(Room, TheMessageListsOfAStateStayWithinTheirByteBound) {
  // Texts of the longest kind, written straight into the storage to keep the test quick; each
  // case writes forty newer ones. Control characters take six bytes each once escaped.
  struct Case {
    const char* name;
    std::string unit;
  };
  // Each unit is one UTF-16 code unit, so all texts have the same permitted length, but in dumped
  // JSON they take six, three, one and two bytes per unit.
  const std::vector<Case> cases = {{"control", "\x01"}, {"cjk", "字"}, {"ascii", "a"}, {"quote", "\""}};
  RoomStore store(admin_storage_->database());
  // The stamps start a second ahead of the clock and rise by one for each message. No two are
  // equal, and each case's forty are newer than everything before them.
  std::int64_t at = system_now() + 1000;
  // An empty query matches everything, so the search list holds the same messages as the chat and
  // its bound is tested alongside.
  ASSERT_EQ(a_->call({{"op", "chat.search"}, {"query", ""}}), "ok");
  for (const auto& c : cases) {
    std::vector<std::string> ids;
    std::string text;
    for (std::size_t i = 0; i < room::kMessageTextMax; ++i) text += c.unit;
    for (int i = 0; i < room::kChatShown; ++i) {
      ids.push_back(random_uuid());
      ASSERT_TRUE(store.add_message(pair_id_, {ids.back(), a_device_.id, text, ++at, {}}));
    }
    a_->refresh();
    json room = a_->room();
    for (const char* list : {"chat", "search"}) {
      SCOPED_TRACE(std::string(c.name) + " " + list);
      std::vector<std::string> shown = ids_of(room[list]);
      // The newest, oldest first, as many as fit and no more.
      ASSERT_FALSE(shown.empty());
      ASSERT_LE(shown.size(), ids.size());
      // The list must be an unbroken tail of what was written: with three shown, exactly the last
      // three ids in order. A message skipped for its size would fail here.
      EXPECT_EQ(shown, std::vector<std::string>(ids.end() - shown.size(), ids.end()));
      std::size_t bytes = 0;
      // The extra byte stands for the comma that separates the items in the list.
      for (const auto& item : room[list]) bytes += item.dump().size() + 1;
      EXPECT_LE(bytes, room::kMessageListBytesMax);
      // Items of one case are all the same size, so the oldest one shown can stand in for the next
      // older one that was left out. Counting it twice must break the bound, or the list was cut
      // too early.
      json next_older = room[list][0];
      EXPECT_GT(bytes + next_older.dump().size() + 1, room::kMessageListBytesMax);
    }
  }
  // Everyday messages all fit: the latest forty.
  shift_clock(10 * 1000);
  // Four cases of forty left stamps up to 1160 ms ahead of the old clock. Without the ten-second
  // shift these messages would sort behind them.
  std::vector<std::string> ids;
  for (int i = 0; i < room::kChatShown; ++i) ids.push_back(say(i % 2 ? *b_ : *a_, "晚饭吃火锅吗？" + std::to_string(i)));
  EXPECT_EQ(ids_of(a_->room()["chat"]), ids);
}

TEST_F(Room, SearchFindsTheNewestFortyMatchesForTheSearcherOnly) {
  std::string first = say(*a_, "Apple pie");
  say(*b_, "banana");
  std::string third = say(*b_, "一个 pineAPPLE");
  // The query is trimmed and matched without regard to case anywhere in the text, so "apple" also
  // finds "pineAPPLE".
  ASSERT_EQ(a_->call({{"op", "chat.search"}, {"query", "  apple "}}), "ok");
  json room = a_->room();
  EXPECT_EQ(ids_of(room["search"]), (std::vector<std::string>{first, third}));
  // The partner has no search standing, and so has no such member at all.
  EXPECT_FALSE(b_->room().contains("search"));

  ASSERT_EQ(a_->call({{"op", "chat.search"}, {"query", "没有的词"}}), "ok");
  // A search that finds nothing is an empty list, which keeps it apart from no search, where the
  // member is absent.
  EXPECT_EQ(a_->room()["search"], json::array());

  std::vector<std::string> matches;
  for (int i = 0; i < 42; ++i) matches.push_back(say(*a_, "找我 " + std::to_string(i)));
  ASSERT_EQ(a_->call({{"op", "chat.search"}, {"query", "找我"}}), "ok");
  // There are 42 matches for forty places, so the two oldest drop out.
  EXPECT_EQ(ids_of(a_->room()["search"]), std::vector<std::string>(matches.begin() + 2, matches.end()));
  // An empty query matches every message: the newest forty.
  ASSERT_EQ(a_->call({{"op", "chat.search"}, {"query", "   "}}), "ok");
  EXPECT_EQ(a_->room()["search"], a_->room()["chat"]);
  // A new message shows in the standing search too.
  ASSERT_EQ(a_->call({{"op", "chat.search"}, {"query", "找我"}}), "ok");
  std::string late = say(*b_, "还来找我");
  EXPECT_EQ(ids_of(a_->room()["search"]).back(), late);
}

// A standing search is worked out when it is set and kept as messages come and go, whichever
// way they do: sent, written by another connection, deleted, trimmed, expired.
TEST_F(Room, AStandingSearchFollowsMessagesAsTheyComeAndGo) {
  // This store works through the test's own database connection, so what it writes does not pass
  // through the running service.
  RoomStore store(admin_storage_->database());
  std::string early = say(*a_, "Apple pie");
  say(*b_, "banana");
  // Both partners keep a search at once, so a hit filed under the wrong person would show up
  // below.
  ASSERT_EQ(a_->call({{"op", "chat.search"}, {"query", "APPLE"}}), "ok");
  ASSERT_EQ(b_->call({{"op", "chat.search"}, {"query", "banana"}}), "ok");
  std::vector<std::string> hits{early};
  // The returned ids are compared as a list, so order and duplicates count as well as membership.
  auto shown = [&] {
    a_->refresh();  // writes from another connection push nothing by themselves
    return ids_of(a_->room()["search"]);
  };
  EXPECT_EQ(shown(), hits);

  struct Arrival {
    const char* text;
    bool matches;
  };
  // "app le" has all the letters but not in one run, and the query is a substring, so it is no
  // hit.
  const std::vector<Arrival> arrivals = {{"pineAPPLE 一个", true}, {"苹果", false}, {"app le", false}, {"aPpLe", true}};
  for (const auto& arrival : arrivals) {
    std::string id = say(*b_, arrival.text);
    if (arrival.matches) hits.push_back(id);
    EXPECT_EQ(shown(), hits) << arrival.text;
  }
  // Written by another connection, the way the assistant's messages and the tests' fillers are.
  hits.push_back(random_uuid());
  ASSERT_TRUE(store.add_message(pair_id_, {hits.back(), a_device_.id, "apple again", system_now(), {}}));
  EXPECT_EQ(shown(), hits);
  // The partner's search is their own.
  EXPECT_EQ(texts_of(b_->room()["search"]), std::vector<std::string>{"banana"});

  // Deleted: gone from the hits, and an older match moves up into the newest forty.
  std::vector<std::string> many;
  // Forty new matches take every place in the list. The stamps rise by one each, a little ahead of
  // the clock, to fix their order after everything said so far.
  for (int i = 0; i < room::kSearchShown; ++i) {
    many.push_back(random_uuid());
    ASSERT_TRUE(store.add_message(pair_id_, {many.back(), a_device_.id, "apple " + std::to_string(i), system_now() + 1 + i, {}}));
  }
  // All the earlier hits have been pushed out, though their messages still exist.
  EXPECT_EQ(shown(), many);
  ASSERT_EQ(a_->call({{"op", "chat.delete"}, {"id", many[7]}}), "ok");
  // The newest of the earlier hits comes back as the oldest entry: one, plus the seven before the
  // deleted message, plus the 32 after it, makes forty again.
  std::vector<std::string> expected{hits.back()};
  expected.insert(expected.end(), many.begin(), many.begin() + 7);
  expected.insert(expected.end(), many.begin() + 8, many.end());
  EXPECT_EQ(shown(), expected);

  // Trimmed beyond the thousand and expired after ninety days: the hits go with the messages.
  auto hit_rows = [&] {
    auto s = admin_storage_->database().prepare("SELECT COUNT(*) FROM room_search_hits WHERE pair = ? AND user = ?");
    s.bind(1, pair_id_).bind(2, a_device_.id);
    return s.step() ? s.integer(0) : -1;
  };
  // Having lost one of its newest forty, the search looked again and keeps the newest forty.
  EXPECT_EQ(hit_rows(), static_cast<std::int64_t>(room::kSearchShown));
  ASSERT_TRUE(store.trim_messages(pair_id_, room::kSearchShown - 1));  // the newest: what is left of `many`
  // Keeping 39 messages leaves just the remaining ones of `many`, so the older hit that had moved
  // up goes with its message.
  EXPECT_EQ(hit_rows(), static_cast<std::int64_t>(room::kSearchShown - 1));
  (void)store.expire_messages(system_now() + 1 + room::kSearchShown);
  // The newest stamp is at most 40 ms after the time it was written and the cutoff is 41 ms after
  // now, so every message falls before it.
  EXPECT_EQ(hit_rows(), 0);
  EXPECT_EQ(shown(), std::vector<std::string>{});

  // The state reads the kept hits; it does not look through the chat again.
  std::string kept = say(*a_, "apple once more");
  // The text is changed behind the search's back and no longer matches "APPLE". If the state
  // searched again, the message would vanish from the list.
  ASSERT_TRUE(admin_storage_->database().exec("UPDATE room_messages SET text = 'pear' WHERE id = '" + kept + "'"));
  EXPECT_EQ(shown(), std::vector<std::string>{kept});
  // A new query is worked out afresh, and a citation jump ends the search.
  ASSERT_EQ(a_->call({{"op", "chat.search"}, {"query", "Pear"}}), "ok");
  EXPECT_EQ(shown(), std::vector<std::string>{kept});
  ASSERT_EQ(a_->call({{"op", "chat.locate"}, {"id", kept}}), "ok");
  // The view shows either a search or a jump, so no hits are kept once the jump has replaced the
  // query.
  EXPECT_EQ(hit_rows(), 0);
}

TEST_F(Room, SearchesStandingInAnOlderFileGetTheirHitsAtOpening) {
  std::string match = say(*a_, "Apple pie");
  say(*b_, "banana");
  ASSERT_EQ(a_->call({{"op", "chat.search"}, {"query", "apple"}}), "ok");
  // Without the table the file looks like one written before hits were kept, while the standing
  // query itself is still stored.
  ASSERT_TRUE(admin_storage_->database().exec("DROP TABLE room_search_hits"));
  // Opening the same directory a second time has to create the table and fill it from that query,
  // with no client asking.
  auto reopened = open_storage(data_dir_);
  ASSERT_TRUE(reopened) << reopened.error();
  auto s = reopened.value()->database().prepare("SELECT message FROM room_search_hits WHERE pair = ? AND user = ?");
  s.bind(1, pair_id_).bind(2, a_device_.id);
  ASSERT_TRUE(s.step());
  EXPECT_EQ(s.text(0), match);
  // One row and no more: "banana" does not match and has not been taken in.
  EXPECT_FALSE(s.step());
}

TEST_F(Room, ACitationJumpShowsTheMessageWithItsNeighboursOrNothingWhenItIsGone) {
  std::vector<std::string> ids;
  for (int i = 0; i < 10; ++i) ids.push_back(say(*a_, "消息" + std::to_string(i)));
  ASSERT_EQ(b_->call({{"op", "chat.locate"}, {"id", ids[5]}}), "ok");
  // The jump takes three messages on either side of its target: indexes 2 to 8 around 5.
  EXPECT_EQ(ids_of(b_->room()["search"]), std::vector<std::string>(ids.begin() + 2, ids.begin() + 9));
  ASSERT_EQ(b_->call({{"op", "chat.locate"}, {"id", ids[0]}}), "ok");
  // At the start of the chat there is nothing older, and the missing neighbours are not made up
  // from the newer side, so four remain.
  EXPECT_EQ(ids_of(b_->room()["search"]), std::vector<std::string>(ids.begin(), ids.begin() + 4));
  ASSERT_EQ(a_->call({{"op", "chat.delete"}, {"id", ids[0]}}), "ok");
  // The partner deleted the target while this view still pointed at it. The neighbours go too, so
  // the list is never shown without the message it was about.
  EXPECT_EQ(b_->room()["search"], json::array());
  ASSERT_EQ(b_->call({{"op", "chat.locate"}, {"id", random_uuid()}}), "ok");
  // An id that does not exist is accepted and shows an empty list, just as a deleted one does.
  EXPECT_EQ(b_->room()["search"], json::array());
}

TEST_F(Room, OnlyOwnMessagesAreDeletedAndBothSeeThemGo) {
  std::string mine = say(*a_, "我的");
  std::string theirs = say(*b_, "TA的");
  // The partner's message and an unknown id get the same code.
  EXPECT_EQ(a_->call({{"op", "chat.delete"}, {"id", theirs}}), "ROOM_INVALID");
  EXPECT_EQ(a_->call({{"op", "chat.delete"}, {"id", random_uuid()}}), "ROOM_INVALID");
  EXPECT_EQ(a_->call({{"op", "chat.delete"}, {"id", mine}}), "ok");
  EXPECT_EQ(ids_of(b_->room_where([](const json& r) { return r["chat"].size() == 1; })["chat"]),
            std::vector<std::string>{theirs});
  // Unlike a repeated chat.send, a repeated deletion is refused, because the message is no longer
  // there to be owned.
  EXPECT_EQ(a_->call({{"op", "chat.delete"}, {"id", mine}}), "ROOM_INVALID");
}

TEST_F(Room, MemoriesAreProposedAcceptedOnlyByThePartnerAndDeletedByEither) {
  ASSERT_EQ(a_->call({{"op", "memory.propose"}, {"text", "  我们都喜欢清淡的晚餐 "}}), "ok");
  json memory = b_->room_where([](const json& r) { return r["memories"].size() == 1; })["memories"][0];
  EXPECT_EQ(memory["text"], "我们都喜欢清淡的晚餐");
  EXPECT_EQ(memory["creator"], a_device_.id);
  EXPECT_EQ(memory["accepted"], false);
  // Proposing the same text again is the same proposal.
  ASSERT_EQ(a_->call({{"op", "memory.propose"}, {"text", "我们都喜欢清淡的晚餐"}}), "ok");
  // This text was sent without the spaces of the first, so proposals too are compared after
  // trimming.
  EXPECT_EQ(a_->room()["memories"].size(), 1u);

  // The creator cannot confirm their own proposal; it takes the other partner's consent to make it
  // a shared memory.
  EXPECT_EQ(a_->call({{"op", "memory.accept"}, {"id", memory["id"]}}), "ROOM_INVALID");
  EXPECT_EQ(b_->call({{"op", "memory.accept"}, {"id", memory["id"]}}), "ok");
  EXPECT_EQ(a_->room()["memories"][0]["accepted"], true);
  // Accepting works once; a memory already accepted is refused like one that does not exist.
  EXPECT_EQ(b_->call({{"op", "memory.accept"}, {"id", memory["id"]}}), "ROOM_INVALID");
  EXPECT_EQ(b_->call({{"op", "memory.accept"}, {"id", random_uuid()}}), "ROOM_INVALID");

  // The one deleting here is not the creator, and the memory is already accepted: neither stands
  // in the way.
  EXPECT_EQ(b_->call({{"op", "memory.delete"}, {"id", memory["id"]}}), "ok");
  EXPECT_EQ(a_->room()["memories"], json::array());
  EXPECT_EQ(b_->call({{"op", "memory.delete"}, {"id", memory["id"]}}), "ROOM_INVALID");
}

TEST_F(Room, MemoriesStopAtThirtyConfirmedAndTwentyWaiting) {
  // Nothing is accepted during these 31 proposals, so numbers 0 to 19 fill the waiting places and
  // 20 to 30 meet the limit.
  for (int i = 0; i < room::kConfirmedMemoriesMax + 1; ++i)
    ASSERT_EQ(a_->call({{"op", "memory.propose"}, {"text", "记忆" + std::to_string(i)}}), i < 20 ? "ok" : "ROOM_LIMIT");
  json memories = b_->room()["memories"];
  ASSERT_EQ(memories.size(), 20u);
  // Accepting moves all twenty to the confirmed side and frees the waiting places for the next
  // round.
  for (const auto& m : memories) ASSERT_EQ(b_->call({{"op", "memory.accept"}, {"id", m["id"]}}), "ok");
  // Eleven more make twenty confirmed and eleven waiting, one more than the ten confirmed places
  // still open.
  for (int i = 20; i < 31; ++i) ASSERT_EQ(a_->call({{"op", "memory.propose"}, {"text", "记忆" + std::to_string(i)}}), "ok");
  memories = b_->room()["memories"];
  ASSERT_EQ(memories.size(), 31u);
  int accepted = 0;
  for (const auto& m : memories) {
    if (m["accepted"] == true) continue;
    // `accepted` counts the attempts of this loop, not the successes: the first ten bring the
    // confirmed to thirty, and the eleventh is refused.
    std::string expected = accepted < 10 ? "ok" : "ROOM_LIMIT";
    EXPECT_EQ(b_->call({{"op", "memory.accept"}, {"id", m["id"]}}), expected);
    ++accepted;
  }
  EXPECT_EQ(accepted, 11);
}

TEST_F(Room, TheChatKeepsAThousandMessagesPerPair) {
  std::string first = say(*a_, "最早的一条");
  std::string second = say(*a_, "第二条");
  // The rest of the thousand, written straight into the storage to keep the test quick.
  RoomStore store(admin_storage_->database());
  // Stamps a second ahead keep these fillers newer than the two real messages, which must stay the
  // oldest.
  std::int64_t at = system_now() + 1000;
  // Starting from 2 counts the messages already sent, so the chat ends at exactly the limit and
  // nothing is dropped yet.
  for (int i = 2; i < room::kChatKept; ++i)
    ASSERT_TRUE(store.add_message(pair_id_, {random_uuid(), a_device_.id, "m", at + i, {}}));
  ASSERT_EQ(a_->call({{"op", "chat.locate"}, {"id", first}}), "ok");
  EXPECT_EQ(ids_of(a_->room()["search"]).front(), first);
  // The last filler lies just under two seconds ahead of the old clock. The shift goes past it, so
  // the next message is the newest and the oldest one has to make room.
  shift_clock(2000 + room::kChatKept);
  say(*a_, "第一千零一条");
  ASSERT_EQ(a_->call({{"op", "chat.locate"}, {"id", first}}), "ok");
  EXPECT_EQ(a_->room()["search"], json::array());
  ASSERT_EQ(a_->call({{"op", "chat.locate"}, {"id", second}}), "ok");
  // Only one message was dropped: the second is still there and, having no older neighbour now,
  // comes first.
  EXPECT_EQ(ids_of(a_->room()["search"]).front(), second);
}

TEST_F(Room, MessagesOlderThanNinetyDaysGo) {
  std::string old = say(*a_, "很久以前");
  // This stops one minute short of the limit, so both messages are alive when the second is sent.
  shift_clock(room::kChatTtlMs - 60 * 1000);
  std::string recent = say(*b_, "最近");
  // The first is now one minute past its ninety days, and the second is only two minutes old.
  shift_clock(2 * 60 * 1000);
  EXPECT_EQ(ids_of(a_->room_where([](const json& r) { return r["chat"].size() == 1; })["chat"]),
            std::vector<std::string>{recent});
  (void)old;
}

TEST_F(Room, MalformedRoomRequestsAreInvalid) {
  const std::string id = random_uuid();
  // The sender is paired, so INVALID speaks for the form alone. The cases cover text that trims to
  // nothing, lengths one over the limit, a missing or extra member, a bad id and a 1 in place of
  // true.
  const std::vector<json> cases = {
      {{"op", "chat.send"}, {"id", id}, {"text", " \n\t "}},
      {{"op", "chat.send"}, {"id", id}, {"text", std::string(2001, 'x')}},
      {{"op", "chat.send"}, {"id", "not-a-uuid"}, {"text", "hi"}},
      {{"op", "chat.send"}, {"id", id}, {"text", "hi"}, {"citations", json::array()}},
      {{"op", "chat.search"}, {"query", std::string(101, 'q')}},
      {{"op", "chat.search"}},
      {{"op", "room.preferences"}, {"chatAI", true}},
      {{"op", "room.preferences"}, {"chatAI", true}, {"tasks", "yes"}},
      {{"op", "ai.assist"}, {"purpose", "poem"}},
      {{"op", "memory.propose"}, {"text", std::string(301, 'm')}},
      {{"op", "task.create"}, {"goal", std::string(501, 'g')}},
      {{"op", "task.invite"}, {"id", id}},
      {{"op", "task.respond"}, {"id", id}, {"accept", 1}},
      {{"op", "task.share"}, {"id", id}, {"text", std::string(501, 's')}},
      {{"op", "task.agree"}, {"id", id}, {"text", std::string(301, 'a')}},
      {{"op", "task.talk"}, {"id", id}, {"text", ""}},
  };
  for (const auto& request : cases) EXPECT_EQ(a_->call(request), "INVALID") << request.dump();
  // Limits count after trimming, in UTF-16 code units.
  EXPECT_EQ(a_->call({{"op", "chat.search"}, {"query", "  " + std::string(100, 'q') + "  "}}), "ok");
  std::string emoji;
  for (int i = 0; i < 150; ++i) emoji += "\xF0\x9F\x98\x80";  // 300 units
  EXPECT_EQ(a_->call({{"op", "memory.propose"}, {"text", emoji}}), "ok");
  // With 300 units already at the limit, a single ASCII letter makes 301.
  EXPECT_EQ(a_->call({{"op", "memory.propose"}, {"text", emoji + "x"}}), "INVALID");
}

TEST_F(Room, EveryRoomRequestNeedsAPairing) {
  auto loner_device = provision("dev-a");
  testing::Person loner(log_in(loner_device));
  const std::string id = random_uuid();
  const std::vector<json> requests = {
      {{"op", "room.preferences"}, {"chatAI", true}, {"tasks", true}},
      {{"op", "chat.send"}, {"id", id}, {"text", "hi"}},
      {{"op", "chat.delete"}, {"id", id}},
      {{"op", "chat.locate"}, {"id", id}},
      {{"op", "chat.search"}, {"query", ""}},
      {{"op", "ai.ask"}, {"question", "hi"}},
      {{"op", "ai.assist"}, {"purpose", "memory"}},
      {{"op", "memory.propose"}, {"text", "hi"}},
      {{"op", "memory.accept"}, {"id", id}},
      {{"op", "memory.delete"}, {"id", id}},
      {{"op", "task.create"}, {"goal", "hi"}},
      {{"op", "task.invite"}, {"id", id}, {"goal", "hi"}},
      {{"op", "task.respond"}, {"id", id}, {"accept", true}},
      {{"op", "task.talk"}, {"id", id}, {"text", "hi"}},
      {{"op", "task.share"}, {"id", id}, {"text", "hi"}},
      {{"op", "task.agree"}, {"id", id}, {"text", "hi"}},
      {{"op", "task.close"}, {"id", id}},
  };
  // Every request is well formed, so the missing pair is what refuses it. That check also comes
  // before the one for retired questions: ai.ask gives NOT_PAIRED here and FEATURE_RETIRED to a
  // paired person below.
  for (const auto& request : requests) EXPECT_EQ(loner.call(request), "NOT_PAIRED") << request.dump();
  EXPECT_FALSE(loner.state().contains("room"));
  // Open questions are not what the room's assistant is for.
  EXPECT_EQ(a_->call({{"op", "ai.ask"}, {"question", "今天天气怎么样？"}}), "FEATURE_RETIRED");
}

TEST_F(Room, AnotherPairCannotReachThisRoom) {
  auto c = provision("dev-a"), d = provision("dev-b");
  auto third = log_in(c), fourth = log_in(d);
  // Pairing works on the bare clients, so it has to come before `third` is moved into its Person.
  pair(*third, *fourth);
  testing::Person stranger(std::move(third));
  std::string message = say(*a_, "只给你");
  ASSERT_EQ(a_->call({{"op", "memory.propose"}, {"text", "我们的"}}), "ok");
  std::string memory = a_->room()["memories"][0]["id"];
  EXPECT_EQ(stranger.call({{"op", "chat.delete"}, {"id", message}}), "ROOM_INVALID");
  // Even with the very same text this is no retry: an id taken in one room cannot be used in
  // another.
  EXPECT_EQ(stranger.call({{"op", "chat.send"}, {"id", message}, {"text", "只给你"}}), "ROOM_INVALID");
  EXPECT_EQ(stranger.call({{"op", "memory.accept"}, {"id", memory}}), "ROOM_INVALID");
  EXPECT_EQ(stranger.call({{"op", "memory.delete"}, {"id", memory}}), "ROOM_INVALID");
  ASSERT_EQ(stranger.call({{"op", "chat.locate"}, {"id", message}}), "ok");
  // A jump to another pair's message looks the same as a jump to one that never existed.
  EXPECT_EQ(stranger.room()["search"], json::array());
  EXPECT_EQ(stranger.room()["chat"], json::array());
}

std::int64_t rows_of(Storage& storage, const std::string& table, const std::string& pair) {
  // A table name cannot be bound as a parameter, so it is joined into the text; the caller passes
  // names from its own fixed list.
  auto s = storage.database().prepare("SELECT COUNT(*) FROM " + table + " WHERE pair = ?");
  s.bind(1, pair);
  return s.step() ? s.integer(0) : -1;
}

TEST_F(Room, RevokingThePairingRemovesTheWholeRoomAndConsentsStartFresh) {
  // Both consents are switched on so that the defaults after the new pairing can be told from
  // values carried over.
  consent(*a_, true, true);
  consent(*b_, true, true);
  say(*a_, "再见");
  ASSERT_EQ(a_->call({{"op", "memory.propose"}, {"text", "记得"}}), "ok");
  ASSERT_EQ(a_->call({{"op", "task.create"}, {"goal", "和好"}}), "ok");
  ASSERT_EQ(b_->call({{"op", "chat.search"}, {"query", "再"}}), "ok");
  // The id is read before the pairing is revoked, since the turns are stored by task rather than
  // by pair and could not be looked up afterwards.
  std::string task = a_->room()["tasks"][0]["id"];
  ASSERT_EQ(a_->call({{"op", "pair.revoke"}}), "ok");

  for (const char* table : {"room_consents", "room_messages", "room_memories", "room_tasks", "room_views"})
    EXPECT_EQ(rows_of(*admin_storage_, table, pair_id_), 0) << table;
  auto turns = admin_storage_->database().prepare("SELECT COUNT(*) FROM room_task_turns WHERE task = ?");
  turns.bind(1, task);
  ASSERT_TRUE(turns.step());
  EXPECT_EQ(turns.integer(0), 0);

  // What each client set aside belongs to the old pairing and could otherwise be mistaken for
  // messages of the new one.
  a_->client().set_aside().clear();
  b_->client().set_aside().clear();
  std::string again = pair(a_->client(), b_->client());
  ASSERT_NE(again, pair_id_);
  a_->refresh();
  json room = a_->room();
  EXPECT_EQ(room["mine"], (json{{"chatAI", false}, {"tasks", false}}));
  EXPECT_EQ(room["peer"], (json{{"chatAI", false}, {"tasks", false}}));
  EXPECT_EQ(room["chat"], json::array());
  EXPECT_EQ(room["memories"], json::array());
  EXPECT_EQ(room["tasks"], json::array());
  // The search that had been standing before the revocation has not come back with the new
  // pairing.
  EXPECT_FALSE(b_->room().contains("search"));
}

// Every list at its bound, every text at its limit and made of control characters (six bytes
// each once escaped): the state still fits comfortably in what the program reads.
TEST_F(Room, AFullRoomStaysWellUnderTheProgramsFrameLimit) {
  RoomStore store(admin_storage_->database());
  auto worst = [](std::size_t units) { return std::string(units, '\x01'); };
  std::int64_t at = system_now();
  // Every message also carries the full number of citations. One id repeated is enough, since only
  // the size counts.
  for (int i = 0; i < room::kChatShown; ++i)
    ASSERT_TRUE(store.add_message(pair_id_, {random_uuid(), a_device_.id, worst(room::kMessageTextMax), at + i,
                                             std::vector<std::string>(room::kCitationsMax, random_uuid())}));
  // The first thirty are written as accepted and the rest as proposals, filling both limits at
  // once.
  for (int i = 0; i < room::kConfirmedMemoriesMax + room::kProposedMemoriesMax; ++i)
    ASSERT_TRUE(store.add_memory(pair_id_, {random_uuid(), a_device_.id, worst(room::kMemoryTextMax),
                                            i < room::kConfirmedMemoriesMax, at}));
  std::vector<json> suggestions;
  for (int i = 0; i < room::kSuggestionsMax; ++i)
    suggestions.push_back({{"kind", "memory"}, {"text", worst(room::kMemoryTextMax)},
                           {"sources", std::vector<std::string>(room::kSourcesMax, random_uuid())}});
  ASSERT_TRUE(store.replace_suggestions(pair_id_, "memory", suggestions));
  for (int i = 0; i < room::kTasksKept; ++i) {
    TaskRow task{random_uuid(), pair_id_, a_device_.id, "active", worst(room::kGoalTextMax), at, at, at,
                 b_device_.id, worst(room::kAgreementTextMax), worst(room::kAgreementTextMax)};
    ASSERT_TRUE(store.add_task(task));
    ASSERT_TRUE(store.update_task(task));
    std::vector<TurnRow> turns(room::kTaskTurnsMax, TurnRow{"user", worst(room::kMessageTextMax)});
    ASSERT_TRUE(store.add_turns(task.id, a_device_.id, turns));
    for (int s = 0; s < room::kTaskSharesMax; ++s)
      ASSERT_TRUE(store.add_share(task.id, {a_device_.id, worst(room::kShareTextMax)}));
  }
  // The empty query matches everything, so the state carries the long messages a second time in
  // its search list.
  ASSERT_EQ(a_->call({{"op", "chat.search"}, {"query", ""}}), "ok");
  json room = a_->room();
  for (const char* list : {"chat", "search"}) {
    // An empty list would meet the byte bound without proving anything.
    ASSERT_FALSE(room[list].empty()) << list;
    EXPECT_LE(room[list].dump().size(), room::kMessageListBytesMax) << list;
  }
  // Turns of control characters alone are more than a task shows: the newest that fit.
  const json& turns = room["tasks"][0]["turns"];
  ASSERT_FALSE(turns.empty());
  // Fewer turns than were stored shows that the byte bound, not the count, decided where to stop.
  EXPECT_LT(turns.size(), static_cast<std::size_t>(room::kTaskTurnsMax));
  EXPECT_LE(turns.dump().size(), room::kTaskTurnsBytesMax);
  std::size_t bytes = a_->state().dump().size();
  EXPECT_LT(bytes, 3u * 1024 * 1024) << bytes;
}

}  // namespace
}  // namespace nookling::relay

// The shared days between two partners: proposing with the day's form and the limit of 20,
// confirming by the other partner only, removing by either, the same list for both, and a
// revoked pairing taking its days with it.
#include <gtest/gtest.h>

#include "relay/room/room_limits.h"
#include "relay/core/text_rules.h"
#include "room_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using testing::ids_of;
using Days = testing::RoomFixture;

// The defaults form a day the relay accepts, so a test that passes only a title or a date varies
// just that one thing.
json a_day(const std::string& title = "第一次见面", const std::string& date = "2024-05-20") {
  return {{"title", title}, {"date", date}, {"kind", "anniversary"}, {"annual", true}, {"remind", 3}};
}

// The request carries no id: the relay gives the day its own, and a request that brings one is
// refused as INVALID.
json add(const json& day) { return {{"op", "day.add"}, {"day", day}}; }

TEST_F(Days, AProposedDayIsConfirmedByThePartnerAndBothSeeTheSameRecord) {
  ASSERT_EQ(a_->call(add(a_day("  第一次见面 \n"))), "ok");
  json mine = a_->days(), theirs = b_->days();
  ASSERT_EQ(mine.size(), 1u) << mine.dump();
  // Compares the whole lists, so a member shown to only one partner, or with another value, fails
  // here.
  EXPECT_EQ(mine, theirs);
  json day = mine[0];
  EXPECT_TRUE(is_uuid(day["id"].get<std::string>()));
  EXPECT_EQ(day["title"], "第一次见面");  // trimmed
  EXPECT_EQ(day["date"], "2024-05-20");
  EXPECT_EQ(day["kind"], "anniversary");
  EXPECT_EQ(day["annual"], true);
  EXPECT_EQ(day["remind"], 3);
  EXPECT_EQ(day["accepted"], false);
  // One id space: the creator is the id the partner knows as `peerId`.
  EXPECT_EQ(day["creator"], b_->state()["paired"]["peerId"]);
  EXPECT_EQ(day["creator"], a_device_.id);
  // The seven members checked above plus the title make eight; a member added to the record fails
  // here until this test names it.
  EXPECT_EQ(day.size(), 8u) << day.dump();

  EXPECT_EQ(a_->call({{"op", "day.accept"}, {"id", day["id"]}}), "ROOM_INVALID");  // one's own day
  ASSERT_EQ(b_->call({{"op", "day.accept"}, {"id", day["id"]}}), "ok");
  EXPECT_EQ(a_->days()[0]["accepted"], true);
  EXPECT_EQ(b_->days(), a_->days());
  // Accepting is not repeatable, unlike proposing: the second call is refused even though the day
  // is already in the state it asks for.
  EXPECT_EQ(b_->call({{"op", "day.accept"}, {"id", day["id"]}}), "ROOM_INVALID");  // already shared
}

TEST_F(Days, EitherPartnerRemovesADayAndBothSeeItGo) {
  ASSERT_EQ(a_->call(add(a_day("生日", "2000-02-29"))), "ok");
  ASSERT_EQ(b_->call(add(a_day("见面", "2026-12-24"))), "ok");
  // A snapshot taken before the removals: its ids stay usable below, after the days themselves are
  // gone.
  json days = a_->days();
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0]["title"], "生日");  // oldest proposal first
  ASSERT_EQ(b_->call({{"op", "day.remove"}, {"id", days[0]["id"]}}), "ok");  // the partner's proposal
  ASSERT_EQ(a_->call({{"op", "day.remove"}, {"id", days[1]["id"]}}), "ok");
  EXPECT_EQ(a_->days(), json::array());
  EXPECT_EQ(b_->days(), json::array());
  EXPECT_EQ(a_->call({{"op", "day.remove"}, {"id", days[0]["id"]}}), "ROOM_INVALID");
}

// A repeat is recognised per proposer. The same title and date give one day when sent twice by one
// partner, and a second day when the other partner sends them.
TEST_F(Days, SendingTheSameProposalAgainKeepsOneDay) {
  ASSERT_EQ(a_->call(add(a_day())), "ok");
  ASSERT_EQ(a_->call(add(a_day())), "ok");
  EXPECT_EQ(a_->days().size(), 1u);
  ASSERT_EQ(b_->call(add(a_day())), "ok");  // the partner's own proposal is another day
  EXPECT_EQ(a_->days().size(), 2u);
}

TEST_F(Days, MalformedDaysAreInvalid) {
  // Rows sit just past a rule where there is an edge: 25 characters against a limit of 24, 29
  // February in a year that is not a leap year, a month without its leading zero, a remind of 2
  // where 3 is accepted.
  const std::vector<json> days = {
      json::object(),
      a_day(" \t "),
      a_day(std::string(25, 'x')),
      a_day("t", "2023-02-29"),
      a_day("t", "1899-12-31"),
      a_day("t", "2200-01-01"),
      a_day("t", "2024-13-01"),
      a_day("t", "2024-4-01"),
      {{"title", "t"}, {"date", "2024-05-20"}, {"kind", "meet"}, {"annual", true}, {"remind", 3}},
      {{"title", "t"}, {"date", "2024-05-20"}, {"kind", "wedding"}, {"annual", false}, {"remind", 3}},
      {{"title", "t"}, {"date", "2024-05-20"}, {"kind", "meet"}, {"annual", false}, {"remind", 2}},
      {{"title", "t"}, {"date", "2024-05-20"}, {"kind", "meet"}, {"annual", "no"}, {"remind", 0}},
      {{"title", "t"}, {"date", "2024-05-20"}, {"kind", "meet"}, {"annual", false}},
      [] {
        json day = a_day();
        day["accepted"] = true;  // the service's members are not the sender's to give
        return day;
      }(),
      "2024-05-20",
  };
  // INVALID means the request's form is wrong; a well-formed request that the room's state forbids
  // gets ROOM_INVALID or ROOM_LIMIT instead.
  for (const auto& day : days) EXPECT_EQ(a_->call(add(day)), "INVALID") << day.dump();
  EXPECT_EQ(a_->call({{"op", "day.add"}, {"day", a_day()}, {"id", random_uuid()}}), "INVALID");
  EXPECT_EQ(a_->call({{"op", "day.accept"}, {"id", "not-a-uuid"}}), "INVALID");
  EXPECT_EQ(a_->call({{"op", "day.remove"}}), "INVALID");
  EXPECT_EQ(a_->days(), json::array());
  // The title counts UTF-16 code units after trimming: 12 emoji are 24 units.
  std::string emoji;
  // Each emoji is four bytes in UTF-8 and two UTF-16 units, so twelve are 48 bytes but 24 units.
  // Counting bytes would refuse this title, and counting code points would let the 13 of the next
  // one pass.
  for (int i = 0; i < 12; ++i) emoji += "\xF0\x9F\x98\x80";
  EXPECT_EQ(a_->call(add(a_day(" " + emoji + " "))), "ok");
  EXPECT_EQ(a_->call(add(a_day(emoji + "x"))), "INVALID");
}

TEST_F(Days, ThePairKeepsAtMostTwentyDays) {
  // The partners take turns, so the limit is reached by both together and not by either alone. The
  // number in the title keeps each proposal distinct; equal ones would collapse into one day and
  // the limit would not be reached.
  for (std::int64_t i = 0; i < room::kSharedDaysMax; ++i)
    ASSERT_EQ((i % 2 ? a_ : b_)->call(add(a_day("日子" + std::to_string(i)))), "ok");
  EXPECT_EQ(a_->call(add(a_day("再一个"))), "ROOM_LIMIT");
  EXPECT_EQ(b_->call(add(a_day("再一个"))), "ROOM_LIMIT");
  json days = a_->days();
  ASSERT_EQ(days.size(), static_cast<std::size_t>(room::kSharedDaysMax));
  // Removing a day frees its place at once, for either partner's next proposal.
  ASSERT_EQ(a_->call({{"op", "day.remove"}, {"id", days[0]["id"]}}), "ok");
  EXPECT_EQ(a_->call(add(a_day("再一个"))), "ok");
}

TEST_F(Days, UnknownDaysAndOtherPairsDaysAreRefused) {
  EXPECT_EQ(b_->call({{"op", "day.accept"}, {"id", random_uuid()}}), "ROOM_INVALID");
  EXPECT_EQ(b_->call({{"op", "day.remove"}, {"id", random_uuid()}}), "ROOM_INVALID");
  ASSERT_EQ(a_->call(add(a_day())), "ok");
  std::string id = a_->days()[0]["id"];
  auto c = provision("dev-a"), d = provision("dev-b");
  auto third = log_in(c), fourth = log_in(d);
  pair(*third, *fourth);
  // The client moves into the Person here, so pairing, which needs both clients, has to come
  // first.
  testing::Person stranger(std::move(third));
  // The answer is the same as for an id that does not exist, so another pair learns nothing about
  // whose day it is.
  EXPECT_EQ(stranger.call({{"op", "day.accept"}, {"id", id}}), "ROOM_INVALID");
  EXPECT_EQ(stranger.call({{"op", "day.remove"}, {"id", id}}), "ROOM_INVALID");
  stranger.refresh();
  EXPECT_EQ(stranger.days(), json::array());
  EXPECT_EQ(a_->days().size(), 1u);
}

TEST_F(Days, EveryDayRequestNeedsAPairing) {
  auto loner_device = provision("dev-a");
  testing::Person loner(log_in(loner_device));
  const std::string id = random_uuid();
  // The requests are well formed, so the refusal can only come from the missing pairing and not
  // from their form.
  for (const json& request : {add(a_day()), json{{"op", "day.accept"}, {"id", id}}, json{{"op", "day.remove"}, {"id", id}}})
    EXPECT_EQ(loner.call(request), "NOT_PAIRED") << request.dump();
}

TEST_F(Days, RevokingThePairingRemovesItsDays) {
  ASSERT_EQ(a_->call(add(a_day())), "ok");
  ASSERT_EQ(a_->days().size(), 1u);
  ASSERT_EQ(a_->call({{"op", "pair.revoke"}}), "ok");
  // Reads the table itself, because the pairing through which the partners listed their days is
  // gone. COUNT yields a row even when nothing matches, so the step must succeed and the zero is
  // in its value.
  auto rows = admin_storage_->database().prepare("SELECT COUNT(*) FROM shared_days WHERE pair = ?");
  rows.bind(1, pair_id_);
  ASSERT_TRUE(rows.step());
  EXPECT_EQ(rows.integer(0), 0);

}

}  // namespace
}  // namespace nookling::relay

// The shared pet between two partners: adoption by proposal and answer, care once per kind per
// person per care day (which turns at midnight UTC+8), growth unlocking the photo and the
// decorations, an album of the latest 12 photos, and a revoked pairing taking the pet with it.
#include <gtest/gtest.h>

#include <ctime>

#include "relay/pet/pet_rules.h"
#include "relay/room/room_limits.h"
#include "room_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using testing::ids_of;
using testing::Person;

json adopt(const std::string& kind = "cat", const std::string& name = "团团") {
  return {{"op", "pet.adopt"}, {"kind", kind}, {"name", name}};
}
json respond(bool accept) { return {{"op", "pet.respond"}, {"accept", accept}}; }
json care(const std::string& kind) { return {{"op", "pet.care"}, {"kind", kind}}; }
json decorate(const std::string& decoration) { return {{"op", "pet.decorate"}, {"decoration", decoration}}; }
json photo() { return {{"op", "pet.photo"}}; }

json pet_of(Person& who) { return who.room().value("pet", json()); }

// "YYYY-MM-DD" of a moment in UTC+8, worked out apart from the service's own calendar.
std::string china_date(std::int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>((ms + 8LL * 60 * 60 * 1000) / 1000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

class Pet : public testing::RoomFixture {
 protected:
  std::int64_t service_now() { return system_now() + clock_shift_.load(); }

  void adopted() {
    ASSERT_EQ(a_->call(adopt()), "ok");
    ASSERT_EQ(b_->call(respond(true)), "ok");
  }

  // Gives `count` cares of one day, the four kinds of a first, then b's.
  void grow(int count) {
    for (int i = 0; i < count; ++i)
      ASSERT_EQ((i < 4 ? a_ : b_)->call(care(std::string(pet::kCareKinds[static_cast<std::size_t>(i % 4)]))), "ok");
  }

  // Moves the service's clock to `margin_ms` before the next midnight in UTC+8.
  void to_before_midnight(std::int64_t margin_ms) {
    std::int64_t now = service_now(), offset = room::kRoomDayOffsetMs;
    std::int64_t midnight = ((now + offset) / room::kDayMs + 1) * room::kDayMs - offset;
    shift_clock(midnight - now - margin_ms);
  }
};

TEST_F(Pet, AProposedPetIsAdoptedWhenThePartnerAgrees) {
  EXPECT_TRUE(pet_of(*a_).is_null());
  ASSERT_EQ(a_->call(adopt("dog", "  豆豆 \n")), "ok");
  json proposed = pet_of(*b_);
  EXPECT_EQ(proposed["kind"], "dog");
  EXPECT_EQ(proposed["name"], "豆豆");  // trimmed
  EXPECT_EQ(proposed["accepted"], false);
  EXPECT_EQ(proposed["experience"], 0);
  EXPECT_EQ(proposed["decoration"], "none");
  EXPECT_EQ(proposed["day"], china_date(service_now()));
  EXPECT_FALSE(proposed.contains("last"));
  EXPECT_FALSE(proposed.contains("photos"));
  // One id space: the creator is the id the partner knows as `peerId`, and the proposer's `self`.
  EXPECT_EQ(proposed["creator"], b_->state()["paired"]["peerId"]);
  EXPECT_EQ(proposed["creator"], a_->room()["self"]);

  ASSERT_EQ(a_->call(adopt("dog", "豆豆")), "ok");  // the same proposal again
  EXPECT_EQ(a_->call(adopt("cat", "团团")), "WAITING");
  EXPECT_EQ(b_->call(adopt("cat", "团团")), "WAITING");
  EXPECT_EQ(a_->call(respond(true)), "ROOM_INVALID");  // the proposer cannot agree for the partner
  ASSERT_EQ(b_->call(respond(true)), "ok");
  json mine = pet_of(*a_), theirs = pet_of(*b_);
  EXPECT_EQ(mine["accepted"], true);
  EXPECT_EQ(mine["name"], "豆豆");
  EXPECT_EQ(mine["care"], theirs["care"]);
  EXPECT_EQ(a_->call(adopt()), "ROOM_INVALID");  // the pair has its pet
  EXPECT_EQ(b_->call(respond(true)), "ROOM_INVALID");
  EXPECT_EQ(b_->call(respond(false)), "ROOM_INVALID");  // an adopted pet is not given up
}

TEST_F(Pet, AProposalIsDeclinedByThePartnerOrWithdrawnByItsProposer) {
  EXPECT_EQ(a_->call(respond(false)), "ROOM_INVALID");  // nothing to answer
  for (Person* answerer : {b_.get(), a_.get()}) {
    ASSERT_EQ(a_->call(adopt()), "ok");
    ASSERT_FALSE(pet_of(*b_).is_null());
    ASSERT_EQ(answerer->call(respond(false)), "ok");
    EXPECT_TRUE(pet_of(*a_).is_null());
    EXPECT_TRUE(pet_of(*b_).is_null());
  }
  ASSERT_EQ(b_->call(adopt("dog", "旺财")), "ok");  // either may propose afresh
  json proposed = pet_of(*a_);
  EXPECT_EQ(proposed["creator"], a_->state()["paired"]["peerId"]);
}

TEST_F(Pet, EachPersonCaresOncePerKindAndTheDayTurnsAtMidnightUtcPlus8) {
  adopted();
  to_before_midnight(8000);
  const std::string first_day = china_date(service_now());
  grow(5);  // a: all four kinds; b: "feed"
  EXPECT_EQ(a_->call(care("feed")), "PET_ALREADY_CARED");
  EXPECT_EQ(b_->call(care("feed")), "PET_ALREADY_CARED");
  ASSERT_EQ(a_->call(photo()), "ok");
  EXPECT_EQ(b_->call(photo()), "RATE_LIMIT");  // one photo a day for the pair

  json seen = pet_of(*b_);
  const std::string a_id = b_->state()["paired"]["peerId"], b_id = b_->room()["self"];
  EXPECT_EQ(seen["day"], first_day);
  EXPECT_EQ(seen["experience"], 5);
  EXPECT_EQ(seen["care"][a_id], json({"feed", "play", "clean", "sleep"}));
  EXPECT_EQ(seen["care"][b_id], json({"feed"}));
  EXPECT_EQ(seen["last"]["kind"], "feed");
  EXPECT_EQ(seen["care"], pet_of(*a_)["care"]);

  shift_clock(4000);  // still before midnight
  EXPECT_EQ(a_->call(care("play")), "PET_ALREADY_CARED");
  shift_clock(8000);  // past midnight in UTC+8, 16:00 UTC
  const std::string next_day = china_date(service_now());
  ASSERT_NE(next_day, first_day);
  // The sweep tells both partners of the new day without a request.
  json turned = b_->room_where([&](const json& room) { return room.contains("pet") && room["pet"]["day"] == next_day; });
  EXPECT_EQ(turned["pet"]["care"][a_id], json::array());
  EXPECT_EQ(turned["pet"]["care"][b_id], json::array());
  ASSERT_EQ(a_->call(care("play")), "ok");
  ASSERT_EQ(a_->call(photo()), "ok");  // yesterday's photo was taken at 15:59 UTC, on the day before
  json now = pet_of(*a_);
  EXPECT_EQ(now["care"][a_id], json({"play"}));
  EXPECT_EQ(now["experience"], 6);
  EXPECT_EQ(now["photos"].size(), 2u);
}

TEST_F(Pet, GrowthUnlocksThePhotoAtFiveTheCollarAtTenAndTheScarfAtTwenty) {
  adopted();
  EXPECT_EQ(a_->call(decorate("none")), "ok");
  grow(4);
  EXPECT_EQ(a_->call(photo()), "ROOM_INVALID");  // growth 4
  ASSERT_EQ(b_->call(care("play")), "ok");  // growth 5
  ASSERT_EQ(b_->call(photo()), "ok");
  ASSERT_EQ(b_->call(care("clean")), "ok");
  ASSERT_EQ(b_->call(care("sleep")), "ok");
  ASSERT_EQ(b_->call(care("feed")), "ok");  // growth 8, all eight of the day
  shift_clock(room::kDayMs);
  ASSERT_EQ(a_->call(care("feed")), "ok");  // growth 9
  EXPECT_EQ(a_->call(decorate("collar")), "ROOM_INVALID");
  ASSERT_EQ(a_->call(care("play")), "ok");  // growth 10
  ASSERT_EQ(a_->call(decorate("collar")), "ok");
  EXPECT_EQ(pet_of(*b_)["decoration"], "collar");
  EXPECT_EQ(b_->call(decorate("scarf")), "ROOM_INVALID");
  for (const char* kind : {"clean", "sleep"}) ASSERT_EQ(a_->call(care(kind)), "ok");
  for (const char* kind : {"feed", "play", "clean", "sleep"}) ASSERT_EQ(b_->call(care(kind)), "ok");  // 16
  shift_clock(room::kDayMs);
  for (const char* kind : {"feed", "play", "clean"}) ASSERT_EQ(b_->call(care(kind)), "ok");  // 19
  EXPECT_EQ(b_->call(decorate("scarf")), "ROOM_INVALID");
  ASSERT_EQ(b_->call(care("sleep")), "ok");  // 20
  ASSERT_EQ(b_->call(decorate("scarf")), "ok");
  ASSERT_EQ(a_->call(photo()), "ok");
  json pet = pet_of(*a_);
  EXPECT_EQ(pet["experience"], 20);
  EXPECT_EQ(pet["decoration"], "scarf");
  ASSERT_EQ(pet["photos"].size(), 2u);
  EXPECT_EQ(pet["photos"][0]["decoration"], "none");  // as it was
  EXPECT_EQ(pet["photos"][1]["decoration"], "scarf");
  ASSERT_EQ(a_->call(decorate("none")), "ok");  // taking it off again
  EXPECT_EQ(pet_of(*b_)["decoration"], "none");
}

TEST_F(Pet, APhotoShowsBothPartnersAsTheyWereEachViewerFirst) {
  adopted();
  ASSERT_EQ(a_->call({{"op", "profile.set"},
                      {"profile", {{"nickname", "阿花"}, {"color", "sage"}, {"mood", "happy"}, {"activity", "free"}}},
                      {"duration", 60}}),
            "ok");
  grow(5);
  ASSERT_EQ(b_->call(photo()), "ok");
  json a_photo = pet_of(*a_)["photos"][0], b_photo = pet_of(*b_)["photos"][0];
  EXPECT_EQ(a_photo["id"], b_photo["id"]);
  EXPECT_EQ(a_photo["kind"], "cat");
  EXPECT_EQ(a_photo["name"], "团团");
  EXPECT_EQ(a_photo["decoration"], "none");
  EXPECT_GT(a_photo["at"].get<std::int64_t>(), 0);
  ASSERT_EQ(a_photo["profiles"].size(), 2u);
  EXPECT_EQ(a_photo["profiles"][0], a_->state()["profile"]);
  EXPECT_EQ(a_photo["profiles"][1], a_->state()["peerProfile"]);
  EXPECT_EQ(b_photo["profiles"][0], a_photo["profiles"][1]);
  EXPECT_EQ(b_photo["profiles"][1], a_photo["profiles"][0]);
  EXPECT_EQ(b_photo["profiles"][1]["nickname"], "阿花");
  // Changing the profile later leaves the photo as it was.
  ASSERT_EQ(a_->call({{"op", "profile.set"},
                      {"profile", {{"nickname", "小花"}, {"color", "sage"}, {"mood", "happy"}, {"activity", "free"}}},
                      {"duration", 60}}),
            "ok");
  EXPECT_EQ(pet_of(*b_)["photos"][0]["profiles"][1]["nickname"], "阿花");
}

TEST_F(Pet, TheAlbumKeepsTheLatestTwelvePhotos) {
  adopted();
  grow(5);
  std::vector<std::string> taken;
  for (std::int64_t day = 0; day <= pet::kPhotosMax; ++day) {
    ASSERT_EQ(a_->call(photo()), "ok");
    taken.push_back(pet_of(*a_)["photos"].back()["id"]);
    shift_clock(room::kDayMs);
  }
  std::vector<std::string> kept(taken.begin() + 1, taken.end());
  EXPECT_EQ(ids_of(pet_of(*b_)["photos"]), kept);  // oldest first, the first one gone
}

TEST_F(Pet, CareDecorationsAndPhotosWaitForTheAdoption) {
  for (const json& request : {care("feed"), decorate("none"), photo()}) EXPECT_EQ(a_->call(request), "ROOM_INVALID");
  ASSERT_EQ(a_->call(adopt()), "ok");
  for (const json& request : {care("feed"), decorate("none"), photo()}) {
    EXPECT_EQ(a_->call(request), "ROOM_INVALID") << request.dump();
    EXPECT_EQ(b_->call(request), "ROOM_INVALID") << request.dump();
  }
  EXPECT_EQ(pet_of(*a_)["experience"], 0);
}

TEST_F(Pet, MalformedPetRequestsAreInvalid) {
  std::string emoji;
  for (int i = 0; i < 8; ++i) emoji += "\xF0\x9F\x90\xB1";  // 16 UTF-16 code units
  const std::vector<json> requests = {
      adopt("bird"),
      adopt("cat", "   "),
      adopt("cat", std::string(17, 'x')),
      adopt("cat", emoji + "x"),
      {{"op", "pet.adopt"}, {"kind", "cat"}},
      {{"op", "pet.adopt"}, {"kind", "cat"}, {"name", "团团"}, {"accepted", true}},
      {{"op", "pet.respond"}, {"accept", "yes"}},
      {{"op", "pet.respond"}},
      care("bath"),
      {{"op", "pet.care"}, {"kind", "feed"}, {"times", 2}},
      decorate("hat"),
      {{"op", "pet.decorate"}, {"decoration", nullptr}},
      {{"op", "pet.photo"}, {"at", 1}},
  };
  for (const auto& request : requests) EXPECT_EQ(a_->call(request), "INVALID") << request.dump();
  EXPECT_TRUE(pet_of(*a_).is_null());
  ASSERT_EQ(a_->call(adopt("cat", " " + emoji + " ")), "ok");
  EXPECT_EQ(pet_of(*a_)["name"], emoji);
}

TEST_F(Pet, EveryPetRequestNeedsAPairingAndPairsKeepTheirOwnPets) {
  adopted();
  auto c = provision("dev-a"), d = provision("dev-b");
  auto third = log_in(c), fourth = log_in(d);
  Person loner(log_in(provision("qa-c")));
  for (const json& request : {adopt(), respond(true), care("feed"), decorate("none"), photo()})
    EXPECT_EQ(loner.call(request), "NOT_PAIRED") << request.dump();
  pair(*third, *fourth);
  Person stranger(std::move(third));
  stranger.refresh();
  EXPECT_FALSE(stranger.room().contains("pet"));
  EXPECT_EQ(stranger.call(care("feed")), "ROOM_INVALID");
  ASSERT_EQ(stranger.call(adopt("dog", "小黑")), "ok");  // their own pet, beside ours
  EXPECT_EQ(pet_of(*a_)["name"], "团团");
}

TEST_F(Pet, RevokingThePairingRemovesThePetItsCareAndItsPhotos) {
  adopted();
  grow(5);
  ASSERT_EQ(a_->call(photo()), "ok");
  ASSERT_EQ(a_->call({{"op", "pair.revoke"}}), "ok");
  for (const char* table : {"shared_pets", "pet_care", "pet_photos"}) {
    auto rows = admin_storage_->database().prepare(std::string("SELECT COUNT(*) FROM ") + table + " WHERE pair = ?");
    rows.bind(1, pair_id_);
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.integer(0), 0) << table;
  }
}

}  // namespace
}  // namespace nookling::relay

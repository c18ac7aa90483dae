// The places partners share: every city of the shared table and nothing else, the refused
// distance, each person's own place as `place` and the partner's as `peerPlace`, clearing,
// and a revoked pairing taking both places with it. Weather is off here: a shared place then
// says its weather is unavailable.
#include <gtest/gtest.h>

#include <fstream>

#include "relay/cities/city_table.h"
#include "room_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using Places = testing::RoomFixture;

json place(const json& city, bool weather, bool distance = false) {
  return {{"cityId", city}, {"weather", weather}, {"distance", distance}};
}
json set(const json& p) { return {{"op", "place.set"}, {"place", p}}; }

// The state as of every message the service sent before now.
json latest(testing::Person& who) {
  (void)who.room();
  return who.state();
}

TEST(CityTable, IsTheSharedTableTheWebApplicationLists) {
  std::ifstream file(NOOKLING_CITIES_JSON);
  json shared = json::parse(file, nullptr, false);
  ASSERT_TRUE(shared.is_array());
  auto table = city_table();
  ASSERT_EQ(table.size(), shared.size());
  ASSERT_EQ(table.size(), 62u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].id, shared[i]["id"].get<std::string>());
    EXPECT_DOUBLE_EQ(table[i].latitude, shared[i]["latitude"].get<double>());
    EXPECT_DOUBLE_EQ(table[i].longitude, shared[i]["longitude"].get<double>());
  }
  EXPECT_EQ(find_city("london")->longitude, -0.1);
  EXPECT_EQ(find_city("London"), nullptr);
  EXPECT_EQ(find_city(""), nullptr);
}

TEST_F(Places, EveryCityOfTheTableCanBeSharedAndThePartnerSeesIt) {
  for (const City& city : city_table()) {
    const std::string id(city.id);
    ASSERT_EQ(a_->call(set(place(id, false))), "ok") << id;
    EXPECT_EQ(latest(*a_)["place"], place(id, false)) << id;
    EXPECT_EQ(latest(*b_)["peerPlace"], place(id, false)) << id;
  }
}

TEST_F(Places, EachPartnerSeesTheirOwnPlaceAndThePartnersAsPeerPlace) {
  ASSERT_EQ(a_->call(set(place("hangzhou", true))), "ok");
  ASSERT_EQ(b_->call(set(place("shanghai", false))), "ok");
  json hangzhou = place("hangzhou", true), shanghai = place("shanghai", false);
  hangzhou["weatherStatus"] = "unavailable";  // the weather is off: never made up
  json a = latest(*a_), b = latest(*b_);
  EXPECT_EQ(a["place"], hangzhou);
  EXPECT_EQ(a["peerPlace"], shanghai);
  EXPECT_EQ(b["place"], shanghai);
  EXPECT_EQ(b["peerPlace"], hangzhou);
  // The places are kept: a new login finds them, and "place.refresh" sends them again.
  testing::Person again(log_in(a_device_));
  EXPECT_EQ(again.call({{"op", "place.refresh"}}), "ok");
  json fresh = latest(again);
  EXPECT_EQ(fresh["place"], hangzhou);
  EXPECT_EQ(fresh["peerPlace"], shanghai);
}

TEST_F(Places, ANullCityStopsSharing) {
  ASSERT_EQ(a_->call(set(place("tokyo", true))), "ok");
  ASSERT_TRUE(latest(*b_).contains("peerPlace"));
  ASSERT_EQ(a_->call(set(place(nullptr, false))), "ok");
  EXPECT_FALSE(latest(*a_).contains("place"));
  EXPECT_FALSE(latest(*b_).contains("peerPlace"));
  ASSERT_EQ(a_->call(set(place(nullptr, false))), "ok");  // stopping twice is no error
  ASSERT_EQ(a_->call(set(place("paris", false))), "ok");
  EXPECT_EQ(latest(*b_)["peerPlace"], place("paris", false));
}

TEST_F(Places, UnknownCitiesAndMalformedPlacesAreInvalid) {
  ASSERT_EQ(a_->call(set(place("beijing", false))), "ok");
  json other = place("beijing", false);
  other.erase("distance");
  json extra = place("beijing", false);
  extra["weatherStatus"] = "ready";  // the service's members are not the sender's to give
  const std::vector<json> requests = {
      set(place("atlantis", true)),
      set(place("Beijing", true)),
      set(place("", false)),
      set(place(" beijing", false)),
      set(place(std::string(33, 'a'), false)),
      set(place(7, false)),
      set(place(nullptr, true)),  // nothing to share without a city
      set({{"cityId", "beijing"}, {"weather", "yes"}, {"distance", false}}),
      set({{"cityId", "beijing"}, {"weather", true}, {"distance", 0}}),
      set(other),
      set(extra),
      set(json::array()),
      set("beijing"),
      {{"op", "place.set"}},
      {{"op", "place.set"}, {"place", place("beijing", true)}, {"city", "beijing"}},
      {{"op", "place.refresh"}, {"now", true}},
  };
  for (const auto& request : requests) EXPECT_EQ(a_->call(request), "INVALID") << request.dump();
  EXPECT_EQ(latest(*a_)["place"], place("beijing", false));
}

TEST_F(Places, SharingADistanceIsRefused) {
  ASSERT_EQ(a_->call(set(place("beijing", true))), "ok");
  EXPECT_EQ(a_->call(set(place("shanghai", true, true))), "FEATURE_RETIRED");
  EXPECT_EQ(a_->call(set(place("shanghai", false, true))), "FEATURE_RETIRED");
  EXPECT_EQ(a_->call(set(place(nullptr, false, true))), "INVALID");
  EXPECT_EQ(latest(*b_)["peerPlace"]["cityId"], "beijing");
  EXPECT_EQ(latest(*b_)["peerPlace"]["distance"], false);
}

TEST_F(Places, EveryPlaceRequestNeedsAPairing) {
  testing::Person loner(log_in(provision("dev-a")));
  EXPECT_EQ(loner.call(set(place("beijing", true))), "NOT_PAIRED");
  EXPECT_EQ(loner.call({{"op", "place.refresh"}}), "NOT_PAIRED");
  EXPECT_FALSE(latest(loner).contains("place"));
}

TEST_F(Places, RevokingThePairingRemovesBothPlaces) {
  ASSERT_EQ(a_->call(set(place("beijing", true))), "ok");
  ASSERT_EQ(b_->call(set(place("london", false))), "ok");
  ASSERT_EQ(a_->call({{"op", "pair.revoke"}}), "ok");
  auto rows = admin_storage_->database().prepare("SELECT COUNT(*) FROM places");
  ASSERT_TRUE(rows.step());
  EXPECT_EQ(rows.integer(0), 0);
  for (testing::Person* who : {a_.get(), b_.get()}) {
    json state = latest(*who);
    EXPECT_FALSE(state.contains("paired")) << state.dump();
    EXPECT_FALSE(state.contains("place"));
    EXPECT_FALSE(state.contains("peerPlace"));
  }
}

}  // namespace
}  // namespace nookling::relay

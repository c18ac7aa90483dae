// The weather of shared places, with the relay asking a stand-in forecast service on a
// loopback port: a reading reaches both partners with its observation time, is kept per city
// and renewed after a quarter of an hour, and a stale, malformed, slow or missing answer shows
// as unavailable weather, never as a made-up or outdated one.
#include <gtest/gtest.h>

#include <functional>

#include "fake_http_service.h"
#include "relay/weather/weather_limits.h"
#include "room_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using testing::FakeHttpService;

json set(const json& city, bool weather) {
  return {{"op", "place.set"}, {"place", {{"cityId", city}, {"weather", weather}, {"distance", false}}}};
}

json answer(double temperature, int code, std::int64_t seconds) {
  return {{"current_units", {{"time", "unixtime"}, {"temperature_2m", "°C"}, {"weather_code", "wmo code"}}},
          {"current", {{"time", seconds}, {"interval", 900}, {"temperature_2m", temperature}, {"weather_code", code}}}};
}

std::string status_of(const json& place) { return place.is_object() ? place.value("weatherStatus", "") : ""; }

class Weather : public testing::RoomFixture {
 protected:
  void SetUp() override {
    weather_.endpoint = enabled_ ? fake_.endpoint() + "/v1/forecast" : "";
    weather_.timeout = std::chrono::milliseconds(1000);
    RoomFixture::SetUp();
  }
  void TearDown() override {
    fake_.release();
    RoomFixture::TearDown();
  }

  std::int64_t now_ms() { return system_now() + clock_shift_.load(); }
  // An answer observed `age_ms` ago by the relay's clock.
  FakeHttpService::Reply reading(double temperature, int code, std::int64_t age_ms = 0, bool hold = false) {
    return {200, answer(temperature, code, (now_ms() - age_ms) / 1000).dump(), hold};
  }

  // The state as of every message the service sent before now.
  static json latest(testing::Person& who) {
    (void)who.room();
    return who.state();
  }
  // Waits for pushes until the state satisfies the condition.
  static json state_where(testing::Person& who, const std::function<bool(const json&)>& condition) {
    json state = latest(who);
    for (int i = 0; i < 40 && !condition(state); ++i) {
      auto next = who.client().expect("state");
      if (!next) break;
      state = next.value();
    }
    EXPECT_TRUE(condition(state)) << state.dump();
    return state;
  }
  static std::function<bool(const json&)> status_is(const char* member, const std::string& status) {
    return [member, status](const json& s) { return status_of(s.value(member, json())) == status; };
  }

  FakeHttpService fake_{{500, "{}"}};  // nothing queued: the service fails
  bool enabled_ = true;
};

TEST_F(Weather, ASharedCitysWeatherReachesBothPartnersWithItsObservationTime) {
  ASSERT_EQ(b_->call(set("shanghai", false)), "ok");  // a city without its weather is never asked about
  EXPECT_TRUE(fake_.seen().empty());

  std::int64_t before = now_ms();
  std::int64_t observed = (before - 10 * 60'000) / 1000 * 1000;
  fake_.queue({200, answer(21.5, 61, observed / 1000).dump()});
  ASSERT_EQ(a_->call(set("hangzhou", true)), "ok");
  json theirs = state_where(*b_, status_is("peerPlace", "ready"))["peerPlace"];
  EXPECT_EQ(theirs["cityId"], "hangzhou");
  json data = theirs["weatherData"];
  EXPECT_EQ(data["temperature"], 21.5);
  EXPECT_EQ(data["code"], 61);
  EXPECT_EQ(data["at"], observed);
  EXPECT_GE(data["fetched"].get<std::int64_t>(), before);
  EXPECT_LE(data["fetched"].get<std::int64_t>(), now_ms());
  EXPECT_EQ(data.size(), 4u);
  json mine = state_where(*a_, status_is("place", "ready"))["place"];
  EXPECT_EQ(mine["weatherData"], data);
  ASSERT_EQ(fake_.seen().size(), 1u);
  EXPECT_NE(fake_.seen()[0].target.find("?latitude=30.3&longitude=120.2&"), std::string::npos) << fake_.seen()[0].target;

  // The partner picking the same city is answered from the reading already held.
  ASSERT_EQ(b_->call(set("hangzhou", true)), "ok");
  EXPECT_EQ(latest(*b_)["place"]["weatherData"], data);
  EXPECT_EQ(latest(*a_)["peerPlace"]["weatherData"], data);
  EXPECT_EQ(fake_.seen().size(), 1u);
}

TEST_F(Weather, AReadingIsRenewedAfterAQuarterOfAnHourAndPushedToThePair) {
  fake_.queue(reading(10, 0));
  ASSERT_EQ(a_->call(set("beijing", true)), "ok");
  state_where(*b_, status_is("peerPlace", "ready"));
  ASSERT_EQ(a_->call({{"op", "place.refresh"}}), "ok");  // held readings are not asked for again
  shift_clock(weather::kRefreshMs - 60'000);
  ASSERT_EQ(a_->call({{"op", "place.refresh"}}), "ok");
  EXPECT_EQ(fake_.seen().size(), 1u);

  shift_clock(2 * 60'000);
  fake_.queue(reading(12.5, 3));
  // No request needed: the sweep renews what a partner online shares.
  json place = state_where(*b_, [](const json& s) {
    return s.value("/peerPlace/weatherData/temperature"_json_pointer, 0.0) == 12.5;
  })["peerPlace"];
  EXPECT_EQ(place["weatherData"]["code"], 3);
  EXPECT_EQ(fake_.seen().size(), 2u);
}

TEST_F(Weather, AFailedRenewalKeepsTheReadingOnlyWhileItIsFresh) {
  fake_.queue(reading(18, 2));
  ASSERT_EQ(a_->call(set("tokyo", true)), "ok");
  json first = state_where(*b_, status_is("peerPlace", "ready"))["peerPlace"]["weatherData"];
  shift_clock(weather::kRefreshMs + 60'000);  // the renewal fails (nothing queued)
  ASSERT_TRUE(fake_.wait_for_requests(2));
  ASSERT_EQ(b_->call({{"op", "place.refresh"}}), "ok");
  EXPECT_EQ(latest(*b_)["peerPlace"]["weatherData"], first);  // still true of its own time

  shift_clock(weather::kFreshMs);  // now older than an hour; any retry fails as well
  ASSERT_EQ(b_->call({{"op", "place.refresh"}}), "ok");
  json place = state_where(*b_, status_is("peerPlace", "unavailable"))["peerPlace"];
  EXPECT_FALSE(place.contains("weatherData")) << place.dump();
}

TEST_F(Weather, AReadingObservedMoreThanAnHourAgoIsNeverShown) {
  fake_.queue(reading(30, 0, weather::kFreshMs + 60'000));
  ASSERT_EQ(a_->call(set("singapore", true)), "ok");
  json place = state_where(*b_, status_is("peerPlace", "unavailable"))["peerPlace"];
  EXPECT_FALSE(place.contains("weatherData")) << place.dump();
  EXPECT_FALSE(latest(*a_)["place"].contains("weatherData"));
  ASSERT_TRUE(fake_.wait_for_requests(1));
}

TEST_F(Weather, MalformedAnswersAndRefusalsLeaveTheWeatherUnavailable) {
  const std::vector<FakeHttpService::Reply> replies = {
      {200, R"({"current":{"time":1797500700,"temperature_2m":"warm","weather_code":0}})"},
      {200, "not json"},
      {400, R"({"error":true,"reason":"Parameter current has invalid value"})"},
  };
  const std::vector<std::string> cities = {"london", "paris", "sydney"};
  for (std::size_t i = 0; i < replies.size(); ++i) {
    fake_.queue(replies[i]);
    ASSERT_EQ(a_->call(set(cities[i], true)), "ok");
    json place = state_where(*b_, [&](const json& s) {
      return s.value("/peerPlace/cityId"_json_pointer, "") == cities[i] &&
             s.value("/peerPlace/weatherStatus"_json_pointer, "") == "unavailable";
    })["peerPlace"];
    EXPECT_FALSE(place.contains("weatherData")) << replies[i].body;
  }
}

TEST_F(Weather, ASlowProviderNeverHoldsUpTheRelay) {
  fake_.queue(reading(5, 45, 0, true));
  ASSERT_EQ(a_->call(set("harbin", true)), "ok");
  ASSERT_TRUE(fake_.wait_for_requests(1));
  EXPECT_EQ(status_of(latest(*a_)["place"]), "pending");
  // While the call hangs, requests are answered as ever.
  std::string said = random_uuid();
  EXPECT_EQ(b_->call({{"op", "chat.send"}, {"id", said}, {"text", "冷吗"}}), "ok");
  EXPECT_EQ(a_->room()["chat"].size(), 1u);
  // The call's time limit ends the wait; nothing is made up in its place.
  json place = state_where(*b_, status_is("peerPlace", "unavailable"))["peerPlace"];
  EXPECT_FALSE(place.contains("weatherData"));
}

class WeatherOff : public Weather {
 protected:
  void SetUp() override {
    enabled_ = false;
    Weather::SetUp();
  }
};

TEST_F(WeatherOff, SharedWeatherIsUnavailableAndNothingIsAsked) {
  fake_.queue(reading(20, 0));
  ASSERT_EQ(a_->call(set("wuhan", true)), "ok");
  EXPECT_EQ(status_of(latest(*a_)["place"]), "unavailable");
  EXPECT_EQ(status_of(latest(*b_)["peerPlace"]), "unavailable");
  shift_clock(weather::kRefreshMs * 2);
  ASSERT_EQ(b_->call({{"op", "place.refresh"}}), "ok");
  EXPECT_FALSE(latest(*b_)["peerPlace"].contains("weatherData"));
  EXPECT_TRUE(fake_.seen().empty());
}

}  // namespace
}  // namespace nookling::relay

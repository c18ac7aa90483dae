// The Open-Meteo client against a stand-in forecast service on a loopback port: what it asks,
// what it reads, and how a slow, broken or odd answer ends as no reading at all.
#include <gtest/gtest.h>

#include <chrono>

#include "fake_http_service.h"
#include "relay/http/http_client.h"
#include "relay/weather/open_meteo_client.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using testing::FakeHttpService;

// Drives the real weather client through HTTP and judges it by the request it sends and the value
// or error it returns. A test queues a reply in the fake service, makes a client pointed at that
// service, then asks it and inspects the result. The reply must be queued before the ask, since an
// empty queue answers 500. The JSON builders produce a good answer by default, so a bad case
// differs from it only in what the test changes.
constexpr std::int64_t kObserved = 1'797'500'700;  // seconds

json answer(json current) {
  return {{"latitude", 39.875}, {"longitude", 116.375},   {"utc_offset_seconds", 0}, {"timezone", "GMT"},
          {"current_units", {{"time", "unixtime"}, {"interval", "seconds"}, {"temperature_2m", "°C"}, {"weather_code", "wmo code"}}},
          {"current", current}};
}
// Parameters are json rather than numbers so that a test can pass a string, a null or a fraction
// where a number belongs.
json conditions(json temperature = 23.4, json code = 61, json time = kObserved) {
  return {{"time", time}, {"interval", 900}, {"temperature_2m", temperature}, {"weather_code", code}};
}

class OpenMeteo : public ::testing::Test {
 protected:
  // The endpoint ends in a slash, yet the request is expected at /v1/forecast?latitude=..., so the
  // client has to drop it before adding its query.
  std::unique_ptr<WeatherProvider> client(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto made = make_open_meteo_client({fake_.endpoint() + "/v1/forecast/", timeout});
    EXPECT_TRUE(made) << made.error();
    return made ? std::move(made).value() : nullptr;
  }
  // The coordinates asked for differ slightly from the 39.875 and 116.375 in the answer, and the
  // reading must still be accepted.
  Expected<WeatherReading> ask(WeatherProvider& provider) { return provider.current(39.9, 116.4, cancelled_); }

  FakeHttpService fake_{{500, "{}"}};  // nothing queued: the service fails
  // Atomic because one test sets it from a second thread while the client is still using it.
  std::atomic<bool> cancelled_{false};
};

TEST_F(OpenMeteo, AsksForTheCurrentTemperatureAndWeatherCodeAndReadsThem) {
  fake_.queue({200, answer(conditions()).dump()});
  auto provider = client();
  auto reading = ask(*provider);
  ASSERT_TRUE(reading) << reading.error();
  EXPECT_DOUBLE_EQ(reading.value().temperature, 23.4);
  EXPECT_EQ(reading.value().code, 61);
  // Seconds become milliseconds: 1797500700 is read as 1797500700000.
  EXPECT_EQ(reading.value().at, kObserved * 1000);
  ASSERT_EQ(fake_.seen().size(), 1u);
  EXPECT_EQ(fake_.seen()[0].target,
            "/v1/forecast?latitude=39.9&longitude=116.4&current=temperature_2m,weather_code&temperature_unit=celsius"
            "&timeformat=unixtime");
  EXPECT_TRUE(fake_.seen()[0].authorization.empty());  // no key of any kind
  // Southern and western coordinates are written as they are.
  fake_.queue({200, answer(conditions(-3, 71)).dump()});
  auto london = provider->current(-33.9, -0.1, cancelled_);
  ASSERT_TRUE(london);
  EXPECT_EQ(london.value().code, 71);
  // The closing ampersand pins the last digit, so -0.1 written with rounding noise would not
  // match.
  EXPECT_NE(fake_.seen()[1].target.find("latitude=-33.9&longitude=-0.1&"), std::string::npos);
}

TEST_F(OpenMeteo, ASlowServiceTimesOut) {
  // The third field holds the reply back until release(). Its body is good, so only the time limit
  // can make this ask fail.
  fake_.queue({200, answer(conditions()).dump(), true});
  auto provider = client(std::chrono::milliseconds(300));
  auto reading = ask(*provider);
  ASSERT_FALSE(reading);
  EXPECT_EQ(reading.error(), kHttpTimedOut);
  fake_.release();
}

TEST_F(OpenMeteo, AStuckCallEndsWhenCancelled) {
  fake_.queue({200, answer(conditions()).dump(), true});
  // A limit of a minute keeps the timeout from ending the call before the cancellation does.
  auto provider = client(std::chrono::seconds(60));
  std::thread cancel([this] {
    // Waiting for the request to arrive makes the cancellation hit a call already under way, not
    // one yet to start.
    ASSERT_TRUE(fake_.wait_for_requests(1));
    cancelled_ = true;
  });
  auto reading = ask(*provider);
  // Joined before the assertions, because a failed ASSERT returns at once and destroying a
  // joinable thread terminates the program.
  cancel.join();
  ASSERT_FALSE(reading);
  EXPECT_EQ(reading.error(), kHttpCancelled);
  fake_.release();
}

TEST_F(OpenMeteo, RefusalsAndMalformedAnswersGiveNoReading) {
  json fahrenheit = answer(conditions(74));
  fahrenheit["current_units"]["temperature_2m"] = "°F";
  json no_current = answer(conditions());
  no_current.erase("current");
  // The 500 carries a good body, so the status alone must refuse it. Codes 100 and -1 test the
  // range, 2.5 and "2" the type.
  const std::vector<FakeHttpService::Reply> replies = {
      {400, R"({"error":true,"reason":"Latitude must be in range of -90 to 90°."})"},
      {429, "{}"},
      {500, answer(conditions()).dump()},
      {200, "<html>busy</html>"},
      {200, ""},
      {200, "[]"},
      {200, no_current.dump()},
      {200, answer(json::array()).dump()},
      {200, answer(conditions("23.4")).dump()},
      {200, answer(conditions(nullptr)).dump()},
      {200, answer(conditions(1e6)).dump()},
      {200, answer(conditions(20, 100)).dump()},
      {200, answer(conditions(20, -1)).dump()},
      {200, answer(conditions(20, 2.5)).dump()},
      {200, answer(conditions(20, "2")).dump()},
      {200, answer(conditions(20, 2, "2026-12-17T10:30")).dump()},
      {200, answer(conditions(20, 2, kObserved * 1000)).dump()},  // milliseconds are not seconds
      {200, answer(conditions(20, 2, 0)).dump()},
      {200, fahrenheit.dump()},
      // Nested deeper than any text from outside may be: not read, like text that is not JSON.
      {200, answer(conditions()).dump().insert(1, R"("extra":)" + std::string(200, '[') + std::string(200, ']') + ",")},
  };
  auto provider = client();
  for (const auto& reply : replies) {
    fake_.queue(reply);
    auto reading = ask(*provider);
    // The loop goes on after a failure, so the message names the reply that was wrongly accepted.
    EXPECT_FALSE(reading) << reply.status << " " << reply.body;
  }
  // An answer beyond any current-conditions size is not read at all.
  fake_.queue({200, std::string(100 * 1024, ' ') + answer(conditions()).dump()});
  // Leading spaces are valid JSON, so only the size, just over 102400 bytes, can cause the
  // refusal.
  EXPECT_FALSE(ask(*provider));
}

TEST_F(OpenMeteo, WholeNumbersMayComeWithAFraction) {
  // The code and time are sent as 3.0 and 1797500700.0, which count as whole, unlike the 2.5
  // refused above.
  fake_.queue({200, answer(conditions(-0.4, 3.0, static_cast<double>(kObserved))).dump()});
  auto provider = client();
  auto reading = ask(*provider);
  ASSERT_TRUE(reading) << reading.error();
  EXPECT_EQ(reading.value().code, 3);
  EXPECT_EQ(reading.value().at, kObserved * 1000);
}

TEST(OpenMeteoAddress, IsCheckedLikeEveryOutsideServicesAddress) {
  auto make = [](std::string endpoint) { return make_open_meteo_client({std::move(endpoint)}).ok(); };
  EXPECT_TRUE(make(kDefaultWeatherEndpoint));
  // Plain http is accepted for this machine itself, though not for an outside host.
  EXPECT_TRUE(make("http://localhost:8080/v1/forecast"));
  EXPECT_FALSE(make("http://api.open-meteo.com/v1/forecast"));  // answers could be changed on the way
  // The client appends its own query, so an endpoint that already carries one is refused.
  EXPECT_FALSE(make("https://api.open-meteo.com/v1/forecast?apikey=x"));
}

}  // namespace
}  // namespace nookling::relay

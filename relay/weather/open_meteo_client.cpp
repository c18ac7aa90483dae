/*
 * Asks for the current conditions at one point with a GET and turns the body into a
 * WeatherReading, or into an error text at the first step that fails. The factory parses the
 * endpoint before a client exists, so current starts from an address that is already split up. It
 * passes the body of a 2xx answer to read_open_meteo_answer, which needs no client state and
 * checks each member before converting it.
 */
#include "relay/weather/open_meteo_client.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "relay/core/request_rules.h"
#include "relay/http/http_client.h"
#include "base/json_text.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// A current-conditions answer is a few hundred bytes.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
// Readings outside these bounds are not air temperatures at two metres.
constexpr double kLowestTemperature = -100;
constexpr double kHighestTemperature = 70;
constexpr std::int64_t kLatestTimeSeconds = 100'000'000'000;  // year 5138: a time in ms sent as seconds

std::string decimal(double value) {
  char text[32];
  // to_chars ignores the locale, so the separator is a point, and writes the shortest text that
  // reads back as the same double: 52.5 gives "52.5". That form takes at most 24 characters, so 32
  // are enough and no error needs handling.
  auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}


class OpenMeteoClient final : public WeatherProvider {
 public:
  OpenMeteoClient(WeatherOptions options, HttpAddress address)
      : options_(std::move(options)), address_(std::move(address)) {}

  Expected<WeatherReading> current(double latitude, double longitude, const std::atomic<bool>& cancelled) override {
    HttpRequest get{"GET",
                    address_.path + "?latitude=" + decimal(latitude) + "&longitude=" + decimal(longitude) +
                        "&current=temperature_2m,weather_code&temperature_unit=celsius&timeformat=unixtime",
                    {{"Accept", "application/json"}},
                    {}};
    auto answer = http_.send(address_, get, options_.timeout, cancelled, kMaxAnswerBytes);
    if (!answer) return fail(answer.error());
    if (answer.value().status < 200 || answer.value().status > 299)
      return fail("status " + std::to_string(answer.value().status));
    return read_open_meteo_answer(answer.value().body);
  }

 private:
  WeatherOptions options_;
  HttpAddress address_;
  HttpClient http_;
};

}  // namespace

Expected<WeatherReading> read_open_meteo_answer(const std::string& body) {
  // Read as every text from outside is: an answer nested too deep is as malformed as one that is not JSON.
  json answer = parse_json_text(body);
  // contains has to come before operator[], which would insert a null for a missing key here and
  // is undefined for one on the const references below.
  if (!answer.is_object() || !answer.contains("current") || !answer["current"].is_object())
    return fail("malformed answer: no current conditions");
  // Units are compared only when the answer states them; without them the Celsius asked for in the
  // query is assumed.
  if (answer.contains("current_units") && answer["current_units"].is_object()) {
    const json& units = answer["current_units"];
    if (units.contains("temperature_2m") && units["temperature_2m"] != "°C")
      return fail("malformed answer: the temperature is not in degrees Celsius");
  }
  const json& now = answer["current"];
  // The comparison is made in double because an unsigned value above the int64 range could turn
  // negative if read as int64. A time in milliseconds such as 1,700,000,000,000 fails the upper
  // bound.
  if (!now.contains("time") || !is_integer(now["time"]) || now["time"].get<double>() <= 0 ||
      now["time"].get<double>() >= static_cast<double>(kLatestTimeSeconds))
    return fail("malformed answer: no observation time in seconds");
  if (!now.contains("temperature_2m") || !now["temperature_2m"].is_number() ||
      !std::isfinite(now["temperature_2m"].get<double>()) || now["temperature_2m"].get<double>() < kLowestTemperature ||
      now["temperature_2m"].get<double>() > kHighestTemperature)
    return fail("malformed answer: no temperature");
  if (!now.contains("weather_code") || !is_integer(now["weather_code"]) || now["weather_code"].get<double>() < 0 ||
      now["weather_code"].get<double>() > 99)
    return fail("malformed answer: no WMO weather code");
  WeatherReading reading;
  reading.temperature = now["temperature_2m"].get<double>();
  reading.code = static_cast<int>(now["weather_code"].get<double>());
  // Seconds become milliseconds: 1,700,000,000 gives 1,700,000,000,000. The bound checked above
  // keeps the product below 10^14, well inside int64.
  reading.at = static_cast<std::int64_t>(now["time"].get<double>()) * 1000;
  return reading;
}

Expected<std::unique_ptr<WeatherProvider>> make_open_meteo_client(WeatherOptions options) {
  auto address = parse_http_address(options.endpoint, "the weather endpoint");
  if (!address) return fail(address.error());
  return std::unique_ptr<WeatherProvider>(new OpenMeteoClient(std::move(options), std::move(address).value()));
}

}  // namespace nookling::relay

#pragma once
// The weather provider that asks Open-Meteo's forecast API for the current temperature and
// WMO weather code at a point: one GET per reading, no key, a time limit on the whole exchange.
#include <chrono>
#include <memory>
#include <string>

#include "relay/weather/weather_limits.h"
#include "relay/weather/weather_provider.h"
#include "base/expected.h"

namespace nookling::relay {

inline constexpr const char* kDefaultWeatherEndpoint = "https://api.open-meteo.com/v1/forecast";

// How the relay's operator sets the weather up (command-line options of `serve`).
struct WeatherOptions {
  // The forecast address; the query is appended. "http" is accepted only for a loopback host.
  // Empty: no weather at all; every shared place then says it is unavailable.
  std::string endpoint = kDefaultWeatherEndpoint;
  std::chrono::milliseconds timeout{weather::kDefaultTimeoutMs};
};

// Checks the address and builds the provider; fails with a message for the operator.
Expected<std::unique_ptr<WeatherProvider>> make_open_meteo_client(WeatherOptions options);

// The reading in an answer of the forecast API (asked with `timeformat=unixtime`), or why it
// is not one: every member is checked, nothing is guessed.
Expected<WeatherReading> read_open_meteo_answer(const std::string& body);

}  // namespace nookling::relay

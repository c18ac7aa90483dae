#pragma once
// The latest weather of each city that someone shares: asked of the provider on a worker
// thread, so that a slow or stuck provider never holds up the event loop, kept per city and
// renewed when due. Looking, starting and storing happen on the event-loop thread; the worker
// only sees its queue.
#include <boost/asio/any_io_executor.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "relay/core/background_worker.h"
#include "relay/cities/city_table.h"
#include "relay/core/relay_core.h"
#include "relay/weather/weather_provider.h"

namespace nookling::relay {

struct CityWeather {
  std::optional<WeatherReading> reading;  // the latest reading, however old
  bool fetching = false;                  // a call for the city is under way
};

class WeatherService {
 public:
  // Runs on the event loop after each call for a city has ended, well or not.
  using Arrived = std::function<void(const std::string& city)>;

  // `provider` may be null: then nothing is ever fetched and `ready()` is false.
  WeatherService(boost::asio::any_io_executor loop, std::unique_ptr<WeatherProvider> provider, Clock clock,
                 Arrived arrived);
  ~WeatherService();
  WeatherService(const WeatherService&) = delete;
  WeatherService& operator=(const WeatherService&) = delete;

  bool ready() const { return provider_ != nullptr; }
  // What is known of the city's weather; starts a call when its reading is due for renewal.
  CityWeather look(const City& city);
  // True once a sweep interval has passed since the last sweep that asked.
  bool sweep_due();

 private:
  struct Entry {
    std::optional<WeatherReading> reading;
    std::int64_t next = 0;  // no call before this time
    bool fetching = false;
  };
  struct Job {
    std::string city;
    double latitude = 0;
    double longitude = 0;
  };
  void fetch(const Job& job);
  void store(const std::string& city, Expected<WeatherReading> outcome);

  boost::asio::any_io_executor loop_;
  std::unique_ptr<WeatherProvider> provider_;
  Clock clock_;
  Arrived arrived_;
  std::map<std::string, Entry, std::less<>> entries_;  // by city id; event-loop thread only
  std::int64_t next_sweep_ = 0;

  std::atomic<bool> cancelled_{false};  // set once, when the service goes
  BackgroundWorker<Job> worker_{[this](Job& job) { fetch(job); }};
};

}  // namespace nookling::relay

#include "relay/weather/weather_service.h"

#include <boost/asio/post.hpp>

#include "relay/core/relay_log.h"
#include "relay/weather/weather_limits.h"

namespace nookling::relay {

WeatherService::WeatherService(boost::asio::any_io_executor loop, std::unique_ptr<WeatherProvider> provider,
                               Clock clock, Arrived arrived)
    : loop_(std::move(loop)), provider_(std::move(provider)), clock_(std::move(clock)), arrived_(std::move(arrived)) {
  if (provider_) worker_.start(1);
}

WeatherService::~WeatherService() {
  // A call under way gives up and its outcome is not stored; queued cities are dropped.
  worker_.stop([this](Job&) { cancelled_ = true; });
}

CityWeather WeatherService::look(const City& city) {
  if (!provider_) return {};
  Entry& entry = entries_[std::string(city.id)];
  if (!entry.fetching && clock_() >= entry.next) {
    entry.fetching = true;
    worker_.push({std::string(city.id), city.latitude, city.longitude});
  }
  return {entry.reading, entry.fetching};
}

bool WeatherService::sweep_due() {
  std::int64_t now = clock_();
  if (now < next_sweep_) return false;
  next_sweep_ = now + weather::kSweepMs;
  return true;
}

void WeatherService::fetch(const Job& job) {
  auto outcome = provider_->current(job.latitude, job.longitude, cancelled_);
  if (cancelled_) return;
  boost::asio::post(loop_, [this, city = job.city, outcome = std::move(outcome)]() mutable {
    store(city, std::move(outcome));
  });
}

void WeatherService::store(const std::string& city, Expected<WeatherReading> outcome) {
  Entry& entry = entries_[city];
  std::int64_t now = clock_();
  entry.fetching = false;
  if (!outcome) {
    // The reading held so far stays: it is still true of its own time, and ages out by it.
    log_line("weather city=" + city + " outcome=" + outcome.error());
    entry.next = now + weather::kRetryMs;
  } else {
    WeatherReading reading = outcome.value();
    reading.fetched = now;
    bool fresh = now - reading.at <= weather::kFreshMs;
    if (!fresh) log_line("weather city=" + city + " outcome=stale");
    // Answers may come out of order across retries: the later observation wins.
    if (!entry.reading || reading.at >= entry.reading->at) entry.reading = reading;
    entry.next = now + (fresh ? weather::kRefreshMs : weather::kRetryMs);
  }
  if (arrived_) arrived_(city);
}

}  // namespace nookling::relay

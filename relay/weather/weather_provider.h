#pragma once
// Where the weather of a city comes from: the current conditions at a point. The relay runs
// each call on its weather worker, never on its event loop.
#include <atomic>
#include <cstdint>

#include "base/expected.h"

namespace nookling::relay {

struct WeatherReading {
  double temperature = 0;    // degrees Celsius
  int code = 0;              // WMO weather interpretation code, 0 to 99
  std::int64_t at = 0;       // when the conditions were observed, ms since the Unix epoch
  std::int64_t fetched = 0;  // when the relay received them
};

class WeatherProvider {
 public:
  virtual ~WeatherProvider() = default;
  // The conditions at the point (`fetched` is left for the caller), or a short text for the
  // log saying why there are none. Returns soon after `cancelled` turns true.
  virtual Expected<WeatherReading> current(double latitude, double longitude, const std::atomic<bool>& cancelled) = 0;
};

}  // namespace nookling::relay

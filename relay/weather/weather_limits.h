#pragma once
// How often the relay asks for a city's weather and how long a reading counts.
#include <cstdint>

namespace nookling::relay::weather {

// A reading is renewed this long after it was fetched: the provider's current conditions
// change every quarter of an hour.
inline constexpr std::int64_t kRefreshMs = 15 * 60'000;
// After a failure, or a reading that was already too old, the next try waits this long.
inline constexpr std::int64_t kRetryMs = 5 * 60'000;
// A reading observed longer ago than this is not shown: the program's own rule for its
// weather remark, kept here too so that a stale reading never reaches it.
inline constexpr std::int64_t kFreshMs = 60 * 60'000;
// How often the cities that partners share are checked for renewal without any request.
inline constexpr std::int64_t kSweepMs = 60'000;
// The time limit of one call, from name lookup to the last byte.
inline constexpr std::int64_t kDefaultTimeoutMs = 10'000;

}  // namespace nookling::relay::weather

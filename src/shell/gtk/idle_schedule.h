#pragma once
// When to ask the X server again how long the user has been idle: rarely while someone is
// there, every second while nobody is, so that the return shows within about a second.
#include <chrono>

namespace nookling::shell::gtk {

inline constexpr std::chrono::milliseconds kPresentCheck{15'000};
inline constexpr std::chrono::milliseconds kAwayCheck{1'000};

// Away once no input came for `away_after`.
bool is_away(std::chrono::milliseconds idle, std::chrono::seconds away_after);

// The wait before the next check: while present, until the user could first count as away,
// at most kPresentCheck and at least kAwayCheck; while away, kAwayCheck.
std::chrono::milliseconds next_idle_check(std::chrono::milliseconds idle, std::chrono::seconds away_after);

}  // namespace nookling::shell::gtk

/*
 * Turns an idle time into the wait before the next look.
 */
#include "src/shell/gtk/idle_schedule.h"

#include <algorithm>

namespace nookling::shell::gtk {

bool is_away(std::chrono::milliseconds idle, std::chrono::seconds away_after) { return idle >= away_after; }

std::chrono::milliseconds next_idle_check(std::chrono::milliseconds idle, std::chrono::seconds away_after) {
  if (is_away(idle, away_after)) return kAwayCheck;
  const std::chrono::milliseconds until_away = away_after - std::max(idle, std::chrono::milliseconds(0));
  // With away after 60 s, 10 s idle leaves 50 s, cut to 15; 59.5 s idle leaves 0.5, raised to 1.
  return std::clamp(until_away, kAwayCheck, kPresentCheck);
}

}  // namespace nookling::shell::gtk

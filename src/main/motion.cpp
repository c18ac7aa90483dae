/*
 * Decides for each figure window whether its motion should pause, and tells the window when that
 * changes. The shell reports sight changes to on_sight, which updates the tracker's sets and flag,
 * then compares each window's paused state before and after. A page can also ask for the current
 * state through motion_state, which answers with the same payload as the event.
 */
#include "src/main/motion.h"

#include <algorithm>
#include <array>

#include "src/main/commands.h"

namespace nookling {

namespace {

bool is_figure_window(std::string_view label) {
  return std::ranges::find(config::kFigureWindows, label) != config::kFigureWindows.end();
}

// Inserts or erases `key`; true when the set changed.
bool set_member(std::set<std::string, std::less<>>& set, const std::string& key, bool member) {
  // A repeated report, such as a second "covered" for one window, returns false and lets on_sight
  // stop early.
  return member ? set.insert(key).second : set.erase(key) > 0;
}

}  // namespace

void MotionTracker::start() {
  // The callback captures `this`, so the tracker must outlive the shell's use of it.
  shell_.watch_sight(kAwayAfter, [this](const shell::SightChange& change) { on_sight(change); });
}

bool MotionTracker::paused(std::string_view label) const {
  // Being away or locked pauses every window, coverage only the covered one. Locks are kept by
  // subject: if A and B both lock and A unlocks, B still holds the pause.
  return away_ || !locked_by_.empty() || covered_.contains(label);
}

void MotionTracker::on_sight(const shell::SightChange& change) {
  // Must be filled before the switch changes any state, or no difference could be seen below.
  std::array<bool, config::kFigureWindows.size()> before{};
  std::ranges::transform(config::kFigureWindows, before.begin(), [this](std::string_view label) { return paused(label); });
  switch (change.kind) {
    case shell::SightChange::Kind::Covered:
      // Only the figure windows count; another window's coverage changes nothing.
      if (!is_figure_window(change.subject) || !set_member(covered_, change.subject, change.on)) return;
      break;
    case shell::SightChange::Kind::Locked:
      if (!set_member(locked_by_, change.subject, change.on)) return;
      break;
    case shell::SightChange::Kind::Away:
      if (away_ == change.on) return;
      away_ = change.on;
      break;
  }
  for (std::size_t i = 0; i < config::kFigureWindows.size(); ++i) {
    const std::string_view label = config::kFigureWindows[i];
    const bool now = paused(label);
    // Only a real change is sent: going away while already locked leaves paused at true, so no
    // event goes out.
    if (now != before[i]) (void)shell_.emit_to(label, events::kMotion, motion_payload(now));
  }
}

nlohmann::json motion_payload(bool paused) { return nlohmann::json{{"paused", paused}}; }

Expected<nlohmann::json> motion_state(const std::string& caller, const MotionTracker* motion) {
  if (!is_figure_window(caller)) return fail(kPetOrPanelOnly);
  // Without a tracker the answer is false, so figures keep moving.
  return motion_payload(motion && motion->paused(caller));
}

}  // namespace nookling

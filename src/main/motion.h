#pragma once
// Whether the figures of the pet and the panel should move. They stand still while nobody can
// see them: on their window's own account (fully covered by other windows) or on the whole
// screen's (locked or blanked, the user away from keyboard and mouse). Each window's page hears
// of a change of its own state as the `motion` event and asks for it with `motion_state`.
// Everything here runs on the main thread.
#include <chrono>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/expected.h"
#include "src/shell/shell.h"

namespace nookling {

// No keyboard or mouse input for this long: the user is away.
inline constexpr std::chrono::seconds kAwayAfter{180};

class MotionTracker {
 public:
  explicit MotionTracker(shell::Shell& shell) : shell_(shell) {}
  MotionTracker(const MotionTracker&) = delete;
  MotionTracker& operator=(const MotionTracker&) = delete;

  // Asks the shell to report what it can tell; the tracker must outlive the shell's main loop.
  void start();
  // Takes one report and tells each figure window whose state it changes.
  void on_sight(const shell::SightChange& change);
  // Whether the figures of the window `label` should stand still now.
  bool paused(std::string_view label) const;

 private:
  shell::Shell& shell_;
  std::set<std::string, std::less<>> covered_;    // labels of fully covered windows
  std::set<std::string, std::less<>> locked_by_;  // lockers that report the screen locked
  bool away_ = false;
};

// {"paused": bool} for one window's page: the `motion` payload and the motion_state reply.
nlohmann::json motion_payload(bool paused);

// The motion_state command: the calling window's state. Only the pet and the panel ask; before
// setup has started the tracker (`motion` null) the figures move.
Expected<nlohmann::json> motion_state(const std::string& caller, const MotionTracker* motion);

}  // namespace nookling

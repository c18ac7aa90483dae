// The figures' motion: what pauses which window, the `motion` events on each change of a
// window's own state, and the motion_state command.
#include "src/main/motion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/main/command_bridge.h"
#include "src/main/commands.h"
#include "tests/support/headless_shell.h"

namespace nookling {
namespace {

using Kind = shell::SightChange::Kind;
using testing::HeadlessShell;

// One report to the tracker and the state expected after it. Steps build on each other: a hold set
// in one step lasts until a later step releases it.
struct Step {
  shell::SightChange change;
  bool pet_paused;
  bool panel_paused;
  std::vector<std::string> emitted;  // "<window>:<paused>" in order, for this step only
};

class MotionTest : public ::testing::Test {
 protected:
  // Starting here registers the tracker with the shell, and the reports sent by the tests have to
  // reach it.
  MotionTest() { tracker.start(); }

  // Turns the motion events into short texts and then clears the shell's events, so each call
  // returns just what was sent since the previous one.
  std::vector<std::string> motion_events() {
    std::vector<std::string> seen;
    for (const auto& event : shell.events_named(events::kMotion)) {
      seen.push_back(event.target + ":" + (event.payload.at("paused").get<bool>() ? "paused" : "moving"));
    }
    shell.clear_events();
    return seen;
  }

  void run(const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const auto& step = steps[i];
      // A failed ASSERT leaves run at once, since the later steps would start from the wrong
      // state.
      ASSERT_TRUE(shell.report_sight(step.change));
      EXPECT_EQ(tracker.paused(kPetWindow), step.pet_paused) << "step " << i;
      EXPECT_EQ(tracker.paused(kPanelWindow), step.panel_paused) << "step " << i;
      EXPECT_EQ(motion_events(), step.emitted) << "step " << i;
    }
  }

  HeadlessShell shell;
  // Declared after the shell it refers to, so it is built later and destroyed earlier.
  MotionTracker tracker{shell};
};

// Starting hands the away time to the shell but sends no event, because both windows already count
// as moving.
TEST_F(MotionTest, WatchesWithTheAwayTimeAndStartsMoving) {
  EXPECT_EQ(shell.sight_away_after, kAwayAfter);
  EXPECT_FALSE(tracker.paused(kPetWindow));
  EXPECT_FALSE(tracker.paused(kPanelWindow));
  EXPECT_TRUE(motion_events().empty());
}

// A covered window affects its own state only, and the event goes to that window alone. An event
// is due only when the paused state of a figure window really changes.
TEST_F(MotionTest, ACoveredWindowPausesAloneAndOnlyItsPageHears) {
  run({
      {{Kind::Covered, "panel", true}, false, true, {"panel:paused"}},
      {{Kind::Covered, "panel", true}, false, true, {}},  // a repeat changes nothing
      {{Kind::Covered, "pet", true}, true, true, {"pet:paused"}},
      {{Kind::Covered, "manager", true}, true, true, {}},  // not a figure window
      {{Kind::Covered, "panel", false}, true, false, {"panel:moving"}},
      {{Kind::Covered, "pet", false}, false, false, {"pet:moving"}},
  });
}

// Each lock source holds the figures separately. After both sources lock, the release by one
// leaves the other in force, and being away is one more hold. A release from a source that never
// locked must not cancel the hold of another. Only the last release brings movement and events.
TEST_F(MotionTest, LockedOrAwayPausesEveryFigureUntilNothingHoldsIt) {
  run({
      {{Kind::Locked, "org.freedesktop.ScreenSaver", true}, true, true, {"pet:paused", "panel:paused"}},
      {{Kind::Locked, "org.freedesktop.login1", true}, true, true, {}},
      {{Kind::Locked, "org.freedesktop.ScreenSaver", false}, true, true, {}},  // logind still says locked
      {{Kind::Away, "", true}, true, true, {}},
      {{Kind::Locked, "org.freedesktop.login1", false}, true, true, {}},  // still away
      {{Kind::Locked, "org.gnome.ScreenSaver", false}, true, true, {}},   // never said locked
      {{Kind::Away, "", false}, false, false, {"pet:moving", "panel:moving"}},
  });
}

// The pet has two reasons to pause and the panel one. When the user returns, the panel moves
// again, while the pet waits until it is uncovered and sends no event in between.
TEST_F(MotionTest, ACoveredWindowStaysPausedWhenTheUserComesBack) {
  run({
      {{Kind::Covered, "pet", true}, true, false, {"pet:paused"}},
      {{Kind::Away, "", true}, true, true, {"panel:paused"}},
      {{Kind::Away, "", false}, true, false, {"panel:moving"}},
      {{Kind::Covered, "pet", false}, false, false, {"pet:moving"}},
  });
}

// The App starts without a tracker. Tests that need one call start_tracker, and the last test
// depends on its absence.
class MotionStateCommandTest : public ::testing::Test {
 protected:
  void start_tracker() {
    app.motion = std::make_shared<MotionTracker>(shell);
    app.motion->start();
  }

  // Capturing the local reply by reference works only because motion_state answers before
  // handle_invoke returns. A command that answered later would write to a dead variable.
  Expected<shell::Json> invoke(App& app, const std::string& caller) {
    std::optional<Expected<shell::Json>> reply;
    // The values are matched by position, so they must follow the order of the members in
    // CommandCall.
    shell::CommandCall call{"motion_state", shell::Json::object(), false, caller,
                            [&](Expected<shell::Json> value) { reply = std::move(value); }};
    EXPECT_TRUE(handle_invoke(app, std::move(call)));
    return reply.value_or(fail("no reply"));
  }

  HeadlessShell shell;
  AsyncRuntime async{1};
  App app{shell, async, nullptr};
};

// Only the panel is covered, so the two answers differ and show that the state is chosen by the
// caller's name.
TEST_F(MotionStateCommandTest, AnswersTheCallingWindowsOwnState) {
  start_tracker();
  ASSERT_TRUE(shell.report_sight({Kind::Covered, "panel", true}));
  EXPECT_EQ(invoke(app, "panel").value(), (shell::Json{{"paused", true}}));
  EXPECT_EQ(invoke(app, "pet").value(), (shell::Json{{"paused", false}}));
}

TEST_F(MotionStateCommandTest, OnlyThePetAndThePanelAsk) {
  // With a running tracker, the errors below can only come from the caller rule.
  start_tracker();
  for (const std::string caller : {"manager", "", "Pet", "other"}) {
    auto reply = invoke(app, caller);
    ASSERT_FALSE(reply) << caller;
    EXPECT_EQ(reply.error(), kPetOrPanelOnly) << caller;
  }
}

// A page may ask before the tracker exists. It then gets a normal reply, not paused, rather than
// an error.
TEST_F(MotionStateCommandTest, FiguresMoveBeforeSetupStartsTheTracker) {
  EXPECT_EQ(invoke(app, "pet").value(), (shell::Json{{"paused", false}}));
}

}  // namespace
}  // namespace nookling

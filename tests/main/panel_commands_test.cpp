/*
 * Calls open_panel and open_section directly and reads the order of requests from the recording
 * shell. A valid section goes through the same show and focus steps as open_panel and then sends
 * navigate to the panel. An unknown section is refused before the first of these steps. Failures
 * of the window or the event layer do not stop the steps after them.
 */
#include <gtest/gtest.h>

#include "src/main/commands.h"
#include "tests/main/recording_shell.h"

namespace nookling {
namespace {

using testing::RecordingShell;
using Lines = std::vector<std::string>;

TEST(OpenPanel, ShowsThenFocuses) {
  RecordingShell shell;
  open_panel(shell);
  EXPECT_EQ(shell.log, (Lines{"panel:show", "panel:focus"}));
  EXPECT_TRUE(shell.window(kPanelWindow).visible);
  EXPECT_TRUE(shell.window(kPanelWindow).focused);
  EXPECT_TRUE(shell.events().empty());
}

// The log lists requests, not successes, so the failed show still appears in it before the focus.
TEST(OpenPanel, FocusesEvenWhenShowingFails) {
  RecordingShell shell;
  shell.window(kPanelWindow).failures["show"] = "cannot show";
  open_panel(shell);
  EXPECT_EQ(shell.log, (Lines{"panel:show", "panel:focus"}));
  EXPECT_TRUE(shell.window(kPanelWindow).focused);
}

// A missing window is not an error here: the function returns without making a request.
TEST(OpenPanel, WithoutAPanelDoesNothing) {
  RecordingShell shell;
  shell.drop_window(kPanelWindow);
  open_panel(shell);
  EXPECT_TRUE(shell.log.empty());
}

class AcceptedSection : public ::testing::TestWithParam<const char*> {};

TEST_P(AcceptedSection, OpensThePanelThenNavigates) {
  RecordingShell shell;
  open_section(shell, GetParam());
  EXPECT_EQ(shell.log, (Lines{"panel:show", "panel:focus", "emit:panel:navigate"}));
  auto events = shell.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "panel");
  EXPECT_EQ(events[0].payload, Json(GetParam()));
}

// "pet" is a valid section although the menu id "pet" does nothing, so the two sets of names are
// not interchangeable.
INSTANTIATE_TEST_SUITE_P(Sections, AcceptedSection,
                         ::testing::Values("pet", "days", "room", "inbox", "games", "avatar"));

class RefusedSection : public ::testing::TestWithParam<const char*> {};

TEST_P(RefusedSection, DoesNothingAtAll) {
  RecordingShell shell;
  open_section(shell, GetParam());
  EXPECT_TRUE(shell.log.empty());
  EXPECT_FALSE(shell.window(kPanelWindow).visible);
}

// Names must match exactly, so other case and surrounding spaces are refused. "open" is a menu id
// but not a section.
INSTANTIATE_TEST_SUITE_P(Sections, RefusedSection,
                         ::testing::Values("Inbox", "inbox ", " inbox", "", "settings", "INBOX", "open"));

TEST(OpenSection, NavigatesEvenWithoutAPanelAndDropsEmitErrors) {
  RecordingShell shell;
  shell.drop_window(kPanelWindow);
  open_section(shell, "inbox");
  // The event does not depend on the window: without a panel, the show and focus requests drop out
  // and the emit remains.
  EXPECT_EQ(shell.log, Lines{"emit:panel:navigate"});

  RecordingShell failing;
  failing.emit_failure = "event layer down";
  open_section(failing, "days");
  // The emit is logged although it fails, so it was attempted once and not repeated.
  EXPECT_EQ(failing.log, (Lines{"panel:show", "panel:focus", "emit:panel:navigate"}));
}

}  // namespace
}  // namespace nookling

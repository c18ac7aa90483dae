/*
 * Checks which window may call which shell command. Each command is tried from all three windows
 * against the built-in grants, and then unknown window labels are tried against the granted
 * commands. A change to the grants needs the same change in the table here.
 */
#include <gtest/gtest.h>

#include "config/app_context.h"
#include "tests/config/built_in_context.h"

namespace nookling::config {
namespace {

using ShellPermissionsTest = testing::BuiltInContextTest;

TEST_F(ShellPermissionsTest, AdmitsExactlyTheResolvedGrants) {
  struct Case {
    std::string_view command;
    bool manager, panel, pet;
  };
  // The three flags follow the window order manager, panel, pet: "plugin:app|version" is admitted
  // from the panel and refused from the other two.
  const Case cases[] = {
      {"plugin:app|version", false, true, false},
      {"plugin:event|emit", true, true, true},
      {"plugin:event|emit_to", true, true, true},
      {"plugin:event|listen", true, true, true},
      {"plugin:event|unlisten", true, true, true},
      {"plugin:process|restart", false, true, false},
      {"plugin:resources|close", false, true, false},
      {"plugin:updater|check", false, true, false},
      {"plugin:updater|download", false, true, false},
      {"plugin:updater|download_and_install", false, true, false},
      {"plugin:updater|install", false, true, false},
      {"plugin:window|start_dragging", true, true, true},
      // Commands the shell has but no window is granted.
      {"plugin:window|hide", false, false, false},
      {"plugin:window|set_size", false, false, false},
      {"plugin:window|close", false, false, false},
      {"plugin:process|exit", false, false, false},
      {"plugin:app|name", false, false, false},
      {"plugin:tray|new", false, false, false},
      // Names the shell does not know, and near misses of granted ones.
      {"plugin:nonsense|anything", false, false, false},
      {"plugin:event|listen ", false, false, false},
      {"plugin:Event|listen", false, false, false},
      {"plugin:core:event|listen", false, false, false},
      {"event|listen", false, false, false},
  };
  for (const auto& c : cases) {
    for (const auto& [label, admitted] :
         {std::pair{"manager", c.manager}, std::pair{"panel", c.panel}, std::pair{"pet", c.pet}}) {
      const Status status = check_shell_command(*context_, c.command, label);
      EXPECT_EQ(status.ok(), admitted) << c.command << " from " << label;
      // A command that exists but is not granted and one the shell does not know give the same
      // message, which names the command but not the window.
      if (!admitted) {
        EXPECT_EQ(status.error(), "Command " + std::string(c.command) + " not allowed by ACL");
      }
    }
  }
  // Twelve rows above have at least one window admitted, so a grant added without a row here makes
  // this count fail.
  EXPECT_EQ(shell_command_grants(*context_).size(), 12u);
}

// Labels are compared exactly: a capital letter or a trailing space makes another window, and "*"
// is no wildcard. The commands come from the grants themselves, so each refusal is due to the
// label.
TEST_F(ShellPermissionsTest, UnknownWindowsAreRefusedEverything) {
  for (const std::string_view label : {"", "Panel", "panel ", "settings", "*"}) {
    for (const auto& [command, labels] : shell_command_grants(*context_)) {
      EXPECT_FALSE(check_shell_command(*context_, command, label)) << command << " from '" << label << "'";
    }
  }
}

}  // namespace
}  // namespace nookling::config

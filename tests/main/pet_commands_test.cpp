/*
 * Calls the commands that change the pet window, its opacity and its menu, and checks reply,
 * window, stored settings, file and events after each. Checks and window requests come first, so a
 * refusal there leaves everything as it was. Then the value is stored in memory and saved, and the
 * pages are told last where the command sends an event. A failed save keeps the new value and is
 * reported, and it does not hold back the event.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <system_error>

#include "src/main/commands.h"
#include "src/main/menus.h"
#include "tests/main/recording_shell.h"

namespace nookling {
namespace {

using testing::HeadlessWindow;
using testing::menu_lines;
using testing::read_file;
using testing::RecordingShell;
using testing::TempDir;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// Every test starts with interaction on, the pet not marked hidden, an opacity of 0.7 and no
// settings file on disk.
class PetCommandTest : public ::testing::Test {
 protected:
  PetCommandTest() : runtime(dir.path() / "settings.json", "default", initial()) {}

  static Settings initial() {
    Settings settings;
    settings.server = "https://relay.example.com";
    settings.opacity = 0.7;
    return settings;
  }

  HeadlessWindow& pet() { return shell.window(kPetWindow); }
  std::string saved() { return read_file(runtime.settings_path); }
  // This is also true for the directory made by block_settings_file, so it says nothing about a
  // save in tests that use that helper.
  bool file_written() { return fs::exists(runtime.settings_path); }
  // Makes every save fail, whoever runs the tests: a directory stands where the file goes.
  void block_settings_file() { fs::create_directory(runtime.settings_path); }
  // Makes the same save fail once more to get the expected text, which keeps the system's wording
  // out of the tests. The settings path must already be blocked, otherwise the save succeeds and
  // the expectation here fails.
  std::string save_error() {
    Status status = save_settings(runtime);
    EXPECT_FALSE(status.ok());
    return status.error();
  }

  // The folder must stay above the runtime: members are built in the order of declaration, and the
  // constructor takes the settings path from it.
  TempDir dir;
  RecordingShell shell;
  Runtime runtime;
};

TEST_F(PetCommandTest, InteractionOffStartsPassThroughSavesAndTellsEveryWindow) {
  Reply reply = interaction(shell, runtime, false);

  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE(reply.value().is_null());
  EXPECT_EQ(shell.log, (Lines{"pet:ignore_cursor", "emit:*:interaction"}));
  // The window flag is the inverse of the argument: interaction off means that the window ignores
  // the cursor.
  EXPECT_TRUE(pet().ignore_cursor);
  EXPECT_FALSE(runtime.interactive.get());
  EXPECT_FALSE(runtime.settings.get().interactive);
  EXPECT_EQ(saved(), settings_json(runtime.settings.get()));
  ASSERT_EQ(shell.events().size(), 1u);
  EXPECT_EQ(shell.events()[0].payload, Json(false));
}

TEST_F(PetCommandTest, InteractionWithTheSameValueTwiceDoesEverythingTwice) {
  ASSERT_TRUE(interaction(shell, runtime, true).ok());
  // Removing the file of the first call lets the check below prove that the second call saved
  // again, even though no value changed.
  fs::remove(runtime.settings_path);
  ASSERT_TRUE(interaction(shell, runtime, true).ok());
  EXPECT_EQ(shell.log, (Lines{"pet:ignore_cursor", "emit:*:interaction", "pet:ignore_cursor", "emit:*:interaction"}));
  EXPECT_TRUE(file_written());
  EXPECT_FALSE(pet().ignore_cursor);
}

// The window is needed before anything else happens, so without it neither the flag, the file nor
// the pages see a change.
TEST_F(PetCommandTest, InteractionWithoutPetWindowChangesNothing) {
  shell.drop_window(kPetWindow);
  Reply reply = interaction(shell, runtime, false);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "桌宠窗口未找到");
  EXPECT_TRUE(runtime.interactive.get());
  EXPECT_FALSE(file_written());
  EXPECT_TRUE(shell.events().empty());
}

TEST_F(PetCommandTest, InteractionRefusedByTheWindowChangesNothing) {
  pet().failures["ignore_cursor"] = "input shape refused";
  Reply reply = interaction(shell, runtime, false);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "input shape refused");
  // Both copies of the flag keep their starting value, true, so they are updated only after the
  // window has accepted the request.
  EXPECT_TRUE(runtime.interactive.get());
  EXPECT_TRUE(runtime.settings.get().interactive);
  EXPECT_FALSE(file_written());
  EXPECT_TRUE(shell.events().empty());
}

// The window already lets clicks through: the pages must stop drawing the exit control.
TEST_F(PetCommandTest, InteractionWithUnwritableSettingsKeepsTheChangeTellsThePagesAndReportsTheSaveError) {
  block_settings_file();
  Reply reply = interaction(shell, runtime, false);
  ASSERT_FALSE(reply.ok());
  // The event succeeds here, yet the reply still carries the save error, so a later success does
  // not hide it.
  EXPECT_EQ(reply.error(), save_error());
  EXPECT_TRUE(pet().ignore_cursor);
  EXPECT_FALSE(runtime.interactive.get());
  EXPECT_FALSE(runtime.settings.get().interactive);
  EXPECT_EQ(shell.log, (Lines{"pet:ignore_cursor", "emit:*:interaction"}));
  ASSERT_EQ(shell.events().size(), 1u);
  EXPECT_EQ(shell.events()[0].payload, Json(false));
}

TEST_F(PetCommandTest, InteractionReportsAFailedEmitAfterSaving) {
  shell.emit_failure = "event layer down";
  Reply reply = interaction(shell, runtime, false);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "event layer down");
  // The file already holds the new value when the emit fails, and nothing is rolled back.
  EXPECT_EQ(saved(), settings_json(runtime.settings.get()));
  EXPECT_FALSE(runtime.settings.get().interactive);
}

class AcceptedOpacity : public PetCommandTest, public ::testing::WithParamInterface<double> {};

TEST_P(AcceptedOpacity, IsStoredSavedAndSentUnchanged) {
  const double value = GetParam();
  Reply reply = pet_opacity(shell, runtime, value);

  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE(reply.value().is_null());
  // Exact equality is intended: the value is neither rounded nor clamped on its way to the
  // settings, the file and the event.
  EXPECT_EQ(runtime.settings.get().opacity, value);
  EXPECT_EQ(saved(), settings_json(runtime.settings.get()));
  EXPECT_EQ(shell.log, Lines{"emit:*:opacity"});
  ASSERT_EQ(shell.events().size(), 1u);
  EXPECT_EQ(shell.events()[0].payload, Json(value));
  EXPECT_TRUE(pet().requests.empty());
}

// Both limits are allowed. 30.0 / 100 is how a menu percentage is computed, and it rounds to the
// same double as 0.3, so the lowest menu choice passes.
INSTANTIATE_TEST_SUITE_P(Values, AcceptedOpacity, ::testing::Values(0.3, 30.0 / 100, 1.0, 0.55, 0.8));

class RefusedOpacity : public PetCommandTest, public ::testing::WithParamInterface<double> {};

TEST_P(RefusedOpacity, ChangesNothing) {
  Reply reply = pet_opacity(shell, runtime, GetParam());
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "透明度应在 30% 至 100% 之间");
  EXPECT_EQ(runtime.settings.get().opacity, 0.7);
  EXPECT_FALSE(file_written());
  EXPECT_TRUE(shell.log.empty());
}

// The nextafter values are the nearest doubles outside each limit, so the check has no tolerance.
// NaN compares false with everything, so a test of the form "below 0.3 or above 1.0" would let it
// through; the accepted range has to be tested instead.
INSTANTIATE_TEST_SUITE_P(Values, RefusedOpacity,
                         ::testing::Values(0.29, 1.01, 0.0, -0.5, std::nextafter(0.3, 0.0), std::nextafter(1.0, 2.0),
                                           std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity()));

// The slider value stays in effect for this run although it could not be written, and the pages
// hear of it.
TEST_F(PetCommandTest, OpacityWithUnwritableSettingsKeepsTheValueTellsThePagesAndReportsTheSaveError) {
  block_settings_file();
  Reply reply = pet_opacity(shell, runtime, 0.8);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), save_error());
  EXPECT_EQ(runtime.settings.get().opacity, 0.8);
  ASSERT_EQ(shell.events().size(), 1u);
  EXPECT_EQ(shell.events()[0].event, "opacity");
  EXPECT_EQ(shell.events()[0].payload, Json(0.8));
}

TEST_F(PetCommandTest, OpacityWithAReadOnlySettingsFileReportsPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files; the folder-in-the-way case covers this";
  // The file has to exist before its permissions can be changed, and its contents serve as the
  // reference for the check at the end.
  ASSERT_TRUE(save_settings(runtime).ok());
  const std::string before = saved();
  // Only the file loses its write permission, the folder stays writable. The expected error
  // therefore relies on the save opening this file for writing; replacing it by a rename would
  // succeed.
  fs::permissions(runtime.settings_path, fs::perms::owner_read);

  Reply reply = pet_opacity(shell, runtime, 0.8);

  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), std::make_error_code(std::errc::permission_denied).message());
  EXPECT_EQ(runtime.settings.get().opacity, 0.8);
  // The old contents survive because the file could not be opened, so nothing was truncated.
  EXPECT_EQ(saved(), before);
  EXPECT_EQ(shell.events().size(), 1u);
}

TEST_F(PetCommandTest, OpacityReportsAFailedEmitAfterSaving) {
  shell.emit_failure = "event layer down";
  Reply reply = pet_opacity(shell, runtime, 0.6);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "event layer down");
  EXPECT_EQ(saved(), settings_json(runtime.settings.get()));
}

class RefusedVisibilityCaller : public PetCommandTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedVisibilityCaller, ChangesNothing) {
  // The call asks to hide, so a hidden flag that is still false shows that the refused request had
  // no effect.
  Reply reply = pet_visible(GetParam(), shell, runtime, false);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "此窗口无权限");
  EXPECT_TRUE(shell.log.empty());
  EXPECT_FALSE(runtime.settings.get().hidden);
  EXPECT_FALSE(file_written());
}

// Only the exact name "manager" is accepted: other windows, another case, a trailing space and an
// empty name are refused.
INSTANTIATE_TEST_SUITE_P(Callers, RefusedVisibilityCaller,
                         ::testing::Values("pet", "panel", "Manager", "manager ", ""));

TEST_F(PetCommandTest, VisibleShowsWithoutFocusAndSaves) {
  // Starting from hidden gives the call something to change. This sets the value in memory only
  // and writes no file.
  runtime.settings.with([](Settings& s) { s.hidden = true; });
  Reply reply = pet_visible("manager", shell, runtime, true);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE(reply.value().is_null());
  EXPECT_EQ(shell.log, Lines{"pet:show"});
  EXPECT_TRUE(pet().visible);
  EXPECT_FALSE(pet().focused);
  EXPECT_FALSE(runtime.settings.get().hidden);
  EXPECT_EQ(saved(), settings_json(runtime.settings.get()));
  // Unlike interaction and opacity, visibility is not announced to the pages.
  EXPECT_TRUE(shell.events().empty());
}

TEST_F(PetCommandTest, HidingAnAlreadyHiddenPetSucceedsAndSavesAgain) {
  for (int i = 0; i < 2; ++i) {
    // In the first round there is no file yet; fs::remove then just returns false. In the second
    // round it removes the earlier save, so the comparison below proves a new one.
    fs::remove(runtime.settings_path);
    ASSERT_TRUE(pet_visible("manager", shell, runtime, false).ok());
    EXPECT_FALSE(pet().visible);
    EXPECT_TRUE(runtime.settings.get().hidden);
    EXPECT_EQ(saved(), settings_json(runtime.settings.get()));
  }
  // Hiding leaves the interactive flag alone, so the pet comes back in the mode it had.
  EXPECT_TRUE(runtime.interactive.get());
  EXPECT_TRUE(shell.events().empty());
}

TEST_F(PetCommandTest, VisibleRefusedByTheWindowLeavesTheSettings) {
  pet().failures["hide"] = "cannot hide";
  Reply reply = pet_visible("manager", shell, runtime, false);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "cannot hide");
  // The window is asked first, and the hidden flag follows only when it agrees, so the record
  // cannot claim a state that the window refused.
  EXPECT_FALSE(runtime.settings.get().hidden);
  EXPECT_FALSE(file_written());
}

TEST_F(PetCommandTest, VisibleWithUnwritableSettingsReportsTheFileError) {
  block_settings_file();
  Reply reply = pet_visible("manager", shell, runtime, false);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), save_error());
  // The pet is really hidden by the time the save fails. Window and memory agree with each other,
  // and only the file is behind.
  EXPECT_FALSE(pet().visible);
  EXPECT_TRUE(runtime.settings.get().hidden);
}

TEST_F(PetCommandTest, VisibleWithoutPetWindow) {
  shell.drop_window(kPetWindow);
  Reply reply = pet_visible("manager", shell, runtime, true);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "桌宠窗口未找到");
  EXPECT_FALSE(file_written());
}

// There is no caller rule for the menu: all three windows may open it, and it appears on the one
// that asked.
class PetMenuCaller : public PetCommandTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PetMenuCaller, PopsAFreshMenuUpOnTheCallingWindow) {
  const std::string caller = GetParam();
  Reply reply = pet_menu(caller, shell, 12.5, 240);

  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_TRUE(reply.value().is_null());
  EXPECT_EQ(shell.log, Lines{caller + ":popup"});
  HeadlessWindow& window = shell.window(caller);
  ASSERT_TRUE(window.last_popup);
  // Comparing the text form shows that the popup has the same items as a newly built context menu.
  EXPECT_EQ(menu_lines(*window.last_popup), menu_lines(pet_context_menu()));
  // The coordinates reach the window unchanged, including the fraction in 12.5.
  EXPECT_EQ(window.last_popup_at, (std::pair{12.5, 240.0}));
  EXPECT_TRUE(shell.events().empty());
}

INSTANTIATE_TEST_SUITE_P(Callers, PetMenuCaller, ::testing::Values("pet", "panel", "manager"));

TEST_F(PetCommandTest, PetMenuReportsTheMenuLayersError) {
  pet().failures["popup"] = "no pointer grab";
  Reply reply = pet_menu("pet", shell, 1, 2);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "no pointer grab");
}

// The name is looked up before anything is requested, so an unknown one gives an error and an
// empty log. The wording of the error is left open.
TEST_F(PetCommandTest, PetMenuFromAnUnknownWindowFails) {
  Reply reply = pet_menu("elsewhere", shell, 1, 2);
  ASSERT_FALSE(reply.ok());
  EXPECT_TRUE(shell.log.empty());
}

}  // namespace
}  // namespace nookling

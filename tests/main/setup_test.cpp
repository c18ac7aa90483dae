/*
 * Runs setup_app against a recording shell and a temporary folder, then checks the windows, menus,
 * files and request log it leaves behind. The fixture owns the shell and the app, and a test
 * changes the monitor, the settings file or a request's failure before it calls setup_app, because
 * setup reads these while it runs. Success cases look at the resulting state, while failure cases
 * compare the error text and often the log, which shows how far setup got. The last tests leave
 * the fixture out and pass window events straight to handle_window_event.
 */
#include "src/main/setup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

#include "src/main/commands.h"
#include "src/main/menus.h"
#include "src/main/motion.h"
#include "src/main/settings.h"
#include "tests/main/recording_shell.h"

namespace nookling {
namespace {

using testing::HeadlessWindow;
using testing::menu_lines;
using testing::read_file;
using testing::RecordingShell;
using testing::TempDir;
namespace fs = std::filesystem;

const shell::Monitor kFullHd{0, 0, 1920, 1080, 1.0};

class SetupTest : public ::testing::Test {
 protected:
  // The members below are already built when this body runs, so the app exists before the shell
  // has a data folder. That is enough because the folder is not needed until setup_app asks for
  // it.
  SetupTest() {
    shell.data_dir = home.path() / "share" / "com.nookling.app";
    pet().monitor = kFullHd;
  }

  HeadlessWindow& pet() { return shell.window(kPetWindow); }
  // Only builds a path and creates nothing. It dereferences data_dir, so it must not be called
  // once a test has reset that optional.
  fs::path profile_dir(const std::string& profile = "default") { return *shell.data_dir / profile; }
  fs::path settings_file() { return profile_dir() / "settings.json"; }

  // The directory has to come first: an ofstream does not create parent folders and would fail
  // silently. The temporary stream closes at the end of its statement, so the text is on disk
  // before setup_app runs.
  void write_settings(const std::string& text) {
    fs::create_directories(profile_dir());
    std::ofstream(settings_file(), std::ios::binary) << text;
  }

  TempDir home;
  RecordingShell shell;
  AsyncRuntime async{1};
  // Declared last because it is handed the shell and the runtime, which must be built before it
  // and are destroyed after it.
  App app{shell, async, nullptr};
};

TEST_F(SetupTest, FirstStartCreatesTheProfileDirectoryAndWritesNoSettings) {
  ASSERT_TRUE(setup_app(app, "default").ok());

  EXPECT_TRUE(fs::is_directory(profile_dir()));
  // Defaults live in memory only; a missing settings file is not an error and is not filled in by
  // setup.
  EXPECT_FALSE(fs::exists(settings_file()));
  ASSERT_TRUE(app.runtime);
  EXPECT_EQ(app.runtime->settings_path, settings_file());
  EXPECT_EQ(app.runtime->profile, "default");
  EXPECT_TRUE(app.runtime->interactive.get());
  EXPECT_TRUE(app.runtime->snapshot.get().is_null());
  EXPECT_EQ(app.runtime->link.generation.load(), 0u);
  Settings settings = app.runtime->settings.get();
  EXPECT_FALSE(settings.hidden);
  EXPECT_EQ(settings.opacity, 1.0);
  EXPECT_TRUE(settings.interactive);

  EXPECT_FALSE(pet().focusable);
  EXPECT_FALSE(pet().ignore_cursor);
  EXPECT_TRUE(pet().visible);
  EXPECT_FALSE(pet().focused);

  // The figures' motion follows what the desktop reports from here on.
  ASSERT_TRUE(app.motion);
  EXPECT_EQ(shell.sight_away_after, kAwayAfter);
  // Reporting through the shell, not calling motion directly, proves that setup connected the two.
  ASSERT_TRUE(shell.report_sight({shell::SightChange::Kind::Away, "", true}));
  EXPECT_TRUE(app.motion->paused(kPetWindow));
}

TEST_F(SetupTest, StepsRunInOrder) {
  // Each flag starts at the opposite of its expected value, so a hook that never fires fails the
  // test.
  bool runtime_before_windows = false;
  bool start_recorded_before_hide = true;
  bool start_recorded_before_monitor = false;
  fs::path diagnostics = profile_dir() / "diagnostics.json";
  shell.on_request = [&](const std::string& entry) {
    if (entry == "pet:focusable") runtime_before_windows = app.runtime != nullptr;
    // Together with the monitor check, this pins the start record between two requests: it is
    // absent when the hide is asked for and present when the monitor is queried.
    if (entry == "pet:hide") start_recorded_before_hide = fs::exists(diagnostics);
    if (entry == "pet:monitor") start_recorded_before_monitor = fs::exists(diagnostics);
  };

  ASSERT_TRUE(setup_app(app, "default").ok());

  EXPECT_EQ(shell.log, (std::vector<std::string>{"app_data_dir", "pet:focusable", "pet:ignore_cursor", "pet:hide",
                                                 "pet:monitor", "pet:position", "set_app_menu", "set_menu_handler",
                                                 "create_tray", "pet:show"}));
  EXPECT_TRUE(runtime_before_windows);
  EXPECT_FALSE(start_recorded_before_hide);
  EXPECT_TRUE(start_recorded_before_monitor);
  EXPECT_NE(read_file(diagnostics).find("\"APP_START\""), std::string::npos);
}

TEST_F(SetupTest, BuildsTheTrayAndTheApplicationMenuAndRoutesTheirItems) {
  ASSERT_TRUE(setup_app(app, "default").ok());

  ASSERT_TRUE(shell.tray);
  EXPECT_EQ(shell.tray->first, "Nookling");
  // The expected lines come from the same tray_menu() function, so this checks that setup passes
  // that menu on, not what the menu contains.
  EXPECT_EQ(menu_lines(shell.tray->second), menu_lines(tray_menu()));
  ASSERT_TRUE(shell.app_menu);
  EXPECT_EQ(menu_lines(*shell.app_menu), menu_lines(app_menu()));

  shell.choose_menu_item("open");
  EXPECT_TRUE(shell.window(kPanelWindow).visible);
  EXPECT_TRUE(shell.window(kPanelWindow).focused);
}

TEST_F(SetupTest, HiddenSettingKeepsThePetHiddenAndTheFileUntouched) {
  const std::string text = R"({"server":"https://relay.example.com","hidden":true})";
  write_settings(text);

  ASSERT_TRUE(setup_app(app, "default").ok());

  EXPECT_TRUE(app.runtime->settings.get().hidden);
  EXPECT_FALSE(pet().visible);
  // The final state alone would miss a brief show followed by a hide, so the log is searched for
  // the request itself.
  EXPECT_EQ(std::count(shell.log.begin(), shell.log.end(), "pet:show"), 0);
  EXPECT_EQ(read_file(settings_file()), text);
}

TEST_F(SetupTest, InteractiveOffStartsWithMousePassThrough) {
  write_settings(R"({"server":"https://relay.example.com","hidden":false,"opacity":0.5,"interactive":false})");

  ASSERT_TRUE(setup_app(app, "default").ok());

  // The window flag is the inverse of the setting: interactive false means the cursor is ignored.
  EXPECT_TRUE(pet().ignore_cursor);
  EXPECT_FALSE(app.runtime->interactive.get());
  EXPECT_EQ(app.runtime->settings.get().opacity, 0.5);
  EXPECT_TRUE(pet().visible);
}

TEST_F(SetupTest, EachProfileHasItsOwnDirectory) {
  ASSERT_TRUE(setup_app(app, "qa-a").ok());
  EXPECT_TRUE(fs::is_directory(profile_dir("qa-a")));
  EXPECT_FALSE(fs::exists(profile_dir("default")));
  EXPECT_EQ(app.runtime->settings_path, profile_dir("qa-a") / "settings.json");
  EXPECT_EQ(app.runtime->profile, "qa-a");
}

struct PlacementCase {
  const char* name;
  std::optional<shell::Monitor> monitor;
  // Empty means that no position was ever set on the window.
  std::optional<std::pair<double, double>> position;
};

// SetupTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PetPlacement : public SetupTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PetPlacement, PlacesThePetNearTheBottomRightCorner) {
  pet().monitor = GetParam().monitor;
  ASSERT_TRUE(setup_app(app, "default").ok());
  EXPECT_EQ(pet().position, GetParam().position);
}

// The expected position is the monitor's bottom right corner in scaled units, less 270 across and
// 310 down. At scale 1.5, 1920x1080 becomes 1280x720, giving 1010 and 410. The origin counts too:
// 1920 + 2560 - 270 = 4210. For the monitor above, the bottom edge is (-1440 + 1440) / 2 = 0, so y
// is -310. Without a monitor, setup still succeeds and leaves the pet unplaced.
INSTANTIATE_TEST_SUITE_P(
    Monitors, PetPlacement,
    ::testing::Values(PlacementCase{"FullHd", kFullHd, std::pair{1650.0, 770.0}},
                      PlacementCase{"FullHdScaled", shell::Monitor{0, 0, 1920, 1080, 1.5}, std::pair{1010.0, 410.0}},
                      PlacementCase{"SecondMonitor", shell::Monitor{1920, 0, 2560, 1440, 1.0}, std::pair{4210.0, 1130.0}},
                      PlacementCase{"MonitorAbove", shell::Monitor{0, -1440, 2560, 1440, 2.0}, std::pair{1010.0, -310.0}},
                      PlacementCase{"NoMonitor", std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(SetupTest, AFileInTheWayOfTheProfileDirectoryFailsSetup) {
  // Creates only the parent, so that a plain file can then take the profile directory's own name.
  fs::create_directories(*shell.data_dir);
  std::ofstream(profile_dir()) << "not a directory";

  Status status = setup_app(app, "default");

  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), std::make_error_code(std::errc::not_a_directory).message());
  EXPECT_FALSE(app.runtime);
  // Setup stops before its first window request, so a bad folder leaves the windows untouched.
  EXPECT_EQ(shell.log, std::vector<std::string>{"app_data_dir"});
}

TEST_F(SetupTest, NoApplicationDataFolderFailsSetup) {
  shell.data_dir.reset();
  Status status = setup_app(app, "default");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "no application data folder");
  EXPECT_FALSE(app.runtime);
}

TEST_F(SetupTest, NoPetWindowFailsSetup) {
  shell.drop_window(kPetWindow);
  Status status = setup_app(app, "default");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "桌宠窗口未找到");
  EXPECT_FALSE(shell.tray);
}

class FailingPetRequest : public SetupTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FailingPetRequest, FailsSetupWithItsTextAndGoesNoFurther) {
  const std::string request = GetParam();
  // Failures are keyed by the request's name without the window prefix, while the log holds it
  // with the prefix, as in "pet:hide".
  pet().failures[request] = "window refused " + request;

  Status status = setup_app(app, "default");

  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "window refused " + request);
  ASSERT_FALSE(shell.log.empty());
  // A refused request is still logged, so it must be the last entry; anything after it would mean
  // setup carried on.
  EXPECT_EQ(shell.log.back(), "pet:" + request);
}

INSTANTIATE_TEST_SUITE_P(Requests, FailingPetRequest,
                         ::testing::Values("focusable", "ignore_cursor", "hide", "monitor", "position", "show"));

class FailingMenuRequest : public SetupTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FailingMenuRequest, FailsSetupBeforeThePetIsShown) {
  // The conditional below picks one of the two failure fields and assigns to it directly, so just
  // one request is refused per case.
  const std::string request = GetParam();
  (request == "set_app_menu" ? shell.app_menu_failure : shell.tray_failure) = "refused " + request;

  Status status = setup_app(app, "default");

  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "refused " + request);
  EXPECT_EQ(shell.log.back(), request);
  // Showing the pet is the final step, so a menu failure leaves it hidden.
  EXPECT_FALSE(pet().visible);
}

INSTANTIATE_TEST_SUITE_P(Requests, FailingMenuRequest, ::testing::Values("set_app_menu", "create_tray"));

// The record is best effort, unlike the profile directory, whose failure ends setup.
TEST_F(SetupTest, AFailedStartRecordDoesNotStopSetup) {
  // The diagnostics log cannot be written: a directory stands where the file goes.
  fs::create_directories(profile_dir() / "diagnostics.json");
  ASSERT_TRUE(setup_app(app, "default").ok());
  EXPECT_TRUE(pet().visible);
}

struct CloseCase {
  const char* label;
  shell::WindowEvent event;
  bool refused;
  bool panel_hidden;
};

class WindowEvents : public ::testing::TestWithParam<CloseCase> {};

TEST_P(WindowEvents, RefusesEveryCloseAndHidesOnlyThePanel) {
  RecordingShell shell;
  // All three start visible, so a wrongly hidden window shows up in the checks below.
  for (const char* label : {"manager", "panel", "pet"}) shell.window(label).visible = true;

  EXPECT_EQ(handle_window_event(shell, GetParam().label, GetParam().event), GetParam().refused);

  EXPECT_EQ(shell.window(kPanelWindow).visible, !GetParam().panel_hidden);
  EXPECT_TRUE(shell.window(kPetWindow).visible);
  EXPECT_TRUE(shell.window(kManagerWindow).visible);
  // When the panel is not to be hidden, no request of any kind may reach the shell. A panel close
  // does log its hide, so that case is left out.
  if (!GetParam().panel_hidden) {
    EXPECT_TRUE(shell.log.empty());
  }
}

// The "Panel" case shows that labels match by exact case: its close is refused, but the real panel
// stays visible. Events other than a close request are let through, even for the panel.
INSTANTIATE_TEST_SUITE_P(
    Events, WindowEvents,
    ::testing::Values(CloseCase{"panel", shell::WindowEvent::CloseRequested, true, true},
                      CloseCase{"pet", shell::WindowEvent::CloseRequested, true, false},
                      CloseCase{"manager", shell::WindowEvent::CloseRequested, true, false},
                      CloseCase{"Panel", shell::WindowEvent::CloseRequested, true, false},
                      CloseCase{"panel", shell::WindowEvent::Other, false, false},
                      CloseCase{"pet", shell::WindowEvent::Other, false, false}));

TEST(WindowEventsFailure, AFailedPanelHideIsIgnoredAndTheCloseStillRefused) {
  RecordingShell shell;
  shell.window(kPanelWindow).visible = true;
  shell.window(kPanelWindow).failures["hide"] = "cannot hide";
  // The refusal does not depend on the hide succeeding; otherwise a failed hide would let the
  // close go ahead.
  EXPECT_TRUE(handle_window_event(shell, kPanelWindow, shell::WindowEvent::CloseRequested));
  EXPECT_TRUE(shell.window(kPanelWindow).visible);
}

}  // namespace
}  // namespace nookling

// The toolkit-free rules of the GTK shell: accelerators, the own origin, folders, the render
// path, the idle checks, a window's coverage.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>
#include <cstdlib>

#include <gtest/gtest.h>

#include "src/shell/gtk/accelerator.h"
#include "src/shell/gtk/cover_geometry.h"
#include "src/shell/gtk/idle_schedule.h"
#include "src/shell/gtk/own_origin.h"
#include "src/shell/gtk/render_path.h"
#include "src/shell/gtk/xdg_paths.h"
#include "tests/support/temp_dir.h"

namespace {

namespace gtk = nookling::shell::gtk;
namespace fs = std::filesystem;
using nookling::testing::TempDir;

// CmdOrCtrl and ctrl both become <Primary>, and modifiers are read in any case. A single letter is
// written in lower case, with Shift given only by its modifier, while a named key such as F4 keeps
// its spelling.
TEST(Accelerator, MenuNotationBecomesGtkNotation) {
  struct Case {
    const char* menu;
    const char* gtk;
  };
  for (auto c : {Case{"CmdOrCtrl+Shift+P", "<Primary><Shift>p"}, Case{"CmdOrCtrl+Shift+I", "<Primary><Shift>i"},
                 Case{"CmdOrCtrl+Q", "<Primary>q"}, Case{"Alt+F4", "<Alt>F4"}, Case{"ctrl+shift+z", "<Primary><Shift>z"}}) {
    auto converted = gtk::to_gtk_accelerator(c.menu);
    ASSERT_TRUE(converted) << c.menu << ": " << converted.error();
    EXPECT_EQ(converted.value(), c.gtk) << c.menu;
  }
}

// A valid accelerator has exactly one key, in last place, and no empty part. "CmdOrCtrl+Shift" has
// no key, "A+B" has two, "Q+CmdOrCtrl" has it in the wrong place, and "CmdOrCtrl++Q" has an empty
// part in the middle.
TEST(Accelerator, MalformedOnesAreErrors) {
  for (auto text : {"", "CmdOrCtrl+", "+Q", "CmdOrCtrl+Shift", "Q+CmdOrCtrl", "A+B", "CmdOrCtrl++Q"}) {
    EXPECT_FALSE(gtk::to_gtk_accelerator(text)) << '"' << text << '"';
  }
}

TEST(OwnOrigin, OnlyTheProgramsSchemeAndHost) {
  for (auto uri : {"nookling://localhost", "nookling://localhost/", "nookling://localhost/index.html?view=pet",
                   "nookling://localhost?x", "nookling://localhost#top"}) {
    EXPECT_TRUE(gtk::is_own_origin(uri)) << uri;
  }
  for (auto uri : {"", "nookling://localhost.evil/", "nookling://localhost:8080/", "nookling://other/",
                   "http://localhost/", "nookling://localhostx", "about:blank", "nookling:/localhost/"}) {
    EXPECT_FALSE(gtk::is_own_origin(uri)) << uri;
  }
  // With or without a leading slash, the page's path ends up with exactly one slash after the
  // host.
  EXPECT_EQ(gtk::page_url("index.html?view=panel"), "nookling://localhost/index.html?view=panel");
  EXPECT_EQ(gtk::page_url("/index.html"), "nookling://localhost/index.html");
}

TEST(XdgPaths, DataFolderFollowsXdgDataHomeThenHome) {
  EXPECT_EQ(gtk::app_data_dir("/x/data", "/home/u", "com.nookling.app").value(), fs::path("/x/data/com.nookling.app"));
  EXPECT_EQ(gtk::app_data_dir(std::nullopt, "/home/u", "com.nookling.app").value(),
            fs::path("/home/u/.local/share/com.nookling.app"));
  // The XDG rules ignore an empty or relative XDG_DATA_HOME.
  EXPECT_EQ(gtk::app_data_dir("", "/home/u", "id").value(), fs::path("/home/u/.local/share/id"));
  EXPECT_EQ(gtk::app_data_dir("relative", "/home/u", "id").value(), fs::path("/home/u/.local/share/id"));
  // With neither variable set there is nothing to build a path from, so the result is an error and
  // not a guessed folder.
  EXPECT_FALSE(gtk::app_data_dir(std::nullopt, std::nullopt, "id"));
}


TEST(XdgPaths, RuntimeFolderFollowsXdgRuntimeDirThenTheCacheFolder) {
  struct Case {
    // std::nullopt stands for an unset variable, which is kept apart from one that is set but
    // empty; both must be passed over.
    std::optional<std::string> runtime, cache, home;
    const char* expected;  // nullptr: no folder
  };
  // Each candidate counts only if it is an absolute path. In the fourth case "relative" and
  // "also-relative" are both skipped, so the home folder gives "/home/u/.cache". A relative home
  // is no use either, and the last case finds no folder.
  for (const auto& c : {Case{"/run/user/1000", "/x/cache", "/home/u", "/run/user/1000"},
                        Case{std::nullopt, "/x/cache", "/home/u", "/x/cache"},
                        Case{"", std::nullopt, "/home/u", "/home/u/.cache"},
                        Case{"relative", "also-relative", "/home/u", "/home/u/.cache"},
                        Case{std::nullopt, std::nullopt, std::nullopt, nullptr},
                        Case{std::nullopt, std::nullopt, "relative", nullptr}}) {
    auto found = gtk::runtime_dir(c.runtime, c.cache, c.home);
    // The cases without a folder end here, before fs::path would be built from a null pointer.
    if (!c.expected) {
      EXPECT_FALSE(found) << c.runtime.value_or("(unset)");
      continue;
    }
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found.value(), fs::path(c.expected)) << c.runtime.value_or("(unset)");
  }
}

// The order of the steps matters: the fallback is first checked while home has no Desktop folder,
// then again after one is made. From then on the expected fallback is home/Desktop.
TEST(XdgPaths, DesktopFolderIsMadeWhenMissingOrFallsBackToHome) {
  TempDir temp;
  const fs::path home = temp.path() / "home";
  fs::create_directories(home);

  // A configured desktop folder that is missing is made, parents included.
  auto made = gtk::desktop_dir((home / "Schreibtisch" / "neu").string(), home.string());
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made.value(), home / "Schreibtisch" / "neu");
  EXPECT_TRUE(fs::is_directory(home / "Schreibtisch" / "neu"));

  // The home folder as desktop (with or without a final "/"), or none: the home folder itself...
  for (const std::optional<std::string>& desktop :
       {std::optional<std::string>(home.string()), std::optional<std::string>(home.string() + "/"),
        std::optional<std::string>()}) {
    EXPECT_EQ(gtk::desktop_dir(desktop, home.string()).value(), home) << desktop.value_or("(none)");
  }
  // ...or ~/Desktop when that exists.
  fs::create_directories(home / "Desktop");
  EXPECT_EQ(gtk::desktop_dir(home.string(), home.string()).value(), home / "Desktop");

  // A desktop that cannot be made (a file is in the way): the fallback, not a failure.
  std::ofstream(home / "blocked") << "a file";
  // "blocked" is a regular file, so no folder can be made beneath it.
  EXPECT_EQ(gtk::desktop_dir((home / "blocked" / "Desktop").string(), home.string()).value(), home / "Desktop");

  // The home folder is required even when the desktop path is absolute, so a missing or relative
  // home is an error.
  EXPECT_FALSE(gtk::desktop_dir("/x/Desktop", std::nullopt));
  EXPECT_FALSE(gtk::desktop_dir("/x/Desktop", "relative"));
}

// The folder GLib reads from the user's XDG configuration, in a home of the test's own; GLib
// keeps what it read for the life of the process, and no other test asks it.
TEST(XdgPaths, UsersConfiguredDesktopFolderIsMadeWhenMissing) {
  TempDir temp;
  const fs::path home = temp.path() / "home";
  const fs::path config = temp.path() / "config";
  fs::create_directories(home);
  fs::create_directories(config);
  // GLib replaces $HOME in this file with the home folder. The file and both variables must be in
  // place before user_desktop_dir is called, because what GLib reads first is what it keeps.
  std::ofstream(config / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Arbeitsfläche\"\n";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  auto desktop = gtk::user_desktop_dir();
  ASSERT_TRUE(desktop) << desktop.error();
  EXPECT_EQ(desktop.value(), home / "Arbeitsfläche");
  // The folder was never created by the test, so its presence shows that the call made it.
  EXPECT_TRUE(fs::is_directory(home / "Arbeitsfläche"));
}

}  // namespace

namespace {

TEST(RenderPath, SoftwareRenderersByTheirGlRendererText) {
  for (auto renderer : {"llvmpipe (LLVM 15.0.6, 256 bits)", "LLVMPIPE", "softpipe", "Software Rasterizer",
                        "Mesa X11 swrast", "Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)"}) {
    EXPECT_TRUE(gtk::is_software_gl_renderer(renderer)) << renderer;
  }
  for (auto renderer : {"", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)",
                        "NVIDIA GeForce RTX 3060/PCIe/SSE2", "virgl (Intel(R) UHD Graphics)", "Apple M1"}) {
    EXPECT_FALSE(gtk::is_software_gl_renderer(renderer)) << renderer;
  }
}

// Only "1" and the forms of true and yes, in any case, switch software rendering on. Other values
// count as off, even "2" and "on", and so does an unset variable.
TEST(RenderPath, LibglAlwaysSoftwareIsReadAsMesaReadsIt) {
  for (auto value : {"1", "true", "TRUE", "yes", "Y"}) EXPECT_TRUE(gtk::software_gl_requested(value)) << value;
  for (auto value : {"", "0", "false", "no", "n", "2", "on"}) EXPECT_FALSE(gtk::software_gl_requested(value)) << value;
  EXPECT_FALSE(gtk::software_gl_requested(std::nullopt));
}

TEST(RenderPath, CpuWhereGlIsSoftwareOrMissing) {
  struct Case {
    // The value of LIBGL_ALWAYS_SOFTWARE, or nullopt when it is unset.
    std::optional<std::string_view> forced;
    // The GL renderer's text, or nullopt when there is no GL at all.
    std::optional<std::string_view> renderer;
    bool cpu;
  };
  const std::string_view gpu = "Mesa Intel(R) Xe Graphics (TGL GT2)";
  // Either reason is enough for the CPU: software GL was asked for, or the renderer is software or
  // missing. A forced value of "0" does not demand the GPU, so "0" without any GL still paints on
  // the CPU.
  for (const auto& c : {Case{std::nullopt, gpu, false}, Case{"0", gpu, false}, Case{"1", gpu, true},
                        Case{std::nullopt, "llvmpipe (LLVM 15.0.6, 256 bits)", true},
                        Case{std::nullopt, std::nullopt, true}, Case{"0", std::nullopt, true}}) {
    EXPECT_EQ(gtk::paint_on_cpu(c.forced, c.renderer), c.cpu)
        << c.forced.value_or("(unset)") << " / " << c.renderer.value_or("(no GL)");
  }
}

}  // namespace

namespace {

// While the user is present, the next check comes after the time left to the threshold, held
// between 1 and 15 seconds. At 172.5 s idle, 7.5 s are left and used as they are; at 179.5 s the
// remaining 0.5 s is raised to 1 s; at 100 s the remaining 80 s is cut to 15 s. Exactly 180 s
// already counts as away. A negative idle time is treated as present.
TEST(IdleSchedule, RareChecksWhilePresentEverySecondWhileAway) {
  using std::chrono::milliseconds;
  const std::chrono::seconds away_after{180};
  struct Case {
    long long idle_ms;
    bool away;
    long long next_ms;
  };
  for (auto c : {Case{0, false, 15'000}, Case{100'000, false, 15'000}, Case{165'000, false, 15'000},
                 // Close to the threshold the check lands on it, not up to 15 s after it.
                 Case{172'500, false, 7'500}, Case{179'500, false, 1'000},
                 Case{180'000, true, 1'000}, Case{3'600'000, true, 1'000}, Case{-5, false, 15'000}}) {
    EXPECT_EQ(gtk::is_away(milliseconds(c.idle_ms), away_after), c.away) << c.idle_ms;
    EXPECT_EQ(gtk::next_idle_check(milliseconds(c.idle_ms), away_after), milliseconds(c.next_ms)) << c.idle_ms;
  }
}

TEST(CoverGeometry, CoveredOnlyWhenNoPixelOnTheScreenIsLeft) {
  using gtk::ScreenRect;
  const ScreenRect screen{0, 0, 1280, 1024};
  // Position, then size: the pet covers x from 1000 up to 1240 and y from 700 up to 950, with the
  // far edges not included.
  const ScreenRect pet{1000, 700, 240, 250};
  struct Case {
    const char* what;
    ScreenRect target;
    std::vector<ScreenRect> above;
    bool covered;
  };
  // Coverage is a matter of the windows' union, not of any single one. The first of the
  // side-by-side pair ends at x 1120, so a neighbour starting at 1120 closes the area while one
  // starting at 1121 leaves a column free. The four windows leave x 1100 to 1140 and y 800 to 850
  // open, exactly what the fifth one fills. A target at x 1300 lies past the 1280 pixel screen;
  // nothing of it is visible, so it counts as covered even with no window above.
  const std::vector<Case> cases = {
      {"nothing above", pet, {}, false},
      {"one window over all of it", pet, {{900, 600, 570, 770}}, true},
      {"one window short by a pixel", pet, {{1001, 600, 570, 770}}, false},
      {"two windows side by side, meeting exactly", pet, {{900, 600, 220, 400}, {1120, 600, 200, 400}}, true},
      {"two windows with a one-pixel gap", pet, {{900, 600, 220, 400}, {1121, 600, 200, 400}}, false},
      {"four windows round a hole in the middle", pet,
       {{1000, 700, 240, 100}, {1000, 850, 240, 100}, {1000, 800, 100, 50}, {1140, 800, 100, 50}}, false},
      {"the same four and one over the hole", pet,
       {{1000, 700, 240, 100}, {1000, 850, 240, 100}, {1000, 800, 100, 50}, {1140, 800, 100, 50}, {1100, 800, 40, 50}},
       true},
      // What lies past the screen's edge cannot be seen, so only the part on the screen counts.
      {"partly off the screen, its visible part covered", {1100, 900, 240, 250}, {{1000, 880, 280, 144}}, true},
      {"wholly off the screen", {1300, 0, 100, 100}, {}, true},
      {"empty windows hide nothing", pet, {{1000, 700, 0, 250}, {1000, 700, 240, 0}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(gtk::fully_covered(c.target, screen, c.above), c.covered) << c.what;
}

}  // namespace

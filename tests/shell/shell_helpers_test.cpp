// The toolkit-free rules of the GTK shell: accelerators, the own origin, folders.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <cstdlib>

#include <gtest/gtest.h>

#include "src/shell/gtk/accelerator.h"
#include "src/shell/gtk/own_origin.h"
#include "src/shell/gtk/xdg_paths.h"
#include "tests/support/temp_dir.h"

namespace {

namespace gtk = nookling::shell::gtk;
namespace fs = std::filesystem;
using nookling::testing::TempDir;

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
  EXPECT_FALSE(gtk::app_data_dir(std::nullopt, std::nullopt, "id"));
}


TEST(XdgPaths, RuntimeFolderFollowsXdgRuntimeDirThenTheCacheFolder) {
  struct Case {
    std::optional<std::string> runtime, cache, home;
    const char* expected;  // nullptr: no folder
  };
  for (const auto& c : {Case{"/run/user/1000", "/x/cache", "/home/u", "/run/user/1000"},
                        Case{std::nullopt, "/x/cache", "/home/u", "/x/cache"},
                        Case{"", std::nullopt, "/home/u", "/home/u/.cache"},
                        Case{"relative", "also-relative", "/home/u", "/home/u/.cache"},
                        Case{std::nullopt, std::nullopt, std::nullopt, nullptr},
                        Case{std::nullopt, std::nullopt, "relative", nullptr}}) {
    auto found = gtk::runtime_dir(c.runtime, c.cache, c.home);
    if (!c.expected) {
      EXPECT_FALSE(found) << c.runtime.value_or("(unset)");
      continue;
    }
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found.value(), fs::path(c.expected)) << c.runtime.value_or("(unset)");
  }
}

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
  EXPECT_EQ(gtk::desktop_dir((home / "blocked" / "Desktop").string(), home.string()).value(), home / "Desktop");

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
  std::ofstream(config / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Arbeitsfläche\"\n";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  auto desktop = gtk::user_desktop_dir();
  ASSERT_TRUE(desktop) << desktop.error();
  EXPECT_EQ(desktop.value(), home / "Arbeitsfläche");
  EXPECT_TRUE(fs::is_directory(home / "Arbeitsfläche"));
}

}  // namespace

// The toolkit-free rules of the GTK shell: accelerators, the own origin, folders, the render
// path, the idle checks.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "src/shell/gtk/accelerator.h"
#include "src/shell/gtk/idle_schedule.h"
#include "src/shell/gtk/own_origin.h"
#include "src/shell/gtk/render_path.h"
#include "src/shell/gtk/xdg_paths.h"

namespace {

namespace gtk = nookling::shell::gtk;
namespace fs = std::filesystem;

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

TEST(XdgPaths, DesktopFolder) {
  auto home = fs::temp_directory_path() / ("nookling-desktop-test-" + std::to_string(::getpid()));
  fs::create_directories(home);
  EXPECT_EQ(gtk::desktop_dir("/x/Schreibtisch", home.string()).value(), fs::path("/x/Schreibtisch"));
  // GLib reports the home folder when no desktop is configured: that is no desktop.
  EXPECT_FALSE(gtk::desktop_dir(home.string(), home.string()));
  fs::create_directories(home / "Desktop");
  EXPECT_EQ(gtk::desktop_dir(home.string(), home.string()).value(), home / "Desktop");
  EXPECT_EQ(gtk::desktop_dir(std::nullopt, home.string()).value(), home / "Desktop");
  fs::remove_all(home);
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

TEST(RenderPath, LibglAlwaysSoftwareIsReadAsMesaReadsIt) {
  for (auto value : {"1", "true", "TRUE", "yes", "Y"}) EXPECT_TRUE(gtk::software_gl_requested(value)) << value;
  for (auto value : {"", "0", "false", "no", "n", "2", "on"}) EXPECT_FALSE(gtk::software_gl_requested(value)) << value;
  EXPECT_FALSE(gtk::software_gl_requested(std::nullopt));
}

TEST(RenderPath, CpuWhereGlIsSoftwareOrMissing) {
  struct Case {
    std::optional<std::string_view> forced;
    std::optional<std::string_view> renderer;
    bool cpu;
  };
  const std::string_view gpu = "Mesa Intel(R) Xe Graphics (TGL GT2)";
  for (const auto& c : {Case{std::nullopt, gpu, false}, Case{"0", gpu, false}, Case{"1", gpu, true},
                        Case{std::nullopt, "llvmpipe (LLVM 15.0.6, 256 bits)", true},
                        Case{std::nullopt, std::nullopt, true}, Case{"0", std::nullopt, true}}) {
    EXPECT_EQ(gtk::paint_on_cpu(c.forced, c.renderer), c.cpu)
        << c.forced.value_or("(unset)") << " / " << c.renderer.value_or("(no GL)");
  }
}

}  // namespace

namespace {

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

}  // namespace

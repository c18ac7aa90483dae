// Start-up once the windows exist: data directory, settings and Runtime, the pet window's start
// state and place, the start record, menus and tray, the watch on who can see the figures. Any window or menu failure ends start-up.
#include "src/main/setup.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "src/diagnostics/diagnostics_log.h"
#include "src/main/commands.h"
#include "src/main/menus.h"
#include "src/main/motion.h"
#include "src/main/runtime.h"
#include "src/main/settings.h"

namespace nookling {

namespace {

// The pet window's top-left corner, in logical pixels in from the monitor's bottom-right corner
// (full bounds, not the work area): with its 240 x 250 size this leaves 30 to the right, 60 below.
constexpr double kPetInsetRight = 270;
constexpr double kPetInsetBottom = 310;

Status create_profile_dir(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return fail(error.message());
  return {};
}

// Places the pet window near the bottom-right corner of its monitor; no monitor, no placement.
Status place_pet(shell::Window& pet) {
  auto monitor = pet.current_monitor();
  if (!monitor) return fail(monitor.error());
  if (!monitor.value()) return {};
  const shell::Monitor& m = *monitor.value();
  double x = m.x / m.scale + m.width / m.scale - kPetInsetRight;
  double y = m.y / m.scale + m.height / m.scale - kPetInsetBottom;
  return pet.set_position(x, y);
}

}  // namespace

Status setup_app(App& app, const std::string& profile) {
  shell::Shell& shell = app.shell;

  auto app_dir = shell.app_data_dir();
  if (!app_dir) return fail(app_dir.error());
  const std::filesystem::path data_dir = app_dir.value() / profile;
  if (auto created = create_profile_dir(data_dir); !created) return created;

  const std::filesystem::path settings_path = data_dir / kSettingsFileName;
  Settings loaded = load_settings(settings_path);
  app.runtime = std::make_shared<Runtime>(settings_path, profile, loaded);

  shell::Window* pet = shell.window_by_label(kPetWindow);
  if (!pet) return fail(kPetWindowMissing);
  if (auto status = pet->set_focusable(false); !status) return status;
  if (auto status = pet->set_ignore_cursor_events(!loaded.interactive); !status) return status;
  if (auto status = pet->hide(); !status) return status;

  // A start record that cannot be written must not keep the program from starting.
  (void)record_diagnostic(data_dir, diagnostics::kAppStartCode, std::nullopt);

  if (auto placed = place_pet(*pet); !placed) return placed;

  const shell::Menu tray = tray_menu();
  if (auto status = shell.set_app_menu(app_menu()); !status) return status;
  shell.set_menu_handler([&app](const std::string& id) { handle_menu_event(app, id); });
  if (auto status = shell.create_tray(tray_tooltip(), tray); !status) return status;

  // The figures stand still while nobody can see them.
  app.motion = std::make_shared<MotionTracker>(shell);
  app.motion->start();

  // The pet comes on screen here, once everything else is in place, unless the user hid it.
  // Showing it from start-up rather than from the session window through pet_visible means no
  // settings write on every start, and the pet still appears when the session page fails to load.
  if (!loaded.hidden) {
    if (auto status = pet->show(); !status) return status;
  }
  return {};
}

bool handle_window_event(shell::Shell& shell, std::string_view label, shell::WindowEvent event) {
  if (event != shell::WindowEvent::CloseRequested) return false;
  // No window is ever destroyed; closing the panel only hides it, keeping its page and state.
  if (label == kPanelWindow) {
    if (shell::Window* panel = shell.window_by_label(kPanelWindow)) (void)panel->hide();
  }
  return true;
}

}  // namespace nookling

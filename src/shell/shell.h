#pragma once
// The window shell as the program sees it: windows by label, events to pages, menus, tray,
// folders and exit. The GTK implementation lives in src/shell/gtk; tests use a headless one.
// Nothing outside src/shell/gtk ever names a toolkit type.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/expected.h"
#include "src/shell/menu.h"

namespace nookling::shell {

using Json = nlohmann::json;

// A monitor's full bounds in physical pixels and its scale factor.
struct Monitor {
  double x = 0, y = 0, width = 0, height = 0;
  double scale = 1.0;
};

// One top-level window with its web view. Requests are made on the main thread.
class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status set_focus() = 0;
  virtual Status set_focusable(bool focusable) = 0;
  // true: clicks fall through the window to whatever lies below.
  virtual Status set_ignore_cursor_events(bool ignore) = 0;
  // The monitor the window is on; nullopt when there is none.
  virtual Expected<std::optional<Monitor>> current_monitor() = 0;
  // Top-left corner in logical pixels.
  virtual Status set_position(double x, double y) = 0;
  // Pops `menu` up at (x, y), logical pixels from the top-left of the window's client area.
  virtual Status popup_menu(const Menu& menu, double x, double y) = 0;
};

// What a page asked of the native side, and the one way to answer it.
struct CommandCall {
  std::string name;
  Json args = Json::object();
  // Set when the page sent raw bytes instead of a JSON value.
  bool bytes_payload = false;
  std::string caller;  // label of the calling window
  // Sends the one reply: a JSON value, or an error text. Callable from any thread.
  std::function<void(Expected<Json>)> reply;
};

enum class WindowEvent { CloseRequested, Other };

// What the desktop tells about whether anyone can see the windows' pages move.
struct SightChange {
  enum class Kind {
    Covered,  // the window named by `subject` is fully covered by other windows (or no longer)
    Locked,   // the screen is locked or blanked, as reported by `subject` (a locker on D-Bus)
    Away,     // nobody has touched keyboard or mouse for the time asked for (or somebody is back)
  };
  Kind kind = Kind::Away;
  std::string subject;  // empty for Away
  bool on = false;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // nullptr when no window has that label.
  virtual Window* window_by_label(std::string_view label) = 0;

  // Delivers an event to the listeners of one window's page. Callable from any thread.
  virtual Status emit_to(std::string_view label, std::string_view event, const Json& payload) = 0;
  // Delivers an event to every window's page. Callable from any thread.
  virtual Status emit_all(std::string_view event, const Json& payload) = 0;

  // Runs `fn` on the main loop: the one door for worker threads into windows and pages.
  virtual void dispatch(std::function<void()> fn) = 0;

  // $XDG_DATA_HOME (or ~/.local/share) joined with the application identifier.
  virtual Expected<std::filesystem::path> app_data_dir() = 0;
  // The user's desktop folder (XDG_DESKTOP_DIR), made when it is missing; the home folder when
  // the user has none. Fails only when not even a home folder is known.
  virtual Expected<std::filesystem::path> desktop_dir() = 0;

  virtual Status set_app_menu(const Menu& menu) = 0;
  virtual Status create_tray(const std::string& tooltip, const Menu& menu) = 0;
  // Every chosen menu item of every menu (tray, application menu, popups) arrives here by id.
  virtual void set_menu_handler(std::function<void(const std::string& id)> handler) = 0;

  // Starts reporting to `handler`, on the main loop, each change the desktop can tell of:
  // windows fully covered or uncovered, the screen locked or unlocked, the user away after
  // `away_after` without input, and back. What the desktop cannot tell is never reported.
  // Watching costs no work per frame; called once.
  virtual void watch_sight(std::chrono::seconds away_after, std::function<void(const SightChange&)> handler) = 0;

  // Orderly exit: the windows leave the screen, then the event loop ends; the process then ends
  // with `status`.
  virtual void exit(int status) = 0;
};

}  // namespace nookling::shell

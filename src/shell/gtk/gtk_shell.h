#pragma once
// The window shell on GTK 3 + WebKitGTK: the program's windows with their web views, the
// pages' script bridge, events, menus, the tray icon, folders and the main loop.
// This header names no toolkit type; the implementation is gtk_shell_impl.h.
#include <functional>
#include <memory>
#include <string>

#include "src/shell/gtk/shell_options.h"
#include "src/shell/page_calls.h"
#include "src/shell/shell.h"

namespace nookling::shell::gtk {

class GtkShell : public Shell {
 public:
  // Opens the display and prepares the web runtime. Fails when there is no display.
  static Expected<std::unique_ptr<GtkShell>> create(ShellOptions options);

  // The program's handler of every call that is not a "plugin:" shell command; returns false
  // for a name it does not know (the page then gets "Command <name> not found").
  virtual void set_command_handler(std::function<bool(CommandCall)> handler) = 0;
  // The program's updater, resource and process facilities behind those shell commands; they
  // must outlive the main loop.
  virtual void set_facilities(ShellFacilities* facilities) = 0;
  // Returns true when the event's default action must not happen (a refused close).
  virtual void set_window_event_handler(std::function<bool(const std::string& label, WindowEvent)> handler) = 0;

  // Creates every window of the table, in table order, each starting to load its page.
  virtual Status create_windows() = 0;
  // Runs the main loop until exit(); returns the status exit() was given.
  virtual int run() = 0;
};

}  // namespace nookling::shell::gtk

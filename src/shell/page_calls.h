#pragma once
// The calls a page makes through the script bridge, read and routed the same way whatever
// backend draws the windows: the call's envelope is read here; program commands go to the
// program's handler; shell commands ("plugin:<group>|<command>") pass the per-window
// permission table and have their arguments read here. A backend only carries out what they
// ask of its windows (PageHost) and checks that the calling page is one of the program's own.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"
#include "src/shell/shell.h"

namespace nookling::shell {

// What the shell commands ask of the backend's windows; called on the main thread.
class PageHost {
 public:
  virtual ~PageHost() = default;
  // Counts a listener of `event` on the window's page (its page's listeners reset with every
  // new document), or drops one.
  virtual void listen(std::string_view label, const std::string& event) = 0;
  virtual void unlisten(std::string_view label, const std::string& event) = 0;
  // Delivers a JSON text to the listeners of one window's page / of every window's page.
  virtual void deliver_to(std::string_view label, const std::string& event, const std::string& payload_json) = 0;
  virtual void deliver_to_all(const std::string& event, const std::string& payload_json) = 0;
  // Starts moving the window with the mouse button the user is holding on its page.
  virtual Status start_dragging(std::string_view label) = 0;
};

// The program's facilities behind the updater, resource and process commands, with their
// arguments read. Each answers exactly once, possibly later and from any thread.
class ShellFacilities {
 public:
  using Answer = std::function<void(Expected<Json>)>;
  virtual ~ShellFacilities() = default;
  // "plugin:updater|check": the update object, or null when nothing newer is offered.
  virtual void check_update(std::optional<std::chrono::milliseconds> timeout, Answer answer) = 0;
  // "plugin:updater|download" (`and_install` false) and "plugin:updater|download_and_install";
  // the download events go to the window `caller`.
  virtual void download_update(std::uint64_t rid, std::optional<std::chrono::milliseconds> timeout, bool and_install,
                               const std::string& caller, Answer answer) = 0;
  virtual void install_update(std::uint64_t rid, Answer answer) = 0;
  // "plugin:resources|close".
  virtual void close_resource(std::uint64_t rid, Answer answer) = 0;
  // "plugin:process|restart": answers only when the restart failed.
  virtual void restart(Answer answer) = 0;
};

// One call as the page sent it: {"cmd": name, "args": object (absent or null: empty)}.
struct PageCall {
  std::string name;
  Json args = Json::object();
};

// Reads the JSON text of a call (outside input: depth and form checked). The error is the
// text the page gets.
Expected<PageCall> read_page_call(std::string_view text);

struct PageCallRules {
  // Admits a shell command for a window label, or gives the refusal. Unset: none is admitted.
  std::function<Status(std::string_view command, std::string_view label)> admit_shell_command;
  // What "plugin:app|version" answers.
  std::string version;
};

class PageCallRouter {
 public:
  PageCallRouter(PageCallRules rules, PageHost& host) : rules_(std::move(rules)), host_(host) {}

  // The program's handler of every call that is not a shell command; returns false for a name
  // it does not know (the page then gets "Command <name> not found").
  void set_command_handler(std::function<bool(CommandCall)> handler) { command_handler_ = std::move(handler); }
  // The facilities behind the updater, resource and process commands; without them those
  // commands answer that updating is not available.
  void set_facilities(ShellFacilities* facilities) { facilities_ = facilities; }

  // Routes one call of the window `caller`; `answer` is called at most once here, or handed on
  // with the call to the program's handler.
  void route(PageCall call, const std::string& caller, std::function<void(Expected<Json>)> answer);

 private:
  Expected<Json> run_shell_command(const std::string& name, const Json& args, const std::string& caller);
  // The updater, resource and process commands; false for any other name.
  bool run_facility_command(const std::string& name, const Json& args, const std::string& caller,
                            const std::function<void(Expected<Json>)>& answer);

  PageCallRules rules_;
  PageHost& host_;
  std::function<bool(CommandCall)> command_handler_;
  ShellFacilities* facilities_ = nullptr;
};

}  // namespace nookling::shell

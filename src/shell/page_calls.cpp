/*
 * Turns the JSON text of a page's call into a command name and arguments, then decides who carries
 * it out. `read_page_call` checks only the shape of the call; `route` then splits on the name's
 * prefix. Names that begin with "plugin:" must first pass the admission rule, then go to the
 * facilities (updates, restart, closing a resource) or to the shell commands run on the host.
 * Other names go to the program's own command handler. Results and errors travel back through the
 * `answer` callback, which the facilities and the handler may receive as well.
 */
#include "src/shell/page_calls.h"

#include "base/json_text.h"
#include "src/shell/event_names.h"

namespace nookling::shell {
namespace {

constexpr std::string_view kShellPrefix = "plugin:";
constexpr const char* kNoUpdater = "更新功能在此平台不可用";

// Argument errors in the bridge's one form.
Error invalid_args(const std::string& key, const std::string& command, const std::string& reason) {
  return fail("invalid args `" + key + "` for command `" + command + "`: " + reason);
}

// A key that is present but null fails as a wrong type, not as a missing key.
Expected<std::string> string_arg(const Json& args, const std::string& key, const std::string& command) {
  auto found = args.find(key);
  if (found == args.end()) return invalid_args(key, command, "command " + command + " missing required key " + key);
  if (!found->is_string()) return invalid_args(key, command, "invalid type: expected a string");
  return found->get<std::string>();
}

// A positive whole number (an update handle).
Expected<std::uint64_t> rid_arg(const Json& args, const std::string& command) {
  auto found = args.find("rid");
  if (found == args.end()) return invalid_args("rid", command, "command " + command + " missing required key rid");
  // Only an integer stored as unsigned passes, so 7 is accepted while -1, 7.0, "7" and 0 are
  // refused.
  if (!found->is_number_unsigned() || found->get<std::uint64_t>() == 0) {
    return invalid_args("rid", command, "invalid type: expected a positive integer");
  }
  return found->get<std::uint64_t>();
}

// An optional time limit in milliseconds (a positive number; absent or null: the default).
Expected<std::optional<std::chrono::milliseconds>> timeout_arg(const Json& args, const std::string& command) {
  auto found = args.find("timeout");
  if (found == args.end() || found->is_null()) return std::optional<std::chrono::milliseconds>();
  // Written as `!(x > 0)` so that a NaN is refused too. The upper bound keeps the cast to a 64-bit
  // integer in range; the cast drops the fraction, so 1500.7 becomes 1500 ms.
  if (!found->is_number() || !(found->get<double>() > 0) || found->get<double>() > 1e12) {
    return invalid_args("timeout", command, "invalid type: expected a positive number of milliseconds");
  }
  return std::optional(std::chrono::milliseconds(static_cast<std::int64_t>(found->get<double>())));
}

Json optional_arg(const Json& args, const std::string& key) {
  auto found = args.find(key);
  return found == args.end() ? Json() : *found;
}

}  // namespace

Expected<PageCall> read_page_call(std::string_view text) {
  Json call = parse_json_text(text);
  if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) return fail("invalid command call");
  PageCall read{call["cmd"].get<std::string>()};
  // The default covers an absent "args"; an explicit null is still returned as null and is turned
  // into an empty object next, so argument readers can rely on having an object.
  Json args = call.value("args", Json::object());
  if (args.is_null()) args = Json::object();
  if (!args.is_object()) return fail("invalid args for command `" + read.name + "`: expected an object");
  read.args = std::move(args);
  return read;
}

void PageCallRouter::route(PageCall call, const std::string& caller, std::function<void(Expected<Json>)> answer) {
  if (call.name.starts_with(kShellPrefix)) {
    // Without a permission table nothing of the shell is open to a page.
    auto admitted = rules_.admit_shell_command ? rules_.admit_shell_command(call.name, caller)
                                               : Status(fail("Command " + call.name + " not allowed by ACL"));
    if (!admitted) return answer(fail(admitted.error()));
    if (run_facility_command(call.name, call.args, caller, answer)) return;
    return answer(run_shell_command(call.name, call.args, caller));
  }
  // Kept as a copy because `call.name` is moved into the command, and the error below still needs
  // it.
  const std::string name = call.name;
  CommandCall command{std::move(call.name), std::move(call.args), false, caller, answer};
  // The command holds its own copy of `answer`, so this one stays usable. A handler that returns
  // false must not have answered, or the page's call would be answered twice.
  if (!command_handler_ || !command_handler_(std::move(command))) answer(fail("Command " + name + " not found"));
}

// Returns false, with `answer` untouched, when the name is not a facility's; true means the call
// is taken and `route` must not answer it.
bool PageCallRouter::run_facility_command(const std::string& name, const Json& args, const std::string& caller,
                                          const std::function<void(Expected<Json>)>& answer) {
  const bool updater = name.starts_with("plugin:updater|");
  if (!updater && name != "plugin:process|restart" && name != "plugin:resources|close") return false;
  // Without facilities, restart and close get this same error as the updater commands.
  if (!facilities_) {
    answer(fail(kNoUpdater));
    return true;
  }
  const std::string command = name.substr(name.find('|') + 1);
  if (name == "plugin:updater|check") {
    auto timeout = timeout_arg(args, command);
    if (!timeout) answer(Error{timeout.error()}); else facilities_->check_update(timeout.value(), answer);
  } else if (name == "plugin:updater|download" || name == "plugin:updater|download_and_install") {
    auto rid = rid_arg(args, command);
    auto timeout = timeout_arg(args, command);
    // Both arguments are read first, but a bad `rid` is reported ahead of a bad `timeout`. The
    // flag is true for "download_and_install" and false for "download".
    if (!rid) answer(Error{rid.error()});
    else if (!timeout) answer(Error{timeout.error()});
    else facilities_->download_update(rid.value(), timeout.value(), name.ends_with("install"), caller, answer);
  } else if (name == "plugin:updater|install" || name == "plugin:resources|close") {
    auto rid = rid_arg(args, command);
    if (!rid) answer(Error{rid.error()});
    else if (updater) facilities_->install_update(rid.value(), answer);
    else facilities_->close_resource(rid.value(), answer);
  } else if (name == "plugin:process|restart") {
    facilities_->restart(answer);
  } else {
    // Reached only by unknown updater names, since the test at the top lets through just two
    // others, both handled above.
    answer(fail("Command " + name + " not found"));
  }
  return true;
}

Expected<Json> PageCallRouter::run_shell_command(const std::string& name, const Json& args, const std::string& caller) {
  // "plugin:event|listen" gives "listen". Without a "|", `find` returns npos, adding 1 wraps to 0,
  // and the whole name is kept.
  const std::string command = name.substr(name.find('|') + 1);
  if (name == "plugin:event|listen" || name == "plugin:event|unlisten") {
    auto event = string_arg(args, "event", command);
    if (!event) return Error{event.error()};
    if (auto valid = check_event_name(event.value()); !valid) return Error{valid.error()};
    if (name == "plugin:event|listen") host_.listen(caller, event.value()); else host_.unlisten(caller, event.value());
    return Json();
  }
  if (name == "plugin:event|emit" || name == "plugin:event|emit_to") {
    auto event = string_arg(args, "event", command);
    if (!event) return Error{event.error()};
    // Emitting has its own check, separate from the one for listening, and it runs before anything
    // is delivered.
    if (auto allowed = check_page_emit(event.value()); !allowed) return Error{allowed.error()};
    // A missing payload is delivered as JSON null.
    auto payload = json_script_text(optional_arg(args, "payload"));
    if (name == "plugin:event|emit") {
      host_.deliver_to_all(event.value(), payload);
    } else {
      auto target = string_arg(args, "target", command);
      if (!target) return Error{target.error()};
      host_.deliver_to(target.value(), event.value(), payload);
    }
    return Json();
  }
  if (name == "plugin:window|start_dragging") {
    auto started = host_.start_dragging(caller);
    if (!started) return Error{started.error()};
    return Json();
  }
  if (name == "plugin:app|version") return Json(rules_.version);
  return fail("Command " + name + " not found");
}

}  // namespace nookling::shell

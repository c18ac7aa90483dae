#include "src/shell/page_calls.h"

#include "src/base/json_text.h"
#include "src/shell/event_names.h"

namespace nookling::shell {
namespace {

constexpr std::string_view kShellPrefix = "plugin:";
constexpr const char* kNoUpdater = "更新功能在此平台不可用";

// Argument errors in the bridge's one form.
Error invalid_args(const std::string& key, const std::string& command, const std::string& reason) {
  return fail("invalid args `" + key + "` for command `" + command + "`: " + reason);
}

Expected<std::string> string_arg(const Json& args, const std::string& key, const std::string& command) {
  auto found = args.find(key);
  if (found == args.end()) return invalid_args(key, command, "command " + command + " missing required key " + key);
  if (!found->is_string()) return invalid_args(key, command, "invalid type: expected a string");
  return found->get<std::string>();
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
    return answer(run_shell_command(call.name, call.args, caller));
  }
  const std::string name = call.name;
  CommandCall command{std::move(call.name), std::move(call.args), false, caller, answer};
  if (!command_handler_ || !command_handler_(std::move(command))) answer(fail("Command " + name + " not found"));
}

Expected<Json> PageCallRouter::run_shell_command(const std::string& name, const Json& args, const std::string& caller) {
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
    if (auto allowed = check_page_emit(event.value()); !allowed) return Error{allowed.error()};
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
  if (name.starts_with("plugin:updater|") || name == "plugin:process|restart" || name == "plugin:resources|close") {
    return fail(kNoUpdater);
  }
  return fail("Command " + name + " not found");
}

}  // namespace nookling::shell

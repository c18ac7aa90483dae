/*
 * Looks a page's call up by name in a fixed table and hands it to a small adapter, which takes the
 * arguments, runs the command's body and answers. Nearly all adapters go through run(), which owns
 * the error handling and sends the one reply; socket_open is the exception, because its reply
 * comes later from the asynchronous runtime. The adapters share no state beyond the App passed to
 * them. Each takes its arguments before touching the body, since a failed take leaves an empty
 * optional or pointer that must not be dereferenced.
 */
#include "src/main/command_bridge.h"

#include <array>
#include <exception>
#include <functional>
#include <string_view>

#include "src/main/command_args.h"
#include "src/main/commands.h"
#include "src/main/motion.h"

namespace nookling {
namespace {

using shell::CommandCall;

void answer(CommandCall& call, Reply reply) {
  // A call may come without a reply channel; calling an empty std::function would throw, so the
  // result is dropped instead.
  if (call.reply) call.reply(std::move(reply));
}

// Takes the arguments through `take`, which returns false when one of them failed; then the
// body runs. Arguments are taken in the command's order: shell-supplied ones first.
template <class Take>
void run(CommandCall& call, Take&& take) {
  // CommandArgs keeps a reference to the call, so the call has to stay alive until the answer is
  // sent.
  CommandArgs args(call);
  std::optional<Reply> reply;
  try {
    // After this block `reply` is always set for a standard exception or a normal return, which is
    // what makes the dereference below valid.
    reply = take(args);
  } catch (const std::exception& error) {
    // A body must never take the event loop down with it.
    reply = Reply(fail(error.what()));
  }
  // An argument error wins over whatever `take` returned, so the placeholder from not_taken()
  // never reaches the page.
  answer(call, args.failed() ? Reply(fail(args.error())) : std::move(*reply));
}

// Every handler returns the body's reply, or a placeholder once an argument has failed.
Reply not_taken() { return Json(nullptr); }

void socket_open_command(App& app, CommandCall& call) {
  // The body runs on the asynchronous runtime and replies when it ends; nothing here waits.
  if (!app.runtime) {
    // CommandArgs is used here only for its error text: with no runtime registered, state()
    // records the failure, and error() may be read only after that.
    CommandArgs args(call);
    (void)args.state(app);
    return answer(call, fail(args.error()));
  }
  // A call without a reply channel still gets one that the task can answer into.
  std::function<void(Reply)> reply = call.reply ? std::move(call.reply) : [](Reply) {};
  // The reply function has been moved out because `call` belongs to handle_invoke and ends when
  // that returns, while the answer may come later.
  socket_open(call.caller, app, app.runtime, std::move(reply));
}

void socket_send_command(App& app, CommandCall& call) {
  run(call, [&](CommandArgs& a) {
    auto s = a.state(app);
    auto message = a.value("message");
    // The conditional evaluates one branch only, so `*s` and `*message` are dereferenced just when
    // both takes succeeded. The other adapters rely on the same pattern.
    return a.failed() ? not_taken() : socket_send(call.caller, *s, *message);
  });
}

void socket_close_command(App& app, CommandCall& call) {
  run(call, [&](CommandArgs& a) {
    auto s = a.state(app);
    return a.failed() ? not_taken() : socket_close(call.caller, *s);
  });
}

void publish_command(App& app, CommandCall& call) {
  run(call, [&](CommandArgs& a) {
    auto s = a.state(app);
    auto snapshot = a.value("snapshot");
    // publish takes the snapshot by value, so it is moved in to spare a copy of a possibly large
    // JSON tree.
    return a.failed() ? not_taken() : publish(call.caller, app.shell, *s, std::move(*snapshot));
  });
}

void get_snapshot_command(App& app, CommandCall& call) {
  run(call, [&](CommandArgs& a) {
    auto s = a.state(app);
    return a.failed() ? not_taken() : get_snapshot(*s);
  });
}

void relay_command(App& app, CommandCall& call) {
  run(call, [&](CommandArgs& a) {
    auto command = a.value("command");
    return a.failed() ? not_taken() : relay(call.caller, app.shell, *command);
  });
}

void set_server_command(App& app, CommandCall& call) {
  run(call, [&](CommandArgs& a) {
    // State is taken before `server`: when both would fail, the page gets the state error, because
    // the first failure is the one kept.
    auto s = a.state(app);
    auto server = a.text("server");
    return a.failed() ? not_taken() : set_server(call.caller, *s, *server);
  });
}

void native_info_command(App& app, CommandCall& call) {
  run(call, [&](CommandArgs& a) {
    auto s = a.state(app);
    return a.failed() ? not_taken() : native_info(*s);
  });
}

void pet_visible_command(App& app, CommandCall& call) {
  run(call, [&](CommandArgs& a) {
    auto s = a.state(app);
    auto visible = a.boolean("visible");
    return a.failed() ? not_taken() : pet_visible(call.caller, app.shell, *s, *visible);
  });
}

void interaction_command(App& app, CommandCall& call) {
  run(call, [&](CommandArgs& a) {
    auto s = a.state(app);
    auto enabled = a.boolean("enabled");
    return a.failed() ? not_taken() : interaction(app.shell, *s, *enabled);
  });
}

void pet_opacity_command(App& app, CommandCall& call) {
  run(call, [&](CommandArgs& a) {
    auto s = a.state(app);
    auto value = a.number("value");
    return a.failed() ? not_taken() : pet_opacity(app.shell, *s, *value);
  });
}

void pet_menu_command(App& app, CommandCall& call) {
  run(call, [&](CommandArgs& a) {
    // No state is taken here, so this command does not depend on setup having registered the
    // Runtime.
    auto x = a.number("x");
    auto y = a.number("y");
    return a.failed() ? not_taken() : pet_menu(call.caller, app.shell, *x, *y);
  });
}

void open_panel_command(App& app, CommandCall& call) {
  run(call, [&](CommandArgs&) {
    open_panel(app.shell);
    // open_panel returns nothing, so the null result is built here.
    return Reply(Json(nullptr));
  });
}

void open_section_command(App& app, CommandCall& call) {
  run(call, [&](CommandArgs& a) {
    auto section = a.text("section");
    if (a.failed()) return not_taken();
    open_section(app.shell, *section);
    // Spelled as Reply so that both returns of the lambda have the same type, which return type
    // deduction requires.
    return Reply(Json(nullptr));
  });
}

void diagnostic_record_command(App& app, CommandCall& call) {
  run(call, [&](CommandArgs& a) {
    auto s = a.state(app);
    auto code = a.text("code");
    // Two layers of optional: the outer one tells whether the take succeeded, the inner one
    // whether the page gave a trace. A missing or null trace is no failure and reaches the body as
    // an empty optional.
    auto trace = a.optional_text("trace");
    return a.failed() ? not_taken() : diagnostic_record(call.caller, *s, *code, *trace);
  });
}

void diagnostic_export_command(App& app, CommandCall& call) {
  run(call, [&](CommandArgs& a) {
    auto s = a.state(app);
    return a.failed() ? not_taken() : diagnostic_export(call.caller, app.shell, *s);
  });
}

void motion_state_command(App& app, CommandCall& call) {
  // The tracker pointer may be null; motion_state then reports "not paused".
  run(call, [&](CommandArgs&) { return motion_state(call.caller, app.motion.get()); });
}

struct Command {
  std::string_view name;
  void (*handle)(App&, CommandCall&);
};

// The seventeen commands, grouped by name length: a call is matched only against the names
// of its own length, byte for byte.
constexpr std::array<Command, 17> kCommands = {{
    {"relay", relay_command},
    {"publish", publish_command},
    {"pet_menu", pet_menu_command},
    {"set_server", set_server_command},
    {"open_panel", open_panel_command},
    {"native_info", native_info_command},
    {"socket_open", socket_open_command},
    {"socket_send", socket_send_command},
    {"pet_visible", pet_visible_command},
    {"interaction", interaction_command},
    {"pet_opacity", pet_opacity_command},
    {"get_snapshot", get_snapshot_command},
    {"socket_close", socket_close_command},
    {"motion_state", motion_state_command},
    {"open_section", open_section_command},
    {"diagnostic_record", diagnostic_record_command},
    {"diagnostic_export", diagnostic_export_command},
}};
// These bounds must match the table: "relay" has 5 characters and "diagnostic_record" 17. A new
// command with a shorter or longer name is never found until they are widened.
constexpr std::size_t kShortestName = 5;
constexpr std::size_t kLongestName = 17;

const Command* find_command(std::string_view name) {
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  for (const auto& command : kCommands)
    if (command.name.size() == name.size() && command.name == name) return &command;
  return nullptr;
}

}  // namespace

bool handle_invoke(App& app, shell::CommandCall call) {
  const Command* command = find_command(call.name);
  if (!command) return false;  // the shell answers "Command <name> not found"
  // The handler works on this function's own copy of the call by reference, so anything needed
  // after it returns must be moved or copied out.
  command->handle(app, call);
  return true;
}

}  // namespace nookling

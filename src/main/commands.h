#pragma once
// The bodies of the program commands. The command bridge (command_bridge.h) takes
// their arguments from the page's call and hands them in; each body tests its caller itself.
// A reply is a JSON value (null for "no result") or an error text.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "config/native_events.h"
#include "config/window_table.h"
#include "src/main/app.h"
#include "src/main/runtime.h"
#include "base/expected.h"
#include "src/shell/shell.h"

namespace nookling {

struct RelayConnectOptions;  // src/transport/socket_login.h

using Json = nlohmann::json;
using Reply = Expected<Json>;

// Caller rules and their texts.
inline constexpr const char* kManagerOnly = "此窗口无权限";
// For the commands only the pet and the panel may call: relay, motion_state.
inline constexpr const char* kPetOrPanelOnly = "无权限";

// The three windows of the program, by label.
using config::kManagerWindow;
using config::kPanelWindow;
using config::kPetWindow;
inline constexpr const char* kPetWindowMissing = "桌宠窗口未找到";

// The events the native side sends to the pages.
namespace events = config::events;

// The panel's sections that open_section brings into view; the menus open them by these names.
namespace sections {
inline constexpr std::string_view kPet = "pet";
inline constexpr std::string_view kDays = "days";
inline constexpr std::string_view kRoom = "room";
inline constexpr std::string_view kInbox = "inbox";
inline constexpr std::string_view kGames = "games";
inline constexpr std::string_view kAvatar = "avatar";
inline constexpr std::array<std::string_view, 6> kAll = {kPet, kDays, kRoom, kInbox, kGames, kAvatar};
}  // namespace sections

// Relay connection (socket_commands.cpp). socket_open runs on the asynchronous runtime and
// answers through `reply` when it ends.
void socket_open(const std::string& caller, App& app, std::shared_ptr<Runtime> runtime,
                 std::function<void(Reply)> reply);
// The same with the login's options chosen by the caller (tests and benchmarks).
void socket_open(const std::string& caller, shell::Shell& shell, AsyncRuntime& async, std::shared_ptr<Runtime> runtime,
                 RelayConnectOptions options, std::function<void(Reply)> reply);
Reply socket_send(const std::string& caller, Runtime& runtime, const Json& message);
Reply socket_close(const std::string& caller, Runtime& runtime);

// Snapshot and command relay (session_commands.cpp).
Reply publish(const std::string& caller, shell::Shell& shell, Runtime& runtime, Json snapshot);
Reply get_snapshot(Runtime& runtime);
Reply relay(const std::string& caller, shell::Shell& shell, const Json& command);

// Service address and native information (server_commands.cpp).
Reply set_server(const std::string& caller, Runtime& runtime, const std::string& server);
Reply native_info(Runtime& runtime);

// Pet window (pet_commands.cpp).
Reply pet_visible(const std::string& caller, shell::Shell& shell, Runtime& runtime, bool visible);
Reply interaction(shell::Shell& shell, Runtime& runtime, bool enabled);
Reply pet_opacity(shell::Shell& shell, Runtime& runtime, double value);
Reply pet_menu(const std::string& caller, shell::Shell& shell, double x, double y);

// Panel window (panel_commands.cpp). They never fail.
void open_panel(shell::Shell& shell);
void open_section(shell::Shell& shell, const std::string& section);

// Diagnostics (diagnostic_commands.cpp, over the log of src/diagnostics).
Reply diagnostic_record(const std::string& caller, Runtime& runtime, const std::string& code,
                        const std::optional<std::string>& trace);
Reply diagnostic_export(const std::string& caller, shell::Shell& shell, Runtime& runtime);

}  // namespace nookling

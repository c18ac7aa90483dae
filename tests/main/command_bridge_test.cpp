// The command bridge: which names it handles, how it takes arguments and reports their
// errors, the missing Runtime, and the caller rules of the bodies behind it.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/main/command_args.h"
#include "tests/main/core_fixture.h"

namespace nookling::testing {
namespace {

using Json = shell::Json;

// Two tests run through this list, so a command added to the bridge is covered by them once its
// name is added here.
const std::vector<std::string> kCommandNames = {
    "socket_open", "socket_send", "socket_close", "publish",     "get_snapshot",      "relay",
    "set_server",  "native_info", "pet_visible",  "interaction", "pet_opacity",       "pet_menu",
    "open_panel",  "open_section", "diagnostic_record", "diagnostic_export", "motion_state",
};

// Adds nothing to the fixture. It gives these tests a suite name of their own.
class CommandBridgeTest : public CoreTest {};

TEST_F(CommandBridgeTest, HandlesEachCommandNameWithExactlyOneReply) {
  register_runtime();
  // Gives diagnostic_export a folder that belongs to the test.
  shell.desktop = dir.path();
  for (const auto& name : kCommandNames) {
    // Sends no arguments, so commands that need some answer with an error. That counts as a reply
    // too: this checks that an answer comes, not that the command succeeds.
    auto result = invoke(name);
    EXPECT_TRUE(result.handled) << name;
    EXPECT_TRUE(result.reply.has_value()) << name;
  }
}

// A call whose page has gone has no reply channel; every command, socket_open included,
// still runs without throwing at the shell.
TEST_F(CommandBridgeTest, HandlesACallWithoutAReplyChannel) {
  register_runtime();
  shell.desktop = dir.path();
  for (const auto& name : kCommandNames) {
    // Built by hand, with no reply channel set. The call is moved into the bridge, so each name
    // needs a new one.
    shell::CommandCall call;
    call.name = name;
    // The manager passes the caller check of the manager-only commands, so that check does not cut
    // them short.
    call.caller = "manager";
    // Declared outside the macro so that the result can still be checked after the no-throw
    // expectation.
    bool handled = false;
    EXPECT_NO_THROW(handled = handle_invoke(app, std::move(call))) << name;
    EXPECT_TRUE(handled) << name;
  }
}

TEST_F(CommandBridgeTest, LeavesEveryOtherNameUnhandledAndUnanswered) {
  register_runtime();
  // Near misses of real names: changed case, added spaces, a letter too few or too many. Names are
  // matched whole and exactly, and an unknown one gets no reply, not even an error.
  for (std::string name : {"Relay", "relay ", " relay", "rela", "", "publis", "publishh", "PUBLISH",
                           "diagnostic_recordx", "diagnostic_export_", "unknown_cmd", "plugin:event|listen",
                           "socket_Open"}) {
    auto result = invoke(name);
    EXPECT_FALSE(result.handled) << name;
    EXPECT_FALSE(result.reply.has_value()) << name;
  }
  // The explicit length of 6 keeps the NUL as part of the name. A comparison that stops at a NUL
  // would take it for "relay", which the pet is allowed to call.
  auto with_nul = invoke(std::string("relay\0", 6), Json::object(), "pet");
  EXPECT_FALSE(with_nul.handled);
}

// One call and the error it must give. An empty error means that the call must succeed.
struct ArgumentCase {
  std::string command;
  Json args;
  std::string caller;
  std::string error;
};

// The frame shared by the argument errors: the key and the command in backquotes, then the reason.
std::string arg_error(const std::string& key, const std::string& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

// The reason names the command and the key again, so both appear twice in the full text.
std::string missing(const std::string& key, const std::string& command) {
  return arg_error(key, command, "command " + command + " missing required key " + key);
}

TEST_F(CommandBridgeTest, ReportsTheFirstArgumentThatCannotBeTaken) {
  register_runtime();
  // Arguments are taken in a fixed order and the first bad one is reported: pet_menu with a null x
  // and a text y complains about x alone. They are also checked before the caller, so the panel
  // gets an argument error from publish and not a refusal. A payload that is not an object counts
  // as one without the key. In the last row a trace of any text passes, since its form is not an
  // argument error.
  const std::vector<ArgumentCase> cases = {
      {"publish", Json::object(), "panel", missing("snapshot", "publish")},
      {"publish", Json::array({1}), "manager", missing("snapshot", "publish")},
      {"publish", Json("snapshot"), "manager", missing("snapshot", "publish")},
      {"socket_send", {{"msg", 1}}, "manager", missing("message", "socket_send")},
      {"relay", Json::object(), "manager", missing("command", "relay")},
      {"set_server", {{"server", 5}}, "panel",
       arg_error("server", "set_server", "invalid type: integer `5`, expected a string")},
      {"set_server", Json::object(), "manager", missing("server", "set_server")},
      {"pet_visible", {{"visible", "true"}}, "manager",
       arg_error("visible", "pet_visible", "invalid type: string \"true\", expected a boolean")},
      {"pet_visible", {{"visible", 1}}, "manager",
       arg_error("visible", "pet_visible", "invalid type: integer `1`, expected a boolean")},
      {"pet_visible", {{"visible", nullptr}}, "panel",
       arg_error("visible", "pet_visible", "invalid type: null, expected a boolean")},
      {"interaction", {{"enabled", 1.5}}, "pet",
       arg_error("enabled", "interaction", "invalid type: floating point `1.5`, expected a boolean")},
      {"interaction", {{"enabled", -2}}, "pet",
       arg_error("enabled", "interaction", "invalid type: integer `-2`, expected a boolean")},
      {"pet_opacity", {{"value", "0.5"}}, "pet",
       arg_error("value", "pet_opacity", "invalid type: string \"0.5\", expected f64")},
      {"pet_opacity", {{"value", Json::object()}}, "pet",
       arg_error("value", "pet_opacity", "invalid type: map, expected f64")},
      {"pet_opacity", {{"value", Json::array()}}, "pet",
       arg_error("value", "pet_opacity", "invalid type: sequence, expected f64")},
      {"pet_opacity", {{"value", true}}, "pet",
       arg_error("value", "pet_opacity", "invalid type: boolean `true`, expected f64")},
      {"pet_menu", Json::object(), "pet", missing("x", "pet_menu")},
      {"pet_menu", {{"y", 2}}, "pet", missing("x", "pet_menu")},
      {"pet_menu", {{"x", 2}}, "pet", missing("y", "pet_menu")},
      {"pet_menu", {{"x", nullptr}, {"y", "a"}}, "pet", arg_error("x", "pet_menu", "invalid type: null, expected f64")},
      {"open_section", {{"section", true}}, "pet",
       arg_error("section", "open_section", "invalid type: boolean `true`, expected a string")},
      {"open_section", Json::object(), "pet", missing("section", "open_section")},
      {"diagnostic_record", {{"trace", "x"}}, "panel", missing("code", "diagnostic_record")},
      {"diagnostic_record", {{"code", "TIMEOUT"}, {"trace", 5}}, "manager",
       arg_error("trace", "diagnostic_record", "invalid type: integer `5`, expected a string")},
      {"diagnostic_record", {{"code", "TIMEOUT"}, {"trace", Json::array()}}, "panel",
       arg_error("trace", "diagnostic_record", "invalid type: sequence, expected a string")},
      {"diagnostic_record", {{"code", "TIMEOUT"}, {"trace", "say \"hi\""}}, "manager", ""},
  };
  for (const auto& c : cases) {
    auto result = invoke(c.command, c.args, c.caller);
    // Stops here when the name was not handled, before the checks below look at the reply.
    ASSERT_TRUE(result.handled) << c.command;
    if (c.error.empty()) {
      EXPECT_TRUE(result.ok()) << c.command << ": " << result.error();
    } else {
      EXPECT_EQ(result.error(), c.error) << c.command << " " << c.args.dump();
    }
  }
  // Nothing reached a window or a page.
  EXPECT_TRUE(shell.events().empty());
  // Covers the window commands in the table: a bad argument stops them before they ask anything of
  // the pet window.
  EXPECT_TRUE(shell.window("pet").requests.empty());
}

// The fourth argument of invoke marks the payload as bytes. The arguments are then not looked up,
// even where they are given, as with pet_menu here.
TEST_F(CommandBridgeTest, ABytesPayloadFailsTheFirstPageArgument) {
  register_runtime();
  auto bytes = [](const std::string& command, const std::string& key) {
    return arg_error(key, command,
                     "command " + command + " expected a value for key " + key + " but the IPC call used a bytes payload");
  };
  EXPECT_EQ(invoke("publish", Json::object(), "manager", true).error(), bytes("publish", "snapshot"));
  // The panel may not record diagnostics, yet the argument error comes first.
  EXPECT_EQ(invoke("diagnostic_record", Json::object(), "panel", true).error(), bytes("diagnostic_record", "code"));
  EXPECT_EQ(invoke("pet_menu", {{"x", 1}, {"y", 1}}, "pet", true).error(), bytes("pet_menu", "x"));
  // Commands without page arguments never look at the payload.
  EXPECT_TRUE(invoke("native_info", Json::object(), "pet", true).ok());
  // Succeeds although the payload is bytes, because it takes nothing from the page.
  EXPECT_TRUE(invoke("get_snapshot", Json::object(), "pet", true).ok());
}

// Leaves out register_runtime on purpose, so commands that need the Runtime find none.
TEST_F(CommandBridgeTest, WithoutARuntimeCommandsThatNeedItFailFirst) {
  // The text names the field `s`, whichever command was called.
  auto unmanaged = [](const std::string& command) {
    return "state not managed for field `s` on command `" + command + "`";
  };
  for (const std::string command : {"native_info", "get_snapshot", "set_server", "socket_close",
                                    "diagnostic_export", "socket_open"})
    EXPECT_EQ(invoke(command).error(), unmanaged(command)) << command;
  // The state comes before the page's arguments.
  EXPECT_EQ(invoke("publish", Json::object(), "panel").error(), unmanaged("publish"));
  // Here the missing code and the numeric trace would both be argument errors, and the missing
  // Runtime still wins.
  EXPECT_EQ(invoke("diagnostic_record", {{"trace", 5}}).error(), unmanaged("diagnostic_record"));
  // Commands that do not take it work.
  EXPECT_TRUE(invoke("relay", {{"command", {{"op", "x"}}}}, "pet").ok());
  EXPECT_TRUE(invoke("open_panel", Json::object(), "pet").ok());
  // An unknown section name is not an error to the page.
  EXPECT_TRUE(invoke("open_section", {{"section", "nowhere"}}, "pet").ok());
}

TEST_F(CommandBridgeTest, ManagerOnlyBodiesRefuseEveryOtherLabelByteForByte) {
  // The reference is kept to check afterwards that the refused calls changed nothing.
  auto& runtime = register_runtime();
  shell.desktop = dir.path();
  struct Call {
    std::string command;
    Json args;
  };
  // The arguments are valid for each command, so the caller is the only reason left to refuse.
  const std::vector<Call> calls = {
      {"publish", {{"snapshot", {{"connected", true}}}}},
      {"set_server", {{"server", "https://example.org"}}},
      {"diagnostic_record", {{"code", "APP_START"}}},
      {"diagnostic_export", Json::object()},
  };
  for (const auto& call : calls)
    for (std::string caller : {"panel", "pet", "Manager", "manager ", "manage", ""}) {
      // The labels differ from "manager" by case, a trailing space or a missing letter, or are
      // another window's or empty. Trimming, ignoring case or matching a prefix would let one of
      // them in.
      auto result = invoke(call.command, call.args, caller);
      EXPECT_EQ(result.error(), "此窗口无权限") << call.command << " from '" << caller << "'";
    }
  EXPECT_TRUE(shell.events().empty());
  // A refused publish must not store its snapshot first and check the caller later.
  EXPECT_TRUE(runtime.snapshot.get().is_null());
  EXPECT_EQ(runtime.settings.get().server, default_server_address());
  // The braces stand for the end iterator, so the vector lists what is in the folder. It must be
  // empty: no log and no export may have been written.
  EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir.path()), {}).size(), 0u);
}

// Needs no Runtime, since relay does not use it. Its refusal text is shorter than the one of the
// manager-only commands, and the two must not be mixed up.
TEST_F(CommandBridgeTest, RelayAcceptsOnlyThePetAndThePanel) {
  for (std::string caller : {"manager", "Pet", "PANEL", "pet ", "panel\n", ""})
    EXPECT_EQ(invoke("relay", {{"command", 1}}, caller).error(), "无权限") << caller;
  EXPECT_TRUE(shell.events().empty());
  EXPECT_TRUE(invoke("relay", {{"command", 1}}, "pet").ok());
  EXPECT_TRUE(invoke("relay", {{"command", 2}}, "panel").ok());
  // Two accepted relays give two "control" events. The refused ones were shown above to send none.
  EXPECT_EQ(shell.events_named("control").size(), 2u);
}

TEST_F(CommandBridgeTest, IgnoresMembersNoParameterNames) {
  auto& runtime = register_runtime("qa-a");
  // The extra members carry names that look like the command's own inputs. They must neither
  // replace those nor cause an error.
  auto info = invoke("native_info", {{"s", 1}, {"window", "manager"}, {"app", nullptr}}, "pet");
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info.value()["profile"], "qa-a");
  // If the window were taken from the page's data, this call would count as the panel's and be
  // refused. The real caller is the manager, so it succeeds.
  auto published = invoke("publish", {{"snapshot", 7}, {"window", "panel"}, {"extra", {1, 2}}}, "manager");
  ASSERT_TRUE(published.ok()) << published.error();
  // The snapshot may be any JSON value, here a plain number.
  EXPECT_EQ(runtime.snapshot.get(), Json(7));
}

TEST_F(CommandBridgeTest, RepliesWithTheBodysValueTextOrNull) {
  register_runtime();
  shell.desktop = dir.path();
  // Before anything is published the snapshot is null, and reading it is not an error.
  EXPECT_EQ(invoke("get_snapshot", Json::object(), "pet").value(), Json(nullptr));
  // No caller is named, so invoke uses its default, which passes the manager-only check. Commands
  // without a result reply with null.
  EXPECT_EQ(invoke("publish", {{"snapshot", {{"a", 1}}}}).value(), Json(nullptr));
  // What the manager published is read back unchanged by another window.
  EXPECT_EQ(invoke("get_snapshot", Json::object(), "panel").value(), Json({{"a", 1}}));
  EXPECT_EQ(invoke("open_section", {{"section", "unknown"}}, "pet").value(), Json(nullptr));
  auto exported = invoke("diagnostic_export");
  // Stops on an error, since there would be no value to look at below.
  ASSERT_TRUE(exported.ok()) << exported.error();
  EXPECT_TRUE(exported.value().is_string());
  EXPECT_TRUE(invoke("native_info", Json::object(), "panel").value().is_object());
}

TEST_F(CommandBridgeTest, DiagnosticRecordTakesAMissingOrNullTraceAsNone) {
  register_runtime();
  ASSERT_TRUE(invoke("diagnostic_record", {{"code", "TIMEOUT"}}).ok());
  ASSERT_TRUE(invoke("diagnostic_record", {{"code", "TIMEOUT"}, {"trace", nullptr}}).ok());
  // Thirty-six hyphens satisfy the log's trace rule, so this trace is stored as it was given.
  ASSERT_TRUE(invoke("diagnostic_record", {{"code", "SERVER_ERROR"}, {"trace", std::string(36, '-')}}).ok());
  // Reads the log file itself, because the replies do not show how the trace was stored.
  std::ifstream in(dir / "diagnostics.json");
  auto log = Json::parse(in);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[0]["traceId"].is_null());
  EXPECT_TRUE(log[1]["traceId"].is_null());
  EXPECT_EQ(log[2]["traceId"], std::string(36, '-'));
  // The text passes as an argument and is then refused by the log's own check, so the error lacks
  // the "invalid args" frame.
  EXPECT_EQ(invoke("diagnostic_record", {{"code", "timeout"}}).error(), "无效诊断类型");
}

TEST(CommandArgs, TakesNumbersNullsAndWholeValues) {
  shell::CommandCall call;
  call.name = "some_command";
  // Covers the number forms JSON can give: small, larger than a signed 64-bit integer, negative
  // and fractional. Two members are present but null.
  call.args = {{"i", 1}, {"u", 18446744073709551615ull}, {"n", -3}, {"f", 0.25}, {"v", nullptr}, {"o", nullptr}};
  CommandArgs args(call);
  EXPECT_EQ(args.number("i"), 1.0);
  // A double cannot hold 2^64 - 1 exactly. The argument and this literal both round to 2^64, so
  // they compare equal.
  EXPECT_EQ(args.number("u"), 18446744073709551615.0);
  EXPECT_EQ(args.number("n"), -3.0);
  EXPECT_EQ(args.number("f"), 0.25);
  EXPECT_EQ(args.value("v"), Json(nullptr));
  // The outer optional tells whether the argument could be taken, the inner one whether it has a
  // text. This is a success without a text; an empty outer one would mean failure.
  const std::optional<std::optional<std::string>> none_taken{std::optional<std::string>{}};
  EXPECT_EQ(args.optional_text("o"), none_taken);
  EXPECT_EQ(args.optional_text("absent"), none_taken);
  EXPECT_FALSE(args.failed());
  // A null member is a value, but a missing key is a failure. This is the first failing call on
  // these arguments.
  EXPECT_FALSE(args.value("absent").has_value());
  ASSERT_TRUE(args.failed());
  EXPECT_EQ(args.error(), "invalid args `absent` for command `some_command`: command some_command missing required key absent");
  // After the first failure nothing more is taken and the error stays.
  EXPECT_FALSE(args.number("i").has_value());
  // The number "i" was taken without trouble above, so its refusal comes from the earlier failure.
  // Several arguments can therefore be taken in a row and the first error is still the one
  // reported.
  EXPECT_EQ(args.error(), "invalid args `absent` for command `some_command`: command some_command missing required key absent");
}

}  // namespace
}  // namespace nookling::testing

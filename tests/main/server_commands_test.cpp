// set_server and native_info.
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "src/main/commands.h"
#include "tests/main/core_fixture.h"

namespace nookling::testing {
namespace {

using Json = shell::Json;

class ServerCommandsTest : public CoreTest {};

TEST_F(ServerCommandsTest, NativeInfoAfterAFreshStart) {
  register_runtime("dev-b");
  auto info = invoke("native_info", Json::object(), "pet");
  ASSERT_TRUE(info.ok());
  // The members are expected in alphabetical order, unlike settings.json, which starts with
  // server. The default address is spliced in, so the test does not depend on its value.
  EXPECT_EQ(info.value().dump(), R"({"hidden":false,"interactive":true,"opacity":1.0,"profile":"dev-b","server":")" +
                                     std::string(default_server_address()) + "\"}");
}

TEST_F(ServerCommandsTest, NativeInfoReportsTheInteractiveFlagNotTheSetting) {
  auto& runtime = register_runtime();
  // The interactive state exists twice, as a runtime flag and as a setting. They are set to
  // opposite values so that the result shows which one is reported.
  runtime.interactive.set(false);
  runtime.settings.with([](Settings& s) {
    s.interactive = true;
    s.hidden = true;
    s.opacity = 0.45;
  });
  auto info = native_info(runtime).value();
  EXPECT_EQ(info["interactive"], false);
  EXPECT_EQ(info["hidden"], true);
  EXPECT_EQ(info["opacity"], 0.45);
}

TEST_F(ServerCommandsTest, NativeInfoGivesANonFiniteOpacityAsNull) {
  auto& runtime = register_runtime();
  // JSON has no number for NaN, so the member must be null instead.
  runtime.settings.with([](Settings& s) { s.opacity = std::numeric_limits<double>::quiet_NaN(); });
  EXPECT_TRUE(native_info(runtime).value()["opacity"].is_null());
}

TEST_F(ServerCommandsTest, SetServerStoresTheNormalisedAddressAndSavesIt) {
  auto& runtime = register_runtime();
  struct Case {
    const char* given;
    const char* stored;
  };
  const Case cases[] = {
      {"https://relay.example.org", "https://relay.example.org"},
      {"https://relay.example.org///", "https://relay.example.org"},
      {"https://RELAY.Example.org:443/", "https://relay.example.org"},
      {"https://relay.example.org:8443", "https://relay.example.org:8443"},
      {"http://192.168.1.20:4318", "http://192.168.1.20:4318"},
      {"http://LOCALHOST", "http://localhost"},
      {"http://[::1]:4318/", "http://[::1]:4318"},
  };
  // All cases share one runtime, so each must replace the address that the one before it stored,
  // in memory and on disk.
  for (const auto& c : cases) {
    auto result = invoke("set_server", {{"server", c.given}});
    ASSERT_TRUE(result.ok()) << c.given << ": " << result.error();
    // Success carries a JSON null, not the normalised address.
    EXPECT_EQ(result.value(), Json(nullptr));
    EXPECT_EQ(runtime.settings.get().server, c.stored);
    EXPECT_EQ(read_file(dir / "settings.json"),
              std::string(R"({"server":")") + c.stored + R"(","hidden":false,"opacity":1.0,"interactive":true})");
  }
  // No call above sent an event, so windows are not told of a new address by set_server itself.
  EXPECT_TRUE(shell.events().empty());
}

TEST_F(ServerCommandsTest, SetServerRefusesABadAddressAndChangesNothing) {
  auto& runtime = register_runtime();
  // Puts a known address in memory and on disk first; otherwise an unchanged state could not be
  // told from the defaults or from a file that was never written.
  ASSERT_TRUE(invoke("set_server", {{"server", "https://kept.example.org"}}).ok());
  const auto file_before = read_file(dir / "settings.json");
  struct Case {
    const char* given;
    const char* error;
  };
  const Case cases[] = {
      {"", "服务地址格式错误"},
      {"relay.example.org", "服务地址格式错误"},
      {"https://relay.example.org/ws", "服务地址只能包含协议、主机和端口"},
      {"https://relay.example.org?", "服务地址只能包含协议、主机和端口"},
      {"https://user@relay.example.org", "服务地址只能包含协议、主机和端口"},
      {"http://example.org", "公网必须使用 HTTPS；HTTP 仅限本机或私有局域网"},
      {"wss://relay.example.org", "公网必须使用 HTTPS；HTTP 仅限本机或私有局域网"},
      {"http://172.32.0.1", "公网必须使用 HTTPS；HTTP 仅限本机或私有局域网"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(invoke("set_server", {{"server", c.given}}).error(), c.error) << c.given;
    EXPECT_EQ(runtime.settings.get().server, "https://kept.example.org");
    EXPECT_EQ(read_file(dir / "settings.json"), file_before);
  }
}

TEST_F(ServerCommandsTest, SetServerChecksTheCallerBeforeTheAddress) {
  register_runtime();
  // Both the caller and the address are unacceptable here, so the window error shows which check
  // runs first.
  EXPECT_EQ(invoke("set_server", {{"server", "not an address"}}, "panel").error(), "此窗口无权限");
  EXPECT_FALSE(std::filesystem::exists(dir / "settings.json"));
}

TEST_F(ServerCommandsTest, AFailedSaveIsTheErrorAndTheAddressStaysInMemory) {
  auto& runtime = register_runtime();
  std::filesystem::create_directory(dir / "settings.json");  // cannot be written
  auto result = invoke("set_server", {{"server", "https://new.example.org"}});
  EXPECT_EQ(result.error(), "Is a directory");
  // The new address is stored before the save and is not taken back when the save fails, so
  // native_info reports it although the file does not hold it.
  EXPECT_EQ(runtime.settings.get().server, "https://new.example.org");
  EXPECT_EQ(invoke("native_info", Json::object(), "panel").value()["server"], "https://new.example.org");
}

}  // namespace
}  // namespace nookling::testing

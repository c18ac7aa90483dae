#pragma once
// What the tests of src/main share: a headless shell, a Runtime in a temporary data folder and a
// way to call a command through the bridge as a page would.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "src/main/app.h"
#include "src/main/command_bridge.h"
#include "src/main/settings.h"
#include "tests/support/headless_shell.h"
#include "tests/support/temp_dir.h"

namespace nookling::testing {

struct Invoked {
  bool handled = false;
  std::optional<Expected<shell::Json>> reply;  // empty: no reply was sent

  bool ok() const { return reply && reply->ok(); }
  std::string error() const { return reply && !reply->ok() ? reply->error() : std::string(); }
  shell::Json value() const { return reply && reply->ok() ? reply->value() : shell::Json("<no value>"); }
};

class CoreTest : public ::testing::Test {
 protected:
  CoreTest() : app{shell, async, nullptr} {}

  // Registers a Runtime for `profile` whose settings.json lies in the temporary folder.
  Runtime& register_runtime(const std::string& profile = "default") {
    auto path = dir / "settings.json";
    app.runtime = std::make_shared<Runtime>(path, profile, load_settings(path));
    return *app.runtime;
  }

  Invoked invoke(const std::string& name, shell::Json args = shell::Json::object(),
                 const std::string& caller = "manager", bool bytes_payload = false) {
    // socket_open answers later, from a worker of the asynchronous runtime.
    struct Slot {
      std::mutex mutex;
      std::condition_variable answered;
      std::optional<Expected<shell::Json>> reply;
    };
    auto slot = std::make_shared<Slot>();
    shell::CommandCall call;
    call.name = name;
    call.args = std::move(args);
    call.caller = caller;
    call.bytes_payload = bytes_payload;
    call.reply = [slot](Expected<shell::Json> value) {
      std::lock_guard lock(slot->mutex);
      slot->reply = std::move(value);
      slot->answered.notify_all();
    };
    Invoked result;
    result.handled = handle_invoke(app, std::move(call));
    std::unique_lock lock(slot->mutex);
    if (result.handled) slot->answered.wait_for(lock, std::chrono::seconds(30), [&] { return slot->reply.has_value(); });
    result.reply = slot->reply;
    return result;
  }

  TempDir dir;
  HeadlessShell shell;
  AsyncRuntime async{1};
  App app;
};

}  // namespace nookling::testing

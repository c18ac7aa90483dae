#pragma once
// What the transport tests share: a Runtime, a headless shell, an asynchronous runtime, a
// credential store in memory holding a provisioned device record, and waiting helpers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "src/access/credential_store.h"
#include "src/access/device_key.h"
#include "src/access/hex.h"
#include "src/access/memory_credential_store.h"
#include "src/transport/async_runtime.h"
#include "src/main/commands.h"
#include "src/main/runtime.h"
#include "src/transport/socket_login.h"
#include "tests/support/headless_shell.h"
#include "tests/transport/test_relay.h"

namespace nookling::testing {

inline const std::string kNonce = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

// Forwards to one shared store, so the test can change it between logins.
class SharedStore : public access::CredentialStore {
 public:
  explicit SharedStore(std::shared_ptr<access::MemoryCredentialStore> store) : store_(std::move(store)) {}
  Expected<std::optional<std::string>> read(const access::CredentialEntry& e) override { return store_->read(e); }
  Status write(const access::CredentialEntry& e, std::string_view s) override { return store_->write(e, s); }
  Status remove(const access::CredentialEntry& e) override { return store_->remove(e); }

 private:
  std::shared_ptr<access::MemoryCredentialStore> store_;
};

// Polls until `done` holds; a guard against hanging, not a measurement.
template <class Fn>
bool eventually(Fn&& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class TransportTest : public ::testing::Test {
 protected:
  TransportTest() {
    key_ = access::generate_device_key().value();
    async_ = std::make_unique<AsyncRuntime>(2);
  }
  ~TransportTest() override { async_.reset(); }  // workers stop before the shell and Runtime go

  // Makes the Runtime for `server` and stores a device record for it (nullopt: none).
  void use_server(const std::string& server, bool hidden = false,
                  std::optional<nlohmann::json> record = std::nullopt, bool provision = true) {
    Settings settings;
    settings.server = server;
    settings.hidden = hidden;
    runtime_ = std::make_shared<Runtime>(std::filesystem::path("/nonexistent/settings.json"), "qa-a", settings);
    if (!provision) return;
    if (!record)
      record = nlohmann::json{{"privateKey", access::encode_hex(access::encode_device_key(key_))}, {"token", "tok-1"}};
    ASSERT_TRUE(store_->write(access::device_credential_entry(server, "qa-a"), record->dump()));
  }

  RelayConnectOptions options() {
    RelayConnectOptions options;
    options.open_store = [store = store_] { return std::make_unique<SharedStore>(store); };
    // The real time limits: only tests of the limits themselves shorten them.
    options.on_task_end = [this] { ++tasks_ended_; };
    return options;
  }

  // socket_open, waited for.
  Reply open(RelayConnectOptions opts, const std::string& caller = "manager") {
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    socket_open(caller, shell_, *async_, runtime_, std::move(opts),
                          [promise](Reply reply) { promise->set_value(std::move(reply)); });
    return future.get();
  }
  Reply open() { return open(options()); }

  std::vector<nlohmann::json> wire() const {
    std::vector<nlohmann::json> payloads;
    for (const auto& event : shell_.events_named("wire")) {
      EXPECT_EQ(event.target, "manager");
      payloads.push_back(event.payload);
    }
    return payloads;
  }
  int transport_closed_count() const {
    int count = 0;
    for (const auto& payload : wire())
      if (payload == nlohmann::json{{"type", "transport.closed"}}) ++count;
    return count;
  }
  bool has_sender() { return runtime_->link.sender.get() != nullptr; }

  HeadlessShell shell_;
  std::shared_ptr<access::MemoryCredentialStore> store_ = std::make_shared<access::MemoryCredentialStore>();
  access::DeviceKeyPair key_;
  std::shared_ptr<Runtime> runtime_;
  std::atomic<int> tasks_ended_{0};
  std::unique_ptr<AsyncRuntime> async_;
};

// The service side of a good login: upgrade, challenge, read the login message.
inline nlohmann::json serve_login(TestPeer& peer, std::string* raw = nullptr) {
  peer.accept();
  peer.send_challenge(kNonce);
  return peer.read_login(raw);
}

}  // namespace nookling::testing

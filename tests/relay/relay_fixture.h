#pragma once
// A relay server on an ephemeral loopback port with a fresh data directory, running on its own
// thread, plus devices provisioned into an in-memory credential store.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <boost/asio/post.hpp>

#include "relay/features.h"
#include "relay/client/relay_client.h"
#include "relay/provisioning.h"
#include "relay/core/relay_log.h"
#include "relay/server/server.h"
#include "src/access/device_record.h"
#include "src/access/memory_credential_store.h"

namespace nookling::relay::testing {

// The service address devices are provisioned for, as the program would store it.
inline constexpr std::string_view kServiceAddress = "http://127.0.0.1:4318";

inline std::string make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "nookling-relay-XXXXXX").string();
  return mkdtemp(pattern.data());
}

// A storage of the test's own in a fresh folder, removed afterwards.
class StorageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    set_log_quiet(true);
    dir_ = make_temp_dir();
    auto storage = open_storage(dir_);
    ASSERT_TRUE(storage) << storage.error();
    storage_ = std::move(storage).value();
  }
  void TearDown() override {
    storage_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string dir_;
  std::unique_ptr<Storage> storage_;
};

struct Device {
  std::string id;
  nlohmann::json record;  // the device record, as the program reads it from the store
};

class RelayServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    set_log_quiet(true);
    data_dir_ = make_temp_dir();
    ServerOptions options;
    options.port = 0;
    options.data_dir = data_dir_;
    options.connection.frames_per_second = rate_;
    options.connection.frame_burst = rate_ * 2;
    options.connection.device_loop_budget = loop_budget_;
    options.clock = [this] { return system_now() + clock_shift_.load(); };
    options.limits = limits_;
    options.assistant = assistant_;
    options.weather = weather_;
    configure(options);
    auto server = Server::create(io_, options);
    ASSERT_TRUE(server) << server.error();
    server_ = std::move(server).value();
    server_->start();
    thread_ = std::thread([this] { io_.run(); });
    auto storage = open_storage(data_dir_);
    ASSERT_TRUE(storage) << storage.error();
    admin_storage_ = std::move(storage).value();
  }

  // A test's own limits, set before the server starts.
  virtual void configure(ServerOptions&) {}

  void TearDown() override {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    std::error_code ec;
    std::filesystem::remove_all(data_dir_, ec);
  }

  // Provisions a device and reads its record back the way the program does at login.
  Device provision(const std::string& profile) {
    auto entry = access::device_credential_entry(kServiceAddress, profile);
    auto device = provision_device(*admin_storage_, store_, entry, {profile, false});
    EXPECT_TRUE(device) << device.error();
    auto record = access::load_device_record(store_, kServiceAddress, profile);
    EXPECT_TRUE(record) << record.error();
    if (!device || !record) return {};
    return {device.value().device_id, record.value()};
  }

  std::unique_ptr<RelayClient> connect() {
    auto client = RelayClient::connect("127.0.0.1", server_->port());
    EXPECT_TRUE(client) << client.error();
    return client ? std::move(client).value() : nullptr;
  }

  // Connects, logs in and takes the first state.
  std::unique_ptr<RelayClient> log_in(const Device& device, bool receive = true) {
    auto client = connect();
    auto result = client->login(device.record, receive);
    EXPECT_TRUE(result) << result.error();
    EXPECT_EQ(result.value().value("ok", false), true) << result.value().dump();
    auto state = client->expect("state");
    EXPECT_TRUE(state) << state.error();
    return client;
  }

  // The next pairing code the client is given (skipping notices that a code is gone).
  std::string fresh_code(RelayClient& client) {
    for (int i = 0; i < 10; ++i) {
      auto code = client.expect("pair.code");
      if (!code) break;
      if (code.value().contains("code")) return code.value()["code"];
    }
    ADD_FAILURE() << "no pairing code";
    return {};
  }

  // Pairs two logged-in clients through the protocol; returns the pairing id.
  std::string pair(RelayClient& owner, RelayClient& requester) {
    auto created = owner.request({{"op", "pair.create"}});
    EXPECT_TRUE(created && created.value()["ok"] == true);
    auto asked = requester.request({{"op", "pair.request"}, {"code", fresh_code(owner)}});
    EXPECT_TRUE(asked && asked.value()["ok"] == true) << (asked ? asked.value().dump() : asked.error());
    nlohmann::json pending;
    for (int i = 0; i < 10 && !pending.contains("request"); ++i) {
      auto next = owner.expect("pair.pending");
      EXPECT_TRUE(next) << next.error();
      if (!next) break;
      pending = next.value();
    }
    auto confirmed = owner.request({{"op", "pair.confirm"}, {"requestId", pending["request"]["id"]}});
    EXPECT_TRUE(confirmed && confirmed.value()["ok"] == true) << (confirmed ? confirmed.value().dump() : confirmed.error());
    std::string pair_id;
    for (RelayClient* side : {&owner, &requester}) {
      while (true) {
        auto state = side->expect("state");
        EXPECT_TRUE(state) << state.error();
        if (!state) break;
        if (state.value().contains("paired")) {
          pair_id = state.value()["paired"]["id"];
          break;
        }
      }
      EXPECT_TRUE(side->expect("letters.sync"));  // every pairing starts with its (empty) mailbox
    }
    return pair_id;
  }

  // Reads states until one satisfies the condition.
  nlohmann::json state_where(RelayClient& client, const std::function<bool(const nlohmann::json&)>& condition) {
    for (int i = 0; i < 20; ++i) {
      auto state = client.expect("state");
      if (!state) break;
      if (condition(state.value())) return state.value();
    }
    ADD_FAILURE() << "no state with the expected content";
    return nlohmann::json();
  }

  void shift_clock(std::int64_t ms) { clock_shift_ += ms; }

  // The server's own count of what it holds, taken on its event-loop thread.
  ServerLoad load() {
    std::promise<ServerLoad> taken;
    boost::asio::post(io_, [&] { taken.set_value(server_->load()); });
    return taken.get_future().get();
  }

  double rate_ = 0;  // unlimited unless a test says otherwise
  LoopShare loop_budget_;  // lifted unless a test says otherwise
  RelayLimits limits_;
  AssistantOptions assistant_;  // no key file: the assistant is off unless a test sets one
  WeatherOptions weather_{""};  // off unless a test points it at a stand-in: tests never reach the internet
  std::string data_dir_;
  boost::asio::io_context io_;
  std::unique_ptr<Server> server_;
  std::unique_ptr<Storage> admin_storage_;
  std::thread thread_;
  access::MemoryCredentialStore store_;
  std::atomic<std::int64_t> clock_shift_{0};
};

}  // namespace nookling::relay::testing

// The Secret Service store for real: run by run_with_keyring.sh on a private session bus.
#include <gtest/gtest.h>

#include <cstdlib>

#include "src/access/credential_store.h"
#include "src/access/device_record.h"

namespace nookling::access {
namespace {

TEST(SecretServiceStore, WritesReadsReplacesAndRemovesOneItemPerEntry) {
  auto store = make_secret_service_store();
  const CredentialEntry a = device_credential_entry("https://relay.example.com", "qa-a");
  const CredentialEntry b = device_credential_entry("https://relay.example.com", "qa-b");

  auto missing = store->read(a);
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_FALSE(missing.value().has_value());

  const std::string secret = "{\"privateKey\":\"00\",\"token\":\"\xe5\xb0\x8f\xe4\xba\x91\"}";
  ASSERT_TRUE(store->write(a, secret));
  ASSERT_TRUE(store->write(b, "{\"token\":\"b\"}"));
  EXPECT_EQ(store->read(a).value(), secret);

  ASSERT_TRUE(store->write(a, "{\"token\":\"replaced\"}"));
  EXPECT_EQ(store->read(a).value(), "{\"token\":\"replaced\"}");
  EXPECT_EQ(load_device_record(*store, "https://relay.example.com", "qa-a").value(),
            nlohmann::json({{"token", "replaced"}}));

  ASSERT_TRUE(store->remove(a));
  EXPECT_FALSE(store->read(a).value().has_value());
  EXPECT_EQ(store->read(b).value(), "{\"token\":\"b\"}");
  ASSERT_TRUE(store->remove(a));  // removing what is gone is fine
  EXPECT_EQ(load_device_record(*store, "https://relay.example.com", "qa-a").value(), nlohmann::json::object());
}

// The documented way to provision a device by hand: the item carries secret-tool's schema
// name, not ours, and must be found by its attributes alone.
TEST(SecretServiceStore, FindsARecordStoredWithSecretTool) {
  auto store = make_secret_service_store();
  const CredentialEntry entry = device_credential_entry("https://relay.example.com", "by-hand");
  const std::string command = "printf %s '{\"token\":\"by-hand\"}' | secret-tool store --label=device service '" +
                              entry.service + "' user " + entry.user;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(load_device_record(*store, "https://relay.example.com", "by-hand").value(),
            nlohmann::json({{"token", "by-hand"}}));
  ASSERT_TRUE(store->remove(entry));
  EXPECT_FALSE(store->read(entry).value().has_value());
}

// Last in this file (the cancellation is for good): once the program quits, no call waits.
TEST(SecretServiceStore, CancelledCallsFailAtOnce) {
  auto store = make_secret_service_store();
  const CredentialEntry entry = device_credential_entry("https://relay.example.com", "quitting");
  cancel_secret_service_calls();
  EXPECT_FALSE(store->read(entry));
  EXPECT_FALSE(store->write(entry, "{}"));
  EXPECT_FALSE(store->remove(entry));
  EXPECT_FALSE(load_device_record(*store, "https://relay.example.com", "quitting"));
}

}  // namespace
}  // namespace nookling::access

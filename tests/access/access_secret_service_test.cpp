// The Secret Service store for real: run by run_with_keyring.sh on a private session bus.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace nookling::access

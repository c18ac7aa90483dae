// Credential naming and the device record as the login reads it.
#include <gtest/gtest.h>

#include "src/access/access_errors.h"
#include "src/access/credential_store.h"
#include "src/access/device_record.h"
#include "src/access/memory_credential_store.h"

namespace nookling::access {
namespace {

constexpr std::string_view kServer = "https://relay.example.com";
constexpr std::string_view kServerHash = "1f5de126b7a88d9379ca970e2ff26148ae9366dd7a1588bf9bcab6c5a37ec079";

TEST(CredentialEntry, NamesTheServiceByProfileAndAddressHash) {
  const CredentialEntry entry = device_credential_entry(kServer, "default");
  EXPECT_EQ(entry.service, "com.nookling.default." + std::string(kServerHash));
  EXPECT_EQ(entry.user, "device");
  EXPECT_EQ(entry.target(), "device.com.nookling.default." + std::string(kServerHash));
}

TEST(CredentialEntry, NeverSharedBetweenProfilesOrAddresses) {
  const auto a = device_credential_entry(kServer, "qa-a").target();
  EXPECT_NE(a, device_credential_entry(kServer, "qa-b").target());
  EXPECT_NE(a, device_credential_entry("https://relay.example.com:8443", "qa-a").target());
  EXPECT_NE(a, device_credential_entry("https://relay.example.com/", "qa-a").target());
}

TEST(DeviceRecord, NoCredentialIsAnEmptyRecord) {
  MemoryCredentialStore store;
  auto record = load_device_record(store, kServer, "default");
  ASSERT_TRUE(record);
  EXPECT_EQ(record.value(), nlohmann::json::object());
}

TEST(DeviceRecord, ReadsTheSecretOfItsOwnEntryOnly) {
  MemoryCredentialStore store;
  ASSERT_TRUE(store.write(device_credential_entry(kServer, "qa-a"), R"({"token":"a"})"));
  ASSERT_TRUE(store.write(device_credential_entry(kServer, "qa-b"), R"({"token":"b"})"));
  EXPECT_EQ(load_device_record(store, kServer, "qa-b").value(), nlohmann::json({{"token", "b"}}));
  EXPECT_EQ(load_device_record(store, "https://other.example.com", "qa-a").value(), nlohmann::json::object());
}

TEST(DeviceRecord, ParsesExactlyOneUtf8JsonValue) {
  struct Case {
    std::string secret;
    std::optional<nlohmann::json> value;  // nullopt: KEYCHAIN_ERROR
  };
  const std::string utf16 = std::string("{\0}\0", 4);
  const Case cases[] = {
      {" \t\r\n{\"token\":\"\xe5\xb0\x8f\"} \n", nlohmann::json({{"token", "小"}})},
      {"[1,2]", nlohmann::json::array({1, 2})},
      {"null", nlohmann::json(nullptr)},
      {"{} {}", std::nullopt},
      {"{}x", std::nullopt},
      {"", std::nullopt},
      {utf16, std::nullopt},
      {"{\"token\":\"\xff\"}", std::nullopt},
      {"\"\xed\xa0\x80\"", std::nullopt},  // a UTF-16 surrogate spelt in UTF-8
      {"{/*c*/}", std::nullopt},
      {"\v{}", std::nullopt},
  };
  for (const auto& c : cases) {
    MemoryCredentialStore store;
    ASSERT_TRUE(store.write(device_credential_entry(kServer, "default"), c.secret));
    auto record = load_device_record(store, kServer, "default");
    if (c.value) {
      ASSERT_TRUE(record) << c.secret;
      EXPECT_EQ(record.value(), *c.value);
    } else {
      ASSERT_FALSE(record) << c.secret;
      EXPECT_EQ(record.error(), kKeychainError);
    }
  }
}

TEST(DeviceRecord, AStoreFailureIsAKeychainError) {
  MemoryCredentialStore store;
  store.set_failure("no logon session");
  auto record = load_device_record(store, kServer, "default");
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(), kKeychainError);
}

}  // namespace
}  // namespace nookling::access

// Credential naming and the device record as the login reads it.
#include <gtest/gtest.h>

#include "src/access/access_errors.h"
#include "src/access/credential_store.h"
#include "src/access/device_record.h"

#include "src/access/device_credential.h"
#include "src/access/device_key.h"
#include "src/access/hex.h"
#include "src/access/memory_credential_store.h"

namespace nookling::access {
namespace {

// Paired with kServerHash below: the naming test expects those 64 hex digits for exactly this
// spelling of the address, so the two constants have to change together.
constexpr std::string_view kServer = "https://relay.example.com";
constexpr std::string_view kServerHash = "1f5de126b7a88d9379ca970e2ff26148ae9366dd7a1588bf9bcab6c5a37ec079";

TEST(CredentialEntry, NamesTheServiceByProfileAndAddressHash) {
  const CredentialEntry entry = device_credential_entry(kServer, "default");
  EXPECT_EQ(entry.service, "com.nookling.default." + std::string(kServerHash));
  EXPECT_EQ(entry.user, "device");
  // The target joins user and service with a dot, so two entries have the same target only if the
  // address hash, and with it the service name, is the same as well.
  EXPECT_EQ(entry.target(), "device.com.nookling.default." + std::string(kServerHash));
}

// The address counts as it is spelt: adding a port, or just a trailing slash, leads to another
// entry. A login that spells its server differently from the one that stored the credential
// therefore finds nothing.
TEST(CredentialEntry, NeverSharedBetweenProfilesOrAddresses) {
  const auto a = device_credential_entry(kServer, "qa-a").target();
  EXPECT_NE(a, device_credential_entry(kServer, "qa-b").target());
  EXPECT_NE(a, device_credential_entry("https://relay.example.com:8443", "qa-a").target());
  EXPECT_NE(a, device_credential_entry("https://relay.example.com/", "qa-a").target());
}

// A missing entry is a success holding {}, not an error and not JSON null, so callers can tell "no
// credential yet" from a store that failed.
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
  // The profile qa-a does have an entry here, but under the other address, so the lookup has to
  // match both parts.
  EXPECT_EQ(load_device_record(store, "https://other.example.com", "qa-a").value(), nlohmann::json::object());
}

TEST(DeviceRecord, ParsesExactlyOneUtf8JsonValue) {
  struct Case {
    std::string secret;
    std::optional<nlohmann::json> value;  // nullopt: KEYCHAIN_ERROR
  };
  // The explicit length keeps the NUL bytes, which would otherwise end the literal after the first
  // brace. The four bytes are {} in little-endian UTF-16.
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
      {"\xEF\xBB\xBF{\"token\":\"t\"}", std::nullopt},  // a byte-order mark is not white space
      {"{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}", std::nullopt},  // nested too deep
  };
  for (const auto& c : cases) {
    MemoryCredentialStore store;
    // The store takes any bytes, even none, so a refusal must come from loading the record. An
    // entry with an empty secret is an error, unlike an entry that does not exist.
    ASSERT_TRUE(store.write(device_credential_entry(kServer, "default"), c.secret));
    auto record = load_device_record(store, kServer, "default");
    // Asks whether a value is expected, not what it is: the "null" case holds a JSON null and
    // still counts as a successful read.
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
  // The store's own message does not reach the caller, who sees the same kKeychainError as for a
  // secret that does not parse.
  store.set_failure("no logon session");
  auto record = load_device_record(store, kServer, "default");
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(), kKeychainError);
}

// The login keeps the key and the token only; what it signs is what the whole record signs.
TEST(DeviceCredential, KeepsTheKeyAndTheTokenOfTheRecord) {
  const std::string nonce(64, 'a');
  auto key = generate_device_key().value();
  // The extra member x belongs to neither key nor token, so it shows that loading tolerates
  // members it does not keep.
  const nlohmann::json record = {{"privateKey", encode_hex(encode_device_key(key))}, {"token", {{"t", 1}}}, {"x", 2}};
  MemoryCredentialStore store;
  ASSERT_TRUE(store.write(device_credential_entry(kServer, "default"), record.dump()));
  auto credential = load_device_credential(store, kServer, "default");
  ASSERT_TRUE(credential) << credential.error();
  EXPECT_EQ(credential.value().token(), nlohmann::json({{"t", 1}}));
  // Comparing two separately made signatures works only because signing the same nonce with the
  // same key gives the same result each time.
  EXPECT_EQ(credential.value().sign_challenge(nonce).value(), sign_challenge(record, nonce).value());

  // No token, no key: a null token, and the key's error when signing, after the nonce's.
  ASSERT_TRUE(store.write(device_credential_entry(kServer, "default"), "{}"));
  auto bare = load_device_credential(store, kServer, "default");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare.value().token().is_null());
  // Key and nonce are both unusable here, and the nonce is reported. The next line has a good
  // nonce, so the missing key shows.
  EXPECT_EQ(bare.value().sign_challenge("zz").error(), kProofInvalid);
  EXPECT_EQ(bare.value().sign_challenge(nonce).error(), kNoDeviceKey);

  // The same entry now holds text that is cut off, and the record's parse error comes through the
  // credential loader unchanged.
  ASSERT_TRUE(store.write(device_credential_entry(kServer, "default"), "{"));
  EXPECT_EQ(load_device_credential(store, kServer, "default").error(), kKeychainError);
}

TEST(DeviceCredential, WipesEveryStringOfADroppedValue) {
  nlohmann::json value = nlohmann::json::array({"secret-one", nlohmann::json::object({{"privateKey", "abcdef"}}),
                                               nlohmann::json::array({"deeper", nlohmann::json::array({"x"})}), 7});
  const std::string first = value[0];
  wipe_strings(value);
  // A wiped string keeps its length: the ten characters of "secret-one" become ten NUL bytes, not
  // an empty string.
  EXPECT_EQ(value[0].get<std::string>(), std::string(first.size(), '\0'));
  EXPECT_EQ(value[1], nlohmann::json::object());  // members are taken out to wipe their names
  // Two arrays down, so the wipe has to recurse; the number after it is left as it was.
  EXPECT_EQ(value[2][1][0].get<std::string>(), std::string(1, '\0'));
  EXPECT_EQ(value[3], 7);
}

}  // namespace
}  // namespace nookling::access

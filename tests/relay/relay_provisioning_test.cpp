// Provisioning a device: the record the program reads, the registration the server checks.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "relay/login.h"
#include "relay/random_ids.h"
#include "relay_fixture.h"

namespace nookling::relay {
namespace {

using testing::make_temp_dir;
using testing::MemoryStore;

class Provisioning : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    auto storage = Storage::open(dir_);
    ASSERT_TRUE(storage) << storage.error();
    storage_ = std::move(storage).value();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
  std::unique_ptr<Storage> storage_;
  MemoryStore store_;
  access::CredentialEntry entry_{"com.nookling.qa-a." + sha256_hex("http://127.0.0.1:4318"), "device"};
};

TEST_F(Provisioning, WritesAVersionTwoKeyDocumentAndRegistersItsPublicKey) {
  auto device = provision_device(*storage_, store_, entry_, {"qa-a", false});
  ASSERT_TRUE(device) << device.error();
  const std::string& secret = store_.secrets.at(entry_.target());
  auto record = nlohmann::json::parse(secret);
  ASSERT_TRUE(record.is_object());
  EXPECT_EQ(record.size(), 2u);
  ASSERT_TRUE(record["token"].is_string());
  ASSERT_TRUE(record["privateKey"].is_string());
  EXPECT_EQ(record["privateKey"].get<std::string>().size(), 83u * 2);

  // The document's public key is the one derived from its seed, and the one registered.
  auto credential = read_device_record(secret);
  ASSERT_TRUE(credential) << credential.error();
  auto row = storage_->device(device.value().device_id);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->label, "qa-a");
  EXPECT_EQ(row->token_hash, sha256_hex(record["token"].get<std::string>()));
  EXPECT_NE(secret.find(hex_encode(row->public_key)), std::string::npos);

  // A signature made with the record passes the server's check, and only for its own nonce.
  std::string nonce = random_hex(32);
  auto login = auth_message(credential.value(), nonce);
  auto grant = verify_login(*storage_, nonce, login);
  ASSERT_TRUE(grant) << grant.error();
  EXPECT_EQ(grant.value().device, device.value().device_id);
  EXPECT_FALSE(verify_login(*storage_, random_hex(32), login));
}

TEST_F(Provisioning, KeepsAnExistingRecordUnlessToldToReplaceIt) {
  ASSERT_TRUE(provision_device(*storage_, store_, entry_, {"qa-a", false}));
  std::string first = store_.secrets.at(entry_.target());
  auto again = provision_device(*storage_, store_, entry_, {"qa-a", false});
  EXPECT_FALSE(again);
  EXPECT_EQ(store_.secrets.at(entry_.target()), first);
  ASSERT_TRUE(provision_device(*storage_, store_, entry_, {"qa-a", true}));
  EXPECT_NE(store_.secrets.at(entry_.target()), first);
}

std::int64_t device_count(const std::string& dir) {
  auto db = Database::open(dir + "/relay.sqlite3");
  auto count = db.value().prepare("SELECT COUNT(*) FROM devices");
  return count.step() ? count.integer(0) : -1;
}

TEST_F(Provisioning, AFailedStoreWriteLeavesNoDeviceBehind) {
  store_.refuse_writes = true;
  ASSERT_FALSE(provision_device(*storage_, store_, entry_, {"qa-a", false}));
  EXPECT_TRUE(store_.secrets.empty());
  EXPECT_EQ(device_count(dir_), 0);
  store_.refuse_writes = false;
  ASSERT_TRUE(provision_device(*storage_, store_, entry_, {"qa-a", false}));
  EXPECT_EQ(device_count(dir_), 1);
}

TEST_F(Provisioning, AnUnreadableStoreStopsBeforeAnythingIsRegistered) {
  store_.broken = true;
  EXPECT_FALSE(provision_device(*storage_, store_, entry_, {"qa-a", false}));
  EXPECT_EQ(device_count(dir_), 0);
}

}  // namespace
}  // namespace nookling::relay

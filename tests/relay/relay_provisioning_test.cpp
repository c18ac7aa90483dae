// Provisioning a device: the record the program reads, the registration the server checks.
#include <gtest/gtest.h>

#include "relay/features.h"
#include "relay/server/login.h"
#include "relay/core/random_ids.h"
#include "relay_fixture.h"
#include "src/access/device_key.h"

namespace nookling::relay {
namespace {

using testing::kServiceAddress;
using testing::make_temp_dir;

// The in-memory store, with writes that can be made to fail while reads still work.
class WriteRefusingStore : public access::MemoryCredentialStore {
 public:
  Status write(const access::CredentialEntry& entry, std::string_view secret) override {
    if (refuse_writes) return fail("store unavailable");
    return MemoryCredentialStore::write(entry, secret);
  }
  bool refuse_writes = false;
};

class Provisioning : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    auto storage = open_storage(dir_);
    ASSERT_TRUE(storage) << storage.error();
    storage_ = std::move(storage).value();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
  std::unique_ptr<Storage> storage_;
  WriteRefusingStore store_;
  access::CredentialEntry entry_ = access::device_credential_entry(kServiceAddress, "qa-a");
};

TEST_F(Provisioning, WritesAVersionTwoKeyDocumentAndRegistersItsPublicKey) {
  auto device = provision_device(*storage_, store_, entry_, {"qa-a", false});
  ASSERT_TRUE(device) << device.error();
  // The program finds the record under its own entry for the profile and service address.
  auto loaded = access::load_device_record(store_, kServiceAddress, "qa-a");
  ASSERT_TRUE(loaded) << loaded.error();
  const nlohmann::json& record = loaded.value();
  ASSERT_TRUE(record.is_object());
  EXPECT_EQ(record.size(), 2u);
  ASSERT_TRUE(record["token"].is_string());
  ASSERT_TRUE(record["privateKey"].is_string());
  EXPECT_EQ(record["privateKey"].get<std::string>().size(), 83u * 2);

  // The document's public key is the one derived from its seed, and the one registered.
  auto key = access::load_device_key(record);
  ASSERT_TRUE(key) << key.error();
  auto row = storage_->device(device.value().device_id);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->label, "qa-a");
  EXPECT_EQ(row->token_hash, sha256_hex(record["token"].get<std::string>()));
  EXPECT_EQ(row->public_key, std::vector<unsigned char>(key.value().public_key.begin(), key.value().public_key.end()));

  // A signature made with the record passes the server's check, and only for its own nonce.
  std::string nonce = random_hex(32);
  auto login = auth_message(record, nonce);
  auto grant = verify_login(*storage_, nonce, login);
  ASSERT_TRUE(grant) << grant.error();
  EXPECT_EQ(grant.value().device, device.value().device_id);
  EXPECT_FALSE(verify_login(*storage_, random_hex(32), login));
}

TEST_F(Provisioning, KeepsAnExistingRecordUnlessToldToReplaceIt) {
  ASSERT_TRUE(provision_device(*storage_, store_, entry_, {"qa-a", false}));
  std::string first = store_.secrets().at(entry_.target());
  auto again = provision_device(*storage_, store_, entry_, {"qa-a", false});
  EXPECT_FALSE(again);
  EXPECT_EQ(store_.secrets().at(entry_.target()), first);
  ASSERT_TRUE(provision_device(*storage_, store_, entry_, {"qa-a", true}));
  EXPECT_NE(store_.secrets().at(entry_.target()), first);
}

std::int64_t device_count(const std::string& dir) {
  auto db = Database::open(dir + "/relay.sqlite3");
  auto count = db.value().prepare("SELECT COUNT(*) FROM devices");
  return count.step() ? count.integer(0) : -1;
}

TEST_F(Provisioning, AFailedStoreWriteLeavesNoDeviceBehind) {
  store_.refuse_writes = true;
  ASSERT_FALSE(provision_device(*storage_, store_, entry_, {"qa-a", false}));
  EXPECT_TRUE(store_.secrets().empty());
  EXPECT_EQ(device_count(dir_), 0);
  store_.refuse_writes = false;
  ASSERT_TRUE(provision_device(*storage_, store_, entry_, {"qa-a", false}));
  EXPECT_EQ(device_count(dir_), 1);
}

TEST_F(Provisioning, AnUnreadableStoreStopsBeforeAnythingIsRegistered) {
  store_.set_failure("store unavailable");
  EXPECT_FALSE(provision_device(*storage_, store_, entry_, {"qa-a", false}));
  EXPECT_EQ(device_count(dir_), 0);
}

}  // namespace
}  // namespace nookling::relay

#pragma once
// Everything the relay keeps across restarts, in one SQLite file of the data directory:
// devices, pairings, pairing codes and requests, and the actions with their letters.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "relay/storage/schema.h"
#include "relay/storage/sqlite_db.h"
#include "base/expected.h"

namespace nookling::relay {

struct DeviceRow {
  std::string id;                        // the user id partners see
  std::vector<unsigned char> public_key;  // raw Ed25519, 32 bytes
  std::string token_hash;                // SHA-256 of the login token; the token itself is never kept
  std::string label;                     // the profile it was provisioned for
  std::int64_t created = 0;
  bool dnd = false;
  nlohmann::json profile;  // null until the person shares a status
};

// What decides whether a device takes instant actions, beside its connection.
struct DevicePresence {
  bool dnd = false;
  nlohmann::json profile;  // null until the person shares a status
};

struct PairLink {
  std::string pair;  // the pairing id
  std::string peer;  // the partner's device id
};

struct PairRequestRow {
  std::string id;
  std::string owner;      // whose code was used; confirms or rejects
  std::string requester;  // who typed the code
  std::string phrase;
  std::int64_t expires = 0;
};

struct ActionRow {
  std::string id;
  std::string pair;
  std::string sender;
  std::string recipient;
  bool letter = false;
  nlohmann::json record;  // the Action as the partner receives it
  std::int64_t at = 0;
  std::int64_t expires = 0;
  std::string phase;  // "stored", "accepted", then "received" and "shown"
  bool replied = false;
};

class Storage {
 public:
  // Opens (creating when needed) relay.sqlite3 in the directory and brings its schema to the
  // plan's version. The relay's whole plan is `relay_schema()` (relay/features.h), which
  // `open_storage` there passes.
  static Expected<std::unique_ptr<Storage>> open(const std::string& data_dir, const SchemaPlan& plan);
  // The tables kept here: devices, pairings, codes, requests, reports, actions and letters.
  static Status create_tables(Database& db);
  // The database file in a data directory.
  static std::string file_in(const std::string& data_dir);

  // Devices
  Status add_device(const DeviceRow& device);
  // Only for a device that never logged in (a provisioning that failed half way).
  Status remove_device(const std::string& id);
  std::optional<DeviceRow> device(const std::string& id);
  std::optional<DeviceRow> device_by_token_hash(const std::string& token_hash);
  std::optional<DevicePresence> presence(const std::string& id);
  Status set_dnd(const std::string& id, bool dnd);
  Status set_profile(const std::string& id, const nlohmann::json& profile);
  // Devices whose shared mood and activity lapsed at or before `now` and are not yet reset.
  std::vector<std::string> lapsed_profiles(std::int64_t now);
  // Usage statistics are off until the person turns them on.
  Status set_telemetry(const std::string& id, bool enabled);
  bool telemetry_enabled(const std::string& id);

  // Problem reports: the ticket the user passes on, with what the operator needs to find it.
  Status add_report(const std::string& ticket, const std::string& device, const std::string& category,
                    const std::string& trace, std::int64_t at);
  // Keeps a device's latest `kept` reports; the older go.
  Status keep_latest_reports(const std::string& device, std::int64_t kept);
  Status delete_reports_before(std::int64_t cutoff);

  // Pairings: a device belongs to at most one.
  std::optional<PairLink> pair_of(const std::string& device);
  Expected<std::string> create_pair(const std::string& a, const std::string& b);
  // Removes the pairing and everything kept for it (its actions and letters, and its shared room).
  Status dissolve_pair(const std::string& pair);

  // Pairing codes: at most one per device.
  Status set_code(const std::string& device, const std::string& code, std::int64_t expires);
  std::optional<std::pair<std::string, std::int64_t>> code_of(const std::string& device);
  // The owner and expiry of a code.
  std::optional<std::pair<std::string, std::int64_t>> find_code(const std::string& code);
  Status delete_code_of(const std::string& device);
  std::vector<std::string> expire_codes(std::int64_t now);  // owners whose codes lapsed

  // Pairing requests: a device takes part in at most one.
  Status add_request(const PairRequestRow& request);
  std::optional<PairRequestRow> request(const std::string& id);
  std::optional<PairRequestRow> request_involving(const std::string& device);
  Status delete_request(const std::string& id);
  std::vector<PairRequestRow> expire_requests(std::int64_t now);

  // Actions and letters
  Status add_action(const ActionRow& action);
  std::optional<ActionRow> action(const std::string& id);
  bool has_action(const std::string& id);
  Status set_phase(const std::string& id, const std::string& phase);
  Status mark_replied(const std::string& id, const std::string& pair, const std::string& recipient);
  std::vector<ActionRow> letters_for(const std::string& recipient, const std::string& pair, std::int64_t now);
  std::int64_t letter_count_for(const std::string& recipient, std::int64_t now);
  std::int64_t letter_bytes_for(const std::string& recipient, std::int64_t now);
  Status delete_action(const std::string& id);
  Status delete_expired_actions(std::int64_t now);

  // The connection itself, for the shared room's tables (relay/room/room_store.h), which live
  // in the same file so that dissolving a pairing removes them in the same transaction.
  Database& database() { return db_; }

 private:
  explicit Storage(Database db) : db_(std::move(db)) {}
  std::optional<DeviceRow> read_device(Statement& statement);
  Database db_;
};

}  // namespace nookling::relay

#pragma once
// The pair's shared pet, its care of the current day and its photo album, in the relay's SQLite
// file. Keyed by the pairing; a trigger removes them when the pairing is dissolved.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "relay/storage/sqlite_db.h"
#include "base/expected.h"

namespace nookling::relay {

// Creates the tables and their purge trigger; part of opening the storage.
Status migrate_pets(Database& db);

struct PetRow {
  std::string kind;
  std::string name;
  std::string creator;  // the proposer's user id
  bool accepted = false;
  std::int64_t experience = 0;
  std::string decoration = "none";
  std::string day;  // the care day the pet has last been turned to
  std::string last_kind;  // empty before the first care
  std::int64_t last_at = 0;
  std::int64_t at = 0;
};

struct PetPhotoRow {
  std::string id;
  std::int64_t at = 0;
  std::string kind;
  std::string name;
  std::string decoration;
  nlohmann::json profiles;  // user id to that partner's profile at the time
};

class PetStore {
 public:
  explicit PetStore(Database& db) : db_(db) {}

  std::optional<PetRow> pet(const std::string& pair);
  Status adopt(const std::string& pair, const PetRow& row);
  Status accept(const std::string& pair);
  // The pet goes with its care and album.
  Status remove(const std::string& pair);

  // Who did which care on a day, in the order of the care kinds.
  std::map<std::string, std::vector<std::string>> care(const std::string& pair, const std::string& day);
  bool cared(const std::string& pair, const std::string& user, const std::string& day, const std::string& kind);
  // Records one care and the growth it brings; earlier days' care is dropped.
  Status add_care(const std::string& pair, const std::string& user, const std::string& day, const std::string& kind,
                  std::int64_t at, std::int64_t growth);
  Status decorate(const std::string& pair, const std::string& decoration);

  // Oldest first.
  std::vector<PetPhotoRow> photos(const std::string& pair);
  // Adds a photo and keeps only the latest `keep`.
  Status add_photo(const std::string& pair, const PetPhotoRow& photo, std::int64_t keep);

  // Turns every pet to the care day `today`; the pairs whose pet turned.
  std::vector<std::string> turn_day(const std::string& today);

 private:
  Database& db_;
};

}  // namespace nookling::relay

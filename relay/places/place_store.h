#pragma once
// The place each partner shares, in the relay's SQLite file. One row per person, kept with
// the pairing: a trigger removes it when the pairing is dissolved.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "relay/storage/sqlite_db.h"
#include "base/expected.h"

namespace nookling::relay {

// Creates the table and its purge trigger; part of opening the storage.
Status migrate_places(Database& db);

struct PlaceRow {
  std::string device;
  std::string city;
  bool weather = false;
};

class PlaceStore {
 public:
  explicit PlaceStore(Database& db) : db_(db) {}

  std::optional<PlaceRow> place(const std::string& pair, const std::string& device);
  Status set(const std::string& pair, const PlaceRow& row, std::int64_t at);
  Status clear(const std::string& device);
  // The places whose weather is shared, with the partner of each.
  struct Shared {
    PlaceRow place;
    std::string peer;
  };
  std::vector<Shared> sharing_weather();

 private:
  Database& db_;
};

}  // namespace nookling::relay

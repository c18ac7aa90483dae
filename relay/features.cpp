#include "relay/features.h"

namespace nookling::relay {

// Each is defined in its folder's <name>_feature.cpp.
const Feature& pairing_feature();
const Feature& status_feature();
const Feature& actions_feature();
const Feature& diagnostics_feature();
const Feature& room_feature();
const Feature& days_feature();
const Feature& game_feature();
const Feature& pet_feature();
const Feature& places_feature();

namespace {

// Ops of the protocol that this service does not offer yet: answered UNSUPPORTED, not INVALID.
Feature not_offered_yet() {
  return {.name = "not offered yet",
          .ops = {Op("mini.create"), Op("mini.respond"), Op("mini.answer"), Op("mini.drawing"), Op("mini.close"),
                  Op("garden.create"), Op("garden.respond"), Op("garden.cancel"), Op("garden.water"),
                  Op("garden.gift")}};
}

}  // namespace

const std::vector<Feature>& features() {
  static const std::vector<Feature> list = {
      pairing_feature(), status_feature(), actions_feature(), diagnostics_feature(), room_feature(),
      days_feature(),    game_feature(),   pet_feature(),     places_feature(),      not_offered_yet(),
  };
  return list;
}

const Catalogue& relay_catalogue() {
  static const Catalogue catalogue(features());
  return catalogue;
}

namespace {

// Ordered changes of released tables, oldest first, only ever appended (relay/storage/schema.h):
// step i brings a file to version i + 2. A step may change any feature's tables.
std::vector<SchemaStep> schema_steps() { return {}; }

}  // namespace

const SchemaPlan& relay_schema() {
  static const SchemaPlan plan = [] {
    SchemaPlan made;
    made.tables.push_back(Storage::create_tables);
    for (const auto& feature : features())
      if (feature.migrate) made.tables.push_back(feature.migrate);
    made.steps = schema_steps();
    return made;
  }();
  return plan;
}

Expected<std::unique_ptr<Storage>> open_storage(const std::string& data_dir) {
  return Storage::open(data_dir, relay_schema());
}

}  // namespace nookling::relay

#pragma once
// Every feature of the relay, in the order their sweeps run and their tables are made, and
// the ordered changes of the stored schema. Adding a feature: its folder with a
// `<name>_feature.cpp` that defines its record, and one line in relay/features.cpp.
#include <memory>
#include <string>
#include <vector>

#include "relay/core/catalogue.h"
#include "relay/core/feature.h"
#include "relay/storage/schema.h"
#include "relay/storage/storage.h"

namespace nookling::relay {

const std::vector<Feature>& features();

// The features as the Relay context takes them.
const Catalogue& relay_catalogue();

// The whole stored schema: the core tables, every feature's, and the ordered steps since.
const SchemaPlan& relay_schema();
// The data directory's storage with the whole schema: what the server, provisioning and the
// tests open.
Expected<std::unique_ptr<Storage>> open_storage(const std::string& data_dir);

}  // namespace nookling::relay

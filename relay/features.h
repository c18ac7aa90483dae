#pragma once
// Every feature of the relay, in the order their sweeps run and their tables are made, and
// the ordered changes of the stored schema. Adding a feature: its folder with a
// `<name>_feature.cpp` that defines its record, and one line in relay/features.cpp.
#include <memory>
#include <string>
#include <vector>

#include "relay/core/feature.h"
#include "relay/storage/schema.h"
#include "relay/storage/storage.h"

namespace nookling::relay {

const std::vector<Feature>& features();

// The op of the catalogue with this name, from whichever feature offers it; null for a name
// that is no op of the protocol.
const Op* find_op(std::string_view name);

// The whole stored schema: the core tables, every feature's, and the ordered steps since.
const SchemaPlan& relay_schema();
// The data directory's storage with the whole schema: what the server, provisioning and the
// tests open.
Expected<std::unique_ptr<Storage>> open_storage(const std::string& data_dir);

}  // namespace nookling::relay

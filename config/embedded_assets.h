#pragma once
// The web application compiled into the program. The table itself is generated at build time
// from the built web app by config/tools/asset_table_gen.cpp (see config/CMakeLists.txt).
#include <span>
#include <string_view>

#include "config/app_context.h"

namespace nookling::config {

struct EmbeddedAssets {
  std::span<const Asset> assets;       // sorted by path
  std::span<const PageScript> pages;   // every HTML page with its one module script, sorted by page
};

// The table generated from the built web app.
const EmbeddedAssets& embedded_assets();

}  // namespace nookling::config

namespace nookling::config {

// Builds the record around another asset table (create_app_context() uses embedded_assets()).
Expected<std::unique_ptr<const AppContext>> create_app_context(const EmbeddedAssets& assets);

}  // namespace nookling::config

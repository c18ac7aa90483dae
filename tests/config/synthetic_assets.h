#pragma once
// Small asset tables built in the test, for rules the real web app does not exercise.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "config/embedded_assets.h"

namespace nookling::config::testing {

std::string brotli(const std::string& plain);

class SyntheticAssets {
 public:
  // Adds a file; `compressed` defaults to the Brotli stream of `plain`.
  SyntheticAssets& add(std::string path, std::string plain, std::string content_type,
                       std::optional<std::string> compressed = std::nullopt);
  // The table, in which the start page loads "/assets/app.js" with the hash `script_hash`.
  EmbeddedAssets table(std::string_view script_hash = "'sha256-test'");

 private:
  struct File {
    std::string path, content_type;
    std::vector<std::uint8_t> compressed;
    std::size_t plain_size = 0;
  };
  std::deque<File> files_;  // stable addresses for the views in assets_
  std::vector<Asset> assets_;
  PageScript start_page_{};
};

}  // namespace nookling::config::testing

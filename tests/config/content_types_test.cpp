/*
 * Checks that a file's content type follows from its path alone. Upper case endings count too
 * ("/logo.SVG"), a dot in a folder name does not ("/dir.js/file"), and a path without a known
 * ending falls back to application/octet-stream instead of failing.
 */
#include <gtest/gtest.h>

#include "config/content_types.h"

namespace nookling::config {
namespace {

TEST(ContentTypes, ByFileKind) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-BtzHldn0.js", "text/javascript"},
      {"/assets/index-CtCWS2UO.css", "text/css"},
      {"/assets/cool-cat-atlas-v1-BmS-GctM.png", "image/png"},
      {"/logo.SVG", "image/svg+xml"},
      {"/fonts/a.woff2", "font/woff2"},
      {"/manifest.json", "application/json"},
      {"/favicon.ico", "image/x-icon"},
      {"/photo.jpeg", "image/jpeg"},
      {"/README", "application/octet-stream"},
      {"/.hidden", "application/octet-stream"},
      {"/archive.tar.zst", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for_path(path), type) << path;
}

}  // namespace
}  // namespace nookling::config

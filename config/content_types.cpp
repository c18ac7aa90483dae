/*
 * Picks a content type from the extension of a path's last segment, by a linear search through a
 * small fixed table. Whatever has no usable or listed extension gets the generic binary type.
 */
#include "config/content_types.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace nookling::config {
namespace {

// Keys must be lower case and without the dot, because the lookup lowers the extension before
// comparing. The array size is part of the type and has to grow with a new entry.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypesByExtension{{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"txt", "text/plain"},
    {"xml", "application/xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wasm", "application/wasm"},
    {"mp3", "audio/mpeg"},
}};

}  // namespace

std::string_view content_type_for_path(std::string_view path) {
  const auto slash = path.find_last_of('/');
  // Cutting at the last slash first keeps a dot in a folder name from being taken for an
  // extension.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  // A name that only starts with a dot, such as ".json", has no extension.
  if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
  std::string extension(name.substr(dot + 1));
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [ext, type] : kTypesByExtension) {
    if (ext == extension) return type;
  }
  return "application/octet-stream";
}

}  // namespace nookling::config

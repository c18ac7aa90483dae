#pragma once
// Content type of an embedded file, chosen by its file kind (the extension of its name).
#include <string_view>

namespace nookling::config {

// "application/octet-stream" for kinds the web app does not ship.
std::string_view content_type_for_path(std::string_view path);

}  // namespace nookling::config

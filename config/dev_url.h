#pragma once
// The loopback development server a development build loads its pages from.
#include <string_view>

#include "base/expected.h"

namespace nookling::config {

inline constexpr std::string_view kDevUrl = "http://127.0.0.1:1420/";

// Accepts "http(s)://host[:port]/path" with a non-empty host and a port of 1..65535.
Status check_http_url(std::string_view url);

}  // namespace nookling::config

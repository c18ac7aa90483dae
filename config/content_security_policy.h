#pragma once
// The policy every page of the app runs under.
#include <span>
#include <string>
#include <string_view>

#include "base/expected.h"

namespace nookling::config {

// Own files only; inline style attributes (the pages set them from script); connections only to
// the shell's command channel and the loopback development server.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "connect-src ipc: http://ipc.localhost http://127.0.0.1:1420 ws://127.0.0.1:1420; object-src 'none'; "
    "base-uri 'none'; frame-src 'none'";

// `policy` with `sources` appended to its script-src directive, and to nothing else.
Expected<std::string> add_script_sources(std::string_view policy, std::span<const std::string_view> sources);

}  // namespace nookling::config

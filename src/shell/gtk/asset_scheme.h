#pragma once
// Serves the program's pages under its own scheme ("nookling://localhost/...") with each page's
// Content-Security-Policy header, and nothing else.
#include <functional>
#include <string_view>

#include <webkit2/webkit2.h>

#include "config/app_context.h"
#include "base/expected.h"

namespace nookling::shell::gtk {

using ServeFunction = std::function<Expected<config::ServedAsset>(std::string_view request_path)>;

// Registers the scheme on `context` (secure, CORS-enabled) and answers its requests with `serve`,
// which must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const ServeFunction* serve);

}  // namespace nookling::shell::gtk

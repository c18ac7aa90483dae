#pragma once
// Lets a WebDriver session (WebKitWebDriver) drive the program's own pages, for end-to-end
// tests. Only when the program was started with its automation option: the web runtime then
// accepts the driver that started it, and every page is listed as one of the session's windows.
#include <functional>

#include <webkit2/webkit2.h>

#include "config/app_context.h"

namespace nookling::shell::gtk {

// Opens `context` to automation. A session that asks for a new window gets `first_view()`
// instead: the program's windows are a fixed set, and all of them are listed already.
void allow_automation(WebKitWebContext* context, const config::PackageIdentity& identity,
                      std::function<WebKitWebView*()> first_view);

}  // namespace nookling::shell::gtk

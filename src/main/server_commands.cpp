// The bodies of the commands set_server and native_info.
#include <cmath>

#include "src/main/commands.h"
#include "src/url/server_address.h"

namespace nookling {

Reply set_server(const std::string& caller, Runtime& runtime, const std::string& server) {
  if (caller != kManagerWindow) return fail(kManagerOnly);
  auto address = validate_server(server);
  if (!address) return fail(address.error());
  runtime.settings.with([&](Settings& settings) { settings.server = std::move(address).value(); });
  // The new address stays in memory even when the file cannot be written.
  if (auto saved = save_settings(runtime); !saved) return fail(saved.error());
  return Json(nullptr);
}

Reply native_info(Runtime& runtime) {
  // The only place two Runtime locks are held at once: settings first, then interactive.
  return runtime.settings.with([&](const Settings& settings) {
    Json info = Json::object();  // members come out in name order
    info["profile"] = runtime.profile;
    info["server"] = settings.server;
    info["hidden"] = settings.hidden;
    info["interactive"] = runtime.interactive.get();
    info["opacity"] = std::isfinite(settings.opacity) ? Json(settings.opacity) : Json(nullptr);
    return Reply(std::move(info));
  });
}

}  // namespace nookling

// The bodies of the commands publish, get_snapshot and relay: the snapshot goes from the
// session window out to the panel and the pet; commands go from them in to the session window.
#include "src/main/commands.h"

namespace nookling {

Reply publish(const std::string& caller, shell::Shell& shell, Runtime& runtime, Json snapshot) {
  if (caller != kManagerWindow) return fail(kManagerOnly);
  // Stored before it is sent, so a get_snapshot after this call sees it or a newer one.
  runtime.snapshot.set(snapshot);
  // Panel first; when it cannot be reached the pet is not tried.
  for (std::string_view label : {kPanelWindow, kPetWindow})
    if (auto sent = shell.emit_to(label, events::kSnapshot, snapshot); !sent) return fail(sent.error());
  return Json(nullptr);
}

Reply get_snapshot(Runtime& runtime) { return runtime.snapshot.get(); }

Reply relay(const std::string& caller, shell::Shell& shell, const Json& command) {
  if (caller != kPetWindow && caller != kPanelWindow) return fail(kPetOrPanelOnly);
  if (auto sent = shell.emit_to(kManagerWindow, events::kControl, command); !sent) return fail(sent.error());
  return Json(nullptr);
}

}  // namespace nookling

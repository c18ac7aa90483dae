// The pet window's commands: mouse pass-through, opacity, visibility and its context menu.
// Each changes the window first, then the in-memory record, then the file, then tells the pages;
// a failure stops the chain where it happens and what was done before it stands, except that
// the pages always hear of a change the window and the record already made: a page that kept
// the old state would draw its controls over a window that no longer behaves that way.
#include <cmath>

#include "src/main/commands.h"
#include "src/main/menus.h"

namespace nookling {

namespace {

constexpr const char* kOpacityOutOfRange = "透明度应在 30% 至 100% 之间";

Reply null_or(const Status& status) {
  if (!status) return fail(status.error());
  return Json(nullptr);
}

// The pages hear of the change whether or not it reached the file; the save error comes first.
Reply tell_pages_then(const Status& saved, shell::Shell& shell, std::string_view event, const Json& value) {
  Status told = shell.emit_all(event, value);
  if (!saved) return fail(saved.error());
  return null_or(told);
}

}  // namespace

Reply interaction(shell::Shell& shell, Runtime& runtime, bool enabled) {
  shell::Window* pet = shell.window_by_label(kPetWindow);
  if (!pet) return fail(kPetWindowMissing);
  // Interaction on means the window takes the mouse; off lets clicks fall through.
  if (auto status = pet->set_ignore_cursor_events(!enabled); !status) return fail(status.error());
  runtime.interactive.set(enabled);
  runtime.settings.with([&](Settings& settings) { settings.interactive = enabled; });
  return tell_pages_then(save_settings(runtime), shell, events::kInteraction, Json(enabled));
}

Reply pet_opacity(shell::Shell& shell, Runtime& runtime, double value) {
  if (!std::isfinite(value) || value < kMinOpacity || value > kMaxOpacity) return fail(kOpacityOutOfRange);
  runtime.settings.with([&](Settings& settings) { settings.opacity = value; });
  // The pages draw the pet at this opacity; the native window's own opacity stays untouched.
  return tell_pages_then(save_settings(runtime), shell, events::kOpacity, Json(value));
}

Reply pet_visible(const std::string& caller, shell::Shell& shell, Runtime& runtime, bool visible) {
  if (caller != kManagerWindow) return fail(kManagerOnly);
  shell::Window* pet = shell.window_by_label(kPetWindow);
  if (!pet) return fail(kPetWindowMissing);
  if (auto status = visible ? pet->show() : pet->hide(); !status) return fail(status.error());
  runtime.settings.with([&](Settings& settings) { settings.hidden = !visible; });
  return null_or(save_settings(runtime));
}

Reply pet_menu(const std::string& caller, shell::Shell& shell, double x, double y) {
  // Popped up over whichever window asked: the pet on a right click, the panel from its settings.
  shell::Window* window = shell.window_by_label(caller);
  if (!window) return fail("window " + caller + " not found");
  return null_or(window->popup_menu(pet_context_menu(), x, y));
}

}  // namespace nookling

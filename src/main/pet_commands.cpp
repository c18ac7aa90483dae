// The pet window's commands: mouse pass-through, opacity, visibility and its context menu.
// Each changes the window first, then the in-memory record, then the file, then tells the pages;
// a failure stops the chain where it happens and what was done before it stands.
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

}  // namespace

Reply interaction(shell::Shell& shell, Runtime& runtime, bool enabled) {
  shell::Window* pet = shell.window_by_label(kPetWindow);
  if (!pet) return fail(kPetWindowMissing);
  // Interaction on means the window takes the mouse; off lets clicks fall through.
  if (auto status = pet->set_ignore_cursor_events(!enabled); !status) return fail(status.error());
  runtime.interactive.set(enabled);
  runtime.settings.with([&](Settings& settings) { settings.interactive = enabled; });
  if (auto saved = save_settings(runtime); !saved) return fail(saved.error());
  return null_or(shell.emit_all(events::kInteraction, Json(enabled)));
}

Reply pet_opacity(shell::Shell& shell, Runtime& runtime, double value) {
  if (!std::isfinite(value) || value < kMinOpacity || value > kMaxOpacity) return fail(kOpacityOutOfRange);
  runtime.settings.with([&](Settings& settings) { settings.opacity = value; });
  if (auto saved = save_settings(runtime); !saved) return fail(saved.error());
  // The pages draw the pet at this opacity; the native window's own opacity stays untouched.
  return null_or(shell.emit_all(events::kOpacity, Json(value)));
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

/*
 * Tests event names against a fixed character set and against the configured list of native-only
 * names. The check for pages runs the character test first, so a malformed name gets that error
 * and only a well-formed one is looked up.
 */
#include "src/shell/event_names.h"

#include <array>
#include <string>

#include "config/native_events.h"

namespace nookling::shell {

namespace {
// Plain ASCII ranges, independent of the locale; the bytes of non-ASCII letters are refused.
bool allowed_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
         c == ':' || c == '_';
}
}  // namespace

Status check_event_name(std::string_view event) {
  if (event.empty()) return fail("Event name must not be empty");
  for (char c : event) {
    if (!allowed_char(c)) {
      return fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`");
    }
  }
  return {};
}

bool is_native_event(std::string_view event) {
  for (auto name : config::events::kNativeOnly) {
    if (name == event) return true;
  }
  return false;
}

Status check_page_emit(std::string_view event) {
  if (auto valid = check_event_name(event); !valid) return valid;
  if (is_native_event(event)) return fail("Event " + std::string(event) + " can only be emitted by the native side");
  return {};
}

}  // namespace nookling::shell

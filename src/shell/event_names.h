#pragma once
// Which event names exist and which of them only the native side may emit.
#include <string_view>

#include "base/expected.h"

namespace nookling::shell {

// Letters, digits, "-", "/", ":" and "_", at least one. Error text otherwise.
Status check_event_name(std::string_view event);

// Events the native side emits and the session window trusts: a page may listen to them but
// never emit them, so no page can forge a snapshot, a relay frame or a control request.
bool is_native_event(std::string_view event);

// The refusal a page gets when it tries to emit one of them.
Status check_page_emit(std::string_view event);

}  // namespace nookling::shell

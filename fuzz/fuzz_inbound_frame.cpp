// One inbound text message of the relay connection, handled as the socket task handles it,
// then written as the GTK shell writes an event's payload into the session page.
#include "fuzz/fuzz_support.h"
#include "base/json_text.h"
#include "src/transport/socket_pump.h"
#include "tests/support/headless_shell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nookling;
  using fuzz::require;
  static testing::HeadlessShell shell;
  shell.clear_events();
  deliver_inbound_text(shell, fuzz::as_text(data, size));
  for (const auto& event : shell.events()) {
    (void)json_script_text(event.payload);
    auto again = parse_json_text(json_text(event.payload));
    require(!again.is_discarded() && again == event.payload, "a delivered value reads back as itself");
  }
  return 0;
}

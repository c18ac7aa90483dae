#pragma once
// What the server holds for its clients right now, as it counts it: for the operator's
// figures and for tests that check a hostile client cannot make it hold more.
#include <cstddef>

namespace nookling::relay {

// Kept up to date by the connections as their outboxes fill and drain.
struct OutboxMeter {
  std::size_t queued_bytes = 0;       // all outboxes together, frames being written included
  std::size_t peak_outbox_bytes = 0;  // the most that one connection's outbox has held
  // States and mailboxes asked for by changes, and those built: a change while one waits
  // unwritten costs no build.
  std::size_t whole_messages_asked = 0;
  std::size_t whole_messages_built = 0;
};

struct ServerLoad {
  std::size_t connections = 0;
  std::size_t waiting_for_login = 0;
  OutboxMeter outboxes;
};

}  // namespace nookling::relay

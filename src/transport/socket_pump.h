#pragma once
// The socket task: owns one logged-in connection for the rest of its life. It writes the texts
// of its send queue, delivers each inbound text message (parsed as JSON) to the session window
// as "wire" while its generation is current, and when the connection ends while it is still
// current it empties the sender slot and sends "wire" {"type":"transport.closed"}.
// Two plain loops on the connection's strand, as coroutines like the login: one reads, one
// writes; whichever ends first closes the connection and ends the other.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "src/transport/relay_link.h"
#include "src/transport/send_queue.h"
#include "src/transport/socket_connection.h"
#include "src/shell/shell.h"

namespace nookling {

// Inbound text messages longer than this are dropped unparsed.
inline constexpr std::size_t kMaxInboundText = 4 * 1024 * 1024;

struct SocketTask {
  std::shared_ptr<WebSocketConnection> connection;
  std::unique_ptr<SendQueueReceiver> queue;
  std::uint64_t generation = 0;
  std::shared_ptr<RelayLink> link;
  shell::Shell* shell = nullptr;
  std::function<void()> on_end;  // optional: runs once the task has ended
};

// What the task does with one inbound text message while its connection is current: size
// first, then the parse (nesting bounded, as for every outside text), then "wire" to the
// session window; anything refused is dropped silently.
void deliver_inbound_text(shell::Shell& shell, std::string_view text);

// Starts the task on the connection's strand and detaches it.
void start_socket_pump(SocketTask task);

}  // namespace nookling

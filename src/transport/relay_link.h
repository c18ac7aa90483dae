#pragma once
// The slot of the relay connection that the commands and the connection's tasks share: which
// connection attempt is the current one, and the sending end of that connection's queue.
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/guarded.h"

namespace nookling {

class SendQueueSender;  // src/transport/send_queue.h

struct RelayLink {
  // The one sending end of the current connection's queue; empty without a connection.
  // Dropping it closes the queue, which ends that connection's socket task.
  Guarded<std::shared_ptr<SendQueueSender>> sender;
  // Raised by every socket_open and socket_close: a task or login of an older value is over.
  std::atomic<std::uint64_t> generation{0};
};

}  // namespace nookling

#pragma once
// Every limit and time the relay enforces, in one place, so that no client can make it hold
// more than these. relay/README.md lists them with their reasons; keep the two in step.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace nookling::relay {

// A share of the event loop's thread, measured over a window of a few seconds: one device may
// cause this much of the loop's time in a burst of the window's length and this share of it
// steadily; 0 lifts it.
struct LoopShare {
  double share = 0;
  std::chrono::milliseconds window{0};
};

// What one connection may cost the server.
struct ConnectionLimits {
  // The largest frame; the largest letter with a drawing fits well within.
  std::size_t max_frame = 256 * 1024;
  // Open connections in all; when full, a new one takes the place of the oldest that has not
  // logged in, and is refused only when every connection is logged in.
  std::size_t max_connections = 1024;
  // Connections that have not logged in yet; a new one beyond this closes the oldest of them,
  // so a crowd of idle connections cannot keep a real login out.
  std::size_t max_waiting_for_login = 64;
  // From the TCP connection to the websocket upgrade, and from the challenge to the login.
  std::chrono::milliseconds upgrade_time{10'000};
  std::chrono::milliseconds login_time{10'000};
  // A connection closed before its login gets this long to answer the close, then it is cut.
  std::chrono::milliseconds close_grace{1'000};
  // Frames of every kind per second per logged-in connection, and the burst allowed; 0 lifts it.
  double frames_per_second = 20;
  double frame_burst = 60;
  // Fairness by cost: the event loop's time one device causes (its requests, the `state` and
  // mailbox builds they bring about for it and its partner, its logins). A device beyond it is
  // answered RATE_LIMIT until it is back under, so no kind of request, known to be costly or
  // not, lets one couple slow the others: three couples at their whole share leave the bystanders
  // more than a third of the thread.
  LoopShare device_loop_budget{0.1, std::chrono::milliseconds(4'000)};
  // Logins per device and per address (a steady rate and the burst allowed); 0 lifts them. The
  // address's is wide, since behind a reverse proxy every client has the proxy's address.
  double logins_per_device_per_second = 0.2;
  double login_device_burst = 6;
  double logins_per_address_per_second = 20;
  double login_address_burst = 200;
  // What the server queues for a client that reads slowly. A newer `state` or `letters.sync`
  // replaces a queued one, so a client that stops reading holds at most the one being written
  // and one of each waiting; beyond either bound it is dropped.
  std::size_t outbox_messages = 1024;
  std::size_t outbox_bytes = 12 * 1024 * 1024;  // two whole mailboxes and room for the rest
};

// What the relay keeps and for how long.
struct RelayLimits {
  std::int64_t code_ttl_ms = 10 * 60 * 1000;               // a pairing code
  std::int64_t request_ttl_ms = 5 * 60 * 1000;             // a pairing request awaiting its owner
  std::int64_t letter_ttl_ms = 7LL * 24 * 60 * 60 * 1000;  // a letter in the mailbox
  std::int64_t instant_ttl_ms = 30 * 60 * 1000;            // an instant action in the partner's list
  // Instant actions kept in memory per recipient for their receipts and replies; the program
  // lists the last 20, so older ones are never acknowledged.
  std::size_t instant_actions_kept = 64;
  std::int64_t mailbox_max = 200;                          // letters waiting for one device
  // The whole mailbox goes out in one `letters.sync`, which the program reads only up to 4 MiB.
  std::int64_t mailbox_bytes = 4 * 1024 * 1024 - 64 * 1024;
  // Wrong pairing codes: after this many within the lock-out time, counted from the first,
  // `pair.request` is refused until that time has passed. Counted per device and per address,
  // so neither reconnecting nor a second device helps guessing.
  int pairing_failures_per_device = 5;
  int pairing_failures_per_address = 20;
  std::int64_t pairing_lockout_ms = 15 * 60 * 1000;
  // Problem reports, which any logged-in device may send: each device's latest are kept, for
  // this long. The operator looks a ticket up within days of hearing of it; a device that floods
  // reports only pushes out its own older ones.
  std::int64_t reports_per_device = 20;
  std::int64_t report_ttl_ms = 30LL * 24 * 60 * 60 * 1000;
};

// The log: lines caused by clients (refusals, logins, dropped connections) are written at this
// rate at most; the lines left out are counted in a note with the next line written.
struct LogLimits {
  double lines_per_second = 20;
  double burst = 200;
};

}  // namespace nookling::relay

// A client that stops reading cannot make the relay hold more for it than its outbox bounds, nor
// make it build a whole mailbox for every change it does not read.
#include <gtest/gtest.h>

#include "relay/client/large_drawing.h"
#include "relay/core/random_ids.h"
#include "relay_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using Outbox = testing::RelayServerFixture;

TEST_F(Outbox, APartnerWhoStopsReadingWhileTheMailboxChurnsHoldsOnlyTheLatestMailbox) {
  auto a = provision("qa-a"), b = provision("qa-b");
  auto sender = log_in(a), idle = log_in(b);
  pair(*sender, *idle);

  // The idle side reads nothing from here on; every letter pushes it the whole mailbox.
  ServerLoad before = load();
  const json drawing = large_drawing();
  int stored = 0;
  for (int i = 0; i < 40; ++i) {
    auto answer = sender->request({{"op", "action.send"}, {"id", random_uuid()}, {"kind", "drawing"}, {"drawing", drawing}});
    ASSERT_TRUE(answer) << answer.error();
    if (answer.value().value("ok", false)) ++stored;
    else ASSERT_EQ(answer.value()["error"], "CAPACITY");  // the mailbox is full
  }
  ASSERT_GT(stored, 20);  // tens of megabytes of pushes, far beyond what the socket buffers take

  ServerLoad held = load();
  EXPECT_LE(held.outboxes.peak_outbox_bytes, ConnectionLimits{}.outbox_bytes) << held.outboxes.queued_bytes;
  // A mailbox is built when the socket can take it: the socket buffers take a few of megabytes,
  // and every other change found one waiting unbuilt.
  std::size_t asked = held.outboxes.whole_messages_asked - before.outboxes.whole_messages_asked;
  std::size_t built = held.outboxes.whole_messages_built - before.outboxes.whole_messages_built;
  EXPECT_GE(asked, static_cast<std::size_t>(stored));
  EXPECT_LT(built, asked / 2) << "asked " << asked << ", built " << built;
  // Still connected: the reader that catches up finds the whole mailbox in its last sync.
  json last = json::object();
  while (last.value("actions", json::array()).size() < static_cast<std::size_t>(stored)) {
    auto sync = idle->expect("letters.sync");
    ASSERT_TRUE(sync) << sync.error();
    last = sync.value();
  }
  EXPECT_EQ(last["actions"].size(), static_cast<std::size_t>(stored));
}

}  // namespace
}  // namespace nookling::relay

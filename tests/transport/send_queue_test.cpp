// The send queue on its own, and the websocket address rule.
#include <gtest/gtest.h>

#include "src/transport/send_queue.h"
#include "src/transport/socket_address.h"

namespace nookling {
namespace {

// Texts "0" to "63" fill the 64 places and "64" is refused. Taking "0" frees one place, so "64"
// now fits and "65" does not. The drain then yields "1" to "64" in order, which also shows that
// refused texts left nothing behind. An empty queue whose sender still exists is not closed.
TEST(SendQueue, HoldsSixtyFourTextsInOrderAndFreesAPlacePerTake) {
  auto queue = make_send_queue();
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(queue.sender->try_send(std::to_string(i)));
  EXPECT_FALSE(queue.sender->try_send("64"));
  EXPECT_EQ(queue.receiver->try_receive().text, "0");
  EXPECT_TRUE(queue.sender->try_send("64"));
  EXPECT_FALSE(queue.sender->try_send("65"));
  for (int i = 1; i <= 64; ++i) EXPECT_EQ(queue.receiver->try_receive().text, std::to_string(i));
  auto empty = queue.receiver->try_receive();
  EXPECT_FALSE(empty.text);
  EXPECT_FALSE(empty.closed);
}

TEST(SendQueue, DroppingTheSenderYieldsWhatIsQueuedThenTheEnd) {
  auto queue = make_send_queue();
  ASSERT_TRUE(queue.sender->try_send("a"));
  ASSERT_TRUE(queue.sender->try_send("b"));
  int woken = 0;
  queue.receiver->notify_when_ready([&] { ++woken; });  // ready now: runs at once
  EXPECT_EQ(woken, 1);
  // The end is reported after the queued texts, not in place of them, so a receiver that reads
  // until `closed` loses nothing.
  queue.sender.reset();
  EXPECT_EQ(queue.receiver->try_receive().text, "a");
  EXPECT_EQ(queue.receiver->try_receive().text, "b");
  EXPECT_TRUE(queue.receiver->try_receive().closed);
}

// A registered callback is used up by its first call: "a" wakes the receiver and "b" does not, so
// the count stays at 1. The receiver has to register again for the next wake, and the end of the
// sender counts as one.
TEST(SendQueue, WakesTheReceiverOnceForATextOrTheEnd) {
  auto queue = make_send_queue();
  int woken = 0;
  queue.receiver->notify_when_ready([&] { ++woken; });
  EXPECT_EQ(woken, 0);
  ASSERT_TRUE(queue.sender->try_send("a"));
  ASSERT_TRUE(queue.sender->try_send("b"));
  EXPECT_EQ(woken, 1);
  // Both texts are taken before registering again. With anything still queued the callback would
  // run at once, and the wake at the sender's end would not be tested.
  queue.receiver->try_receive();
  queue.receiver->try_receive();
  queue.receiver->notify_when_ready([&] { ++woken; });
  queue.sender.reset();
  EXPECT_EQ(woken, 2);
  EXPECT_TRUE(queue.receiver->ready());
}

TEST(SendQueue, RefusesTextsOnceTheReceiverIsGone) {
  auto queue = make_send_queue();
  queue.receiver.reset();
  EXPECT_FALSE(queue.sender->try_send("a"));
}

TEST(WebSocketAddress, TurnsTheServiceAddressIntoItsWebsocket) {
  struct Case {
    const char* server;
    const char* text;
    bool secure;
    const char* host;
    const char* host_header;
    unsigned port;
  };
  const Case cases[] = {
      {"https://relay.example.com:8443", "wss://relay.example.com:8443/ws", true, "relay.example.com",
       "relay.example.com:8443", 8443},
      {"https://relay.example.com", "wss://relay.example.com/ws", true, "relay.example.com", "relay.example.com", 443},
      {"http://127.0.0.1:4318", "ws://127.0.0.1:4318/ws", false, "127.0.0.1", "127.0.0.1:4318", 4318},
      {"http://localhost", "ws://localhost/ws", false, "localhost", "localhost", 80},
      {"http://[::1]:9000", "ws://[::1]:9000/ws", false, "::1", "[::1]:9000", 9000},
  };
  for (const auto& c : cases) {
    const std::string text = websocket_address_text(c.server);
    EXPECT_EQ(text, c.text);
    auto address = parse_websocket_address(text);
    ASSERT_TRUE(address) << c.server;
    EXPECT_EQ(address.value().secure, c.secure);
    EXPECT_EQ(address.value().host, c.host);
    EXPECT_EQ(address.value().host_header, c.host_header);
    EXPECT_EQ(address.value().port, c.port);
    EXPECT_EQ(address.value().target, "/ws");
  }
}

// The text conversion reports no error of its own here; the parser is what refuses. The rows
// include ports outside 1 to 65535 (0 and 70000), digits followed by a letter, an unclosed bracket
// and a user name before the host.
TEST(WebSocketAddress, RefusesWhatCannotBeConnectedTo) {
  for (const char* server : {"ftp://host", "", "http://", "http://[::1", "http://host:0", "http://host:70000",
                             "http://user@host", "http://host:12x"}) {
    EXPECT_FALSE(parse_websocket_address(websocket_address_text(server))) << server;
  }
}

}  // namespace
}  // namespace nookling

// socket_send, socket_close and the socket task against a scripted service on 127.0.0.1.
#include "src/transport/socket_texts.h"
#include "tests/transport/transport_fixture.h"

namespace nookling::testing {
namespace {

// Tests here start from a connection that is already logged in, so each script begins with
// serve_login() and then plays only the part under test.
class SocketTask : public TransportTest {
 protected:
  // Opens a logged-in connection to `relay`.
  void connect(TestRelay& relay) {
    use_server(relay.server());
    auto reply = open();
    ASSERT_TRUE(reply) << reply.error();
  }
};

TEST_F(SocketTask, SendsCompactSortedUtf8TextsUpToTheLimit) {
  std::vector<std::string> received;
  TestRelay relay([&](TestPeer& peer, int) {
    serve_login(peer);
    for (int i = 0; i < 2; ++i) received.push_back(peer.read().data);
  });
  connect(relay);

  nlohmann::json message = nlohmann::json::parse(R"({"rid":"r1","op":"chat.send","body":{"text":"小云朵","at":1}})");
  ASSERT_TRUE(socket_send("manager", *runtime_, message));
  const nlohmann::json largest = std::string(262'142, 'a');  // 262,144 bytes with its quotes
  ASSERT_TRUE(socket_send("manager", *runtime_, largest));
  auto too_long = socket_send("manager", *runtime_, std::string(262'143, 'a'));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), kMessageTooLong);

  // Waiting for the script to finish also means it has stopped adding to `received`, which is
  // filled outside the test's thread.
  ASSERT_TRUE(eventually([&] { return relay.finished() == 1; }));  // the script ends after two
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], "{\"body\":{\"at\":1,\"text\":\"\xe5\xb0\x8f\xe4\xba\x91\xe6\x9c\xb5\"},\"op\":\"chat.send\",\"rid\":\"r1\"}");
  EXPECT_EQ(received[1].size(), 262'144u);
}

// No connection is opened here, so the address is not contacted. A refused caller does not advance
// the generation, which stays at 0. A close from the manager succeeds with null even without a
// connection, and still moves the generation to 1, which is what makes an attempt in progress give
// up.
TEST_F(SocketTask, RefusesOtherWindowsAndSendsWithoutAConnection) {
  use_server("http://127.0.0.1:1");
  for (const char* caller : {"panel", "pet"}) {
    auto sent = socket_send(caller, *runtime_, nullptr);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error(), kManagerOnly);
    auto closed = socket_close(caller, *runtime_);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), kManagerOnly);
  }
  EXPECT_EQ(runtime_->link.generation.load(), 0u);
  auto sent = socket_send("manager", *runtime_, nullptr);
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), kDisconnected);
  auto closed = socket_close("manager", *runtime_);
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed.value().is_null());
  EXPECT_EQ(runtime_->link.generation.load(), 1u);
}

// Dropped: too long, not JSON, binary, nested beyond the limit (a 200 KB frame of 100,000
// levels once crashed the program), led by a byte-order mark.
TEST_F(SocketTask, DeliversInboundTextsUpToFourMebibytesAndDropsTheRest) {
  // The limit of 4 * 1024 * 1024 bytes includes the quotes: 4,194,302 letters plus 2 reach it
  // exactly, and the next text, one letter longer, is dropped.
  const std::string largest = "\"" + std::string(4'194'302, 'x') + "\"";  // 4,194,304 bytes
  TestRelay relay([&](TestPeer& peer, int) {
    serve_login(peer);
    peer.send_text(largest);
    peer.send_text("\"" + std::string(4'194'303, 'y') + "\"");
    peer.send_text("not json");
    peer.send_text(std::string(100'000, '[') + std::string(100'000, ']'));
    peer.send_text("\xEF\xBB\xBF[3]");
    peer.send_binary("{\"binary\":true}");
    peer.send_text("[1,2]");
    peer.send_text("7");
    peer.send_text(R"({"type":"state"})");
    peer.hold();
  });
  connect(relay);
  // Four of the nine frames survive: the largest text, [1,2], 7 and the state object. Any JSON
  // value is delivered, not just objects. As the state is sent last, its arrival shows that the
  // dropped frames were already passed over.
  ASSERT_TRUE(eventually([&] { return wire().size() == 4; }));
  const auto payloads = wire();
  EXPECT_EQ(payloads[0].get_ref<const std::string&>().size(), 4'194'302u);
  EXPECT_EQ(payloads[1], nlohmann::json::array({1, 2}));
  EXPECT_EQ(payloads[2], 7);
  EXPECT_EQ(payloads[3], nlohmann::json({{"type", "state"}}));
  EXPECT_TRUE(has_sender());  // the connection stayed up
}

TEST_F(SocketTask, AnswersAPingWithItsPayload) {
  std::vector<std::string> pongs;
  TestRelay relay([&](TestPeer& peer, int) {
    serve_login(peer);
    peer.send_ping("p-1");
    // This text lets the test see that the client has got past the ping, since pongs themselves do
    // not show up in wire().
    peer.send_text("\"pinged\"");
    peer.read();  // "after": the pong was written before it
    pongs = peer.pongs();
  });
  connect(relay);
  // The pong is written before the reader moves on to the text that followed the ping.
  ASSERT_TRUE(eventually([&] { return wire().size() == 1; }));
  ASSERT_TRUE(socket_send("manager", *runtime_, "after"));
  ASSERT_TRUE(eventually([&] { return relay.finished() == 1; }));
  ASSERT_FALSE(pongs.empty());
  EXPECT_EQ(pongs.front(), "p-1");
}

// While the service reads nothing, texts pile up in the connection and then in the send queue,
// until socket_send refuses one. More than 64 are accepted because the task takes texts off the
// queue and hands them to the connection until its writes stall. Each accepted text must arrive,
// in order.
TEST_F(SocketTask, TheQueueFillsBehindAStalledConnectionAndDrainsInOrder) {
  Gate resume;
  std::atomic<int> expected{-1};
  std::vector<std::string> received;
  TestRelay relay([&](TestPeer& peer, int) {
    serve_login(peer);
    resume.wait();  // reads nothing until then: the client's writes stall
    while (static_cast<int>(received.size()) < expected.load()) {
      auto frame = peer.read();
      if (frame.kind != TestPeer::Frame::Text) break;
      // Only the start is kept, which is enough for the index and avoids holding every 256 KB text
      // a second time.
      received.push_back(frame.data.substr(0, 16));
    }
  });
  connect(relay);
  // Leaves 64 bytes for the rest of the array. Brackets, comma and quotes take 5 and the index at
  // most 4, so a text has at most 262,089 bytes and is never refused for its length.
  const std::string filler(256 * 1024 - 64, 'f');
  int accepted = 0;
  std::string refusal;
  for (int i = 0; i < 4000 && refusal.empty(); ++i) {
    auto sent = socket_send("manager", *runtime_, nlohmann::json::array({i, filler}));
    if (sent)
      ++accepted;
    else
      refusal = sent.error();
  }
  EXPECT_EQ(refusal, kQueueFullOrClosed);
  EXPECT_GT(accepted, 64);
  // Must be set before the gate opens, because the script reads it to know how many texts to wait
  // for; at -1 its loop would end at once.
  expected = accepted;
  resume.open();
  ASSERT_TRUE(eventually([&] { return relay.finished() == 1; }));
  ASSERT_EQ(static_cast<int>(received.size()), accepted);
  // rfind with position 0 tests for a prefix. The comma in it keeps index 1 from matching "[10,".
  for (int i = 0; i < accepted; ++i) EXPECT_EQ(received[i].rfind("[" + std::to_string(i) + ",", 0), 0u) << i;
}

TEST_F(SocketTask, TheServiceClosingTellsTheSessionWindowOnce) {
  TestRelay relay([&](TestPeer& peer, int) {
    serve_login(peer);
    peer.send_text(R"({"type":"state"})");
    peer.send_close("bye");
    peer.read();
  });
  connect(relay);
  // The end of the task is awaited first, so that the sender is already cleared and the notice
  // already emitted when they are checked. The state sent just before the close frame must still
  // come first.
  ASSERT_TRUE(eventually([&] { return tasks_ended_.load() == 1; }));
  EXPECT_FALSE(has_sender());
  const auto payloads = wire();
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[0], nlohmann::json({{"type", "state"}}));
  EXPECT_EQ(transport_closed_count(), 1);
  auto sent = socket_send("manager", *runtime_, nullptr);
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), kDisconnected);
}

// socket_close returns at once and empties the slot, while the task goes on to write q1, q2 and q3
// and then closes the websocket. The session window asked for this close, so it gets neither the
// late text nor a closed notice.
TEST_F(SocketTask, SocketCloseWritesWhatIsQueuedThenClosesSilently) {
  Gate go;
  std::vector<TestPeer::Frame> frames;
  TestRelay relay([&](TestPeer& peer, int) {
    serve_login(peer);
    // Holds the script until the close has been made, so "late" is certain to arrive afterwards.
    go.wait();
    peer.send_text(R"({"type":"late"})");  // arrives after the close: never delivered
    for (;;) {
      frames.push_back(peer.read());
      if (frames.back().kind != TestPeer::Frame::Text) break;
    }
  });
  connect(relay);
  for (const char* text : {"q1", "q2", "q3"}) ASSERT_TRUE(socket_send("manager", *runtime_, text));
  auto closed = socket_close("manager", *runtime_);
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed.value().is_null());
  EXPECT_FALSE(has_sender());
  go.open();
  ASSERT_TRUE(eventually([&] { return relay.finished() == 1 && tasks_ended_.load() == 1; }));
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].data, "\"q1\"");
  EXPECT_EQ(frames[1].data, "\"q2\"");
  EXPECT_EQ(frames[2].data, "\"q3\"");
  EXPECT_EQ(frames[3].kind, TestPeer::Frame::Closed);
  EXPECT_TRUE(wire().empty());
}

// The first connection stays open on the service's side while a second one takes its place. What
// the old one then sends belongs to an earlier generation and must not reach the window, and its
// end must neither emit a notice nor clear the new sender.
TEST_F(SocketTask, ASupersededConnectionDeliversNothingAndEndsSilently) {
  Gate second_open, first_end;
  TestRelay relay([&](TestPeer& peer, int index) {
    serve_login(peer);
    if (index == 0) {
      second_open.wait();
      peer.send_text(R"({"from":"old"})");
      first_end.wait();
      peer.send_close("");
      peer.read();
      return;
    }
    peer.send_text(R"({"from":"new"})");
    peer.hold();
  });
  connect(relay);
  // The first task is superseded: its queue is closed, so it closes its websocket.
  RelayConnectOptions opts = options();
  // The first task adds 1 when it ends and the second adds 100, so a total of exactly 1 shows that
  // the old task ended and the new one is still running.
  opts.on_task_end = [this] { tasks_ended_ += 100; };  // tell the second task apart
  auto reply = open(opts);
  ASSERT_TRUE(reply) << reply.error();
  ASSERT_TRUE(eventually([&] { return wire().size() == 1; }));
  // Opened only after the new connection has delivered its text, so the old one speaks while the
  // new one is in use.
  second_open.open();
  first_end.open();
  ASSERT_TRUE(eventually([&] { return tasks_ended_.load() == 1; }));
  EXPECT_EQ(wire(), std::vector<nlohmann::json>{nlohmann::json({{"from", "new"}})});
  EXPECT_TRUE(has_sender());  // the old task left the new connection's sender alone
  ASSERT_TRUE(socket_send("manager", *runtime_, "still-up"));
}

}  // namespace
}  // namespace nookling::testing

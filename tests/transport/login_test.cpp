// socket_open against a scripted service on 127.0.0.1: every failure of the login, and the
// login message itself.
#include "src/access/access_errors.h"
#include "src/transport/socket_texts.h"
#include "tests/transport/transport_fixture.h"

namespace nookling::testing {
namespace {

using access::kKeychainError;
using access::kNoDeviceKey;
using access::kProofInvalid;

class Login : public TransportTest {};

struct FailureCase {
  const char* name;
  std::function<void(TestPeer&)> script;
  std::string_view error;
  enum Record { Provisioned, NoCredential, BadKey, StoreFails } record = Provisioned;
  bool short_limits = false;  // the service never answers: cut the wait short
};

// Completes the websocket upgrade before `send` runs, so a case built on it fails at the first
// message and not at the connect.
void after_upgrade(TestPeer& peer, const std::function<void()>& send) {
  peer.accept();
  send();
  peer.hold();
}

// Each row pairs a peer script and a stored credential with the exact error text expected. A first
// message that is not JSON gives kProofInvalid, as does a challenge with a bad nonce, while valid
// JSON without the exact type "auth.challenge" gives kUpdateRequired. The type is compared with
// case: "Auth.Challenge" is refused.
TEST_F(Login, EveryFailureReturnsItsTextAndLeavesNoConnection) {
  const std::vector<FailureCase> cases = {
      {"no connection in time", [](TestPeer& p) { p.hold(); }, kConnectTimedOut, FailureCase::Provisioned, true},
      {"refused upgrade", [](TestPeer& p) { p.refuse_upgrade(); }, kConnectFailed},
      {"no first message", [](TestPeer& p) { after_upgrade(p, [] {}); }, kNetworkError, FailureCase::Provisioned, true},
      {"connection dropped", [](TestPeer& p) { p.accept(); p.drop(); }, kNetworkError},
      {"close frame without reason", [](TestPeer& p) { after_upgrade(p, [&] { p.send_close(""); }); }, kProofInvalid},
      {"ping first", [](TestPeer& p) { after_upgrade(p, [&] { p.send_ping(""); }); }, kProofInvalid},
      {"not JSON", [](TestPeer& p) { after_upgrade(p, [&] { p.send_text("auth.challenge"); }); }, kProofInvalid},
      {"binary, not UTF-8", [](TestPeer& p) { after_upgrade(p, [&] { p.send_binary("\xff\xfe"); }); }, kProofInvalid},
      {"JSON array", [](TestPeer& p) { after_upgrade(p, [&] { p.send_text(R"(["auth.challenge"])"); }); }, access::kUpdateRequired},
      {"type in other case",
       [](TestPeer& p) { after_upgrade(p, [&] { p.send_text(R"({"type":"Auth.Challenge","nonce":")" + kNonce + "\"}"); }); },
       access::kUpdateRequired},
      {"type missing", [](TestPeer& p) { after_upgrade(p, [&] { p.send_text(R"({"nonce":")" + kNonce + "\"}"); }); },
       access::kUpdateRequired},
      {"numeric nonce", [](TestPeer& p) { after_upgrade(p, [&] { p.send_text(R"({"type":"auth.challenge","nonce":12})"); }); },
       kProofInvalid},
      {"nonce missing", [](TestPeer& p) { after_upgrade(p, [&] { p.send_text(R"({"type":"auth.challenge"})"); }); },
       kProofInvalid},
      {"nonce of 63 digits", [](TestPeer& p) { after_upgrade(p, [&] { p.send_challenge(kNonce.substr(1)); }); },
       kProofInvalid},
      {"nonce with a sign", [](TestPeer& p) { after_upgrade(p, [&] { p.send_challenge("+" + kNonce.substr(1)); }); },
       kProofInvalid},
      {"no device key", [](TestPeer& p) { after_upgrade(p, [&] { p.send_challenge(kNonce); }); }, kNoDeviceKey,
       FailureCase::NoCredential},
      {"bad key document", [](TestPeer& p) { after_upgrade(p, [&] { p.send_challenge(kNonce); }); }, kKeychainError,
       FailureCase::BadKey},
      {"store failure", [](TestPeer& p) { p.hold(); }, kKeychainError, FailureCase::StoreFails},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRelay relay([&](TestPeer& peer, int) { c.script(peer); });
    // A new store for each case keeps the credential or the forced failure of one row from
    // reaching the next.
    store_ = std::make_shared<access::MemoryCredentialStore>();
    switch (c.record) {
      case FailureCase::Provisioned: use_server(relay.server()); break;
      case FailureCase::NoCredential: use_server(relay.server(), false, std::nullopt, false); break;
      case FailureCase::BadKey:
        use_server(relay.server(), false, nlohmann::json{{"privateKey", "302e020100"}, {"token", "t"}});
        break;
      case FailureCase::StoreFails:
        use_server(relay.server());
        store_->set_failure("no session bus");
        break;
    }
    shell_.clear_events();
    RelayConnectOptions opts = options();
    // Both limits are cut because the two rows that set this wait at different points: one before
    // the upgrade, the other after it for a first message.
    if (c.short_limits) opts.connect_limit = opts.first_message_limit = std::chrono::milliseconds(200);
    auto reply = open(opts);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.error);
    EXPECT_FALSE(has_sender());
    // The count is 1 in each pass, not a running total. A failed open still uses up a generation,
    // even when the credential store is what failed.
    EXPECT_EQ(runtime_->link.generation.load(), 1u);
    // The login failed before a socket task took over the connection, so no task can have ended
    // and no event reaches a window.
    EXPECT_EQ(tasks_ended_.load(), 0);
    EXPECT_TRUE(shell_.events().empty());
  }
}

// A refused connection and an address that cannot be used give the same error text. The list
// covers a port nobody listens on, a scheme other than http, a missing host, and port 99999, which
// is above the largest port, 65535.
TEST_F(Login, UnusableAddressesFailToConnect) {
  const ClosedPort closed;
  for (const std::string& server : {"http://127.0.0.1:" + std::to_string(closed.port()), std::string("ftp://127.0.0.1"),
                                   std::string("http://"), std::string("http://127.0.0.1:99999")}) {
    SCOPED_TRACE(server);
    use_server(server);
    auto reply = open();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), kConnectFailed);
  }
}

// The caller's label must match exactly, so "Manager" is refused like "panel" and "pet". The
// refusal comes before the generation advances: it stays at 1, the running connection keeps its
// sender, and the service sees no second connection.
TEST_F(Login, OnlyTheSessionWindowMayOpen) {
  // Declared before the relay because the script waits on it; locals are destroyed in reverse
  // order, so the gate outlives the relay.
  Gate done;
  TestRelay relay([&](TestPeer& peer, int) {
    serve_login(peer);
    done.wait();
  });
  use_server(relay.server());
  ASSERT_TRUE(open());
  for (const char* caller : {"panel", "pet", "Manager"}) {
    auto reply = open(options(), caller);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), kManagerOnly);
  }
  EXPECT_EQ(runtime_->link.generation.load(), 1u);
  EXPECT_TRUE(has_sender());
  EXPECT_EQ(relay.accepted(), 1);
  done.open();
}

TEST_F(Login, WritesTheSignedLoginAndHandsTheConnectionToTheSocketTask) {
  // `got_login` tells the test that `raw` has been filled by the script, and must be waited for
  // before `raw` is read. `verdict` holds back the service's answer so that the test can see
  // open() succeed without it.
  Gate verdict, got_login;
  std::string raw;
  TestRelay relay([&](TestPeer& peer, int) {
    serve_login(peer, &raw);
    got_login.open();
    verdict.wait();
    peer.send_text(R"({"type":"result","rid":"auth","ok":true})");
    peer.read();
  });
  use_server(relay.server(), /*hidden=*/true);
  auto reply = open();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE(reply.value().is_null());
  EXPECT_TRUE(has_sender());
  EXPECT_TRUE(wire().empty());  // the command settles before the service's verdict

  got_login.wait();
  const auto login = nlohmann::json::parse(raw);
  const std::string signature = login.at("signature").get<std::string>();
  // The signature is taken from the message itself, since this line checks the exact bytes around
  // it: compact JSON with sorted keys. Whether the signature is right is checked separately
  // against the public key. "receive" is false because the server was set up as hidden.
  EXPECT_EQ(raw, R"({"op":"auth","platform":"linux-x86_64","protocol":7,"receive":false,"rid":"auth","signature":")" +
                     signature + R"(","token":"tok-1","version":"0.8.4"})");
  EXPECT_TRUE(access::verify_challenge_signature(key_.public_key, kNonce, signature));

  verdict.open();
  // The verdict passes through the socket task like any other inbound text, so it arrives some
  // time after the gate opens and has to be polled for.
  ASSERT_TRUE(eventually([&] { return wire().size() == 1; }));
  EXPECT_EQ(wire()[0], nlohmann::json::parse(R"({"type":"result","rid":"auth","ok":true})"));
}

// The challenge may arrive as the payload of a ping, which is read by the same rules as a text; an
// empty ping fails the login in the table above. The stored record has no "token" key, and the
// login then carries an explicit null instead of leaving the key out.
TEST_F(Login, TakesAPingThatCarriesTheChallengeAndAMissingTokenAsNull) {
  std::string raw;
  TestRelay relay([&](TestPeer& peer, int) {
    peer.accept();
    peer.send_ping(nlohmann::json{{"type", "auth.challenge"}, {"nonce", kNonce}}.dump());
    peer.read_login(&raw);
    peer.send_text(R"({"type":"state"})");
    peer.read();
  });
  use_server(relay.server(), false,
             nlohmann::json{{"privateKey", access::encode_hex(access::encode_device_key(key_))}});
  auto reply = open();
  ASSERT_TRUE(reply) << reply.error();
  ASSERT_TRUE(eventually([&] { return wire().size() == 1; }));
  EXPECT_EQ(wire()[0], nlohmann::json({{"type", "state"}}));
  const auto login = nlohmann::json::parse(raw);
  EXPECT_TRUE(login.at("token").is_null());
  EXPECT_EQ(login.at("receive"), true);
}

TEST_F(Login, ASocketCloseDuringTheConnectReplacesTheAttempt) {
  Gate accepted, go;
  // `accepted` opens once the service has the connection but before it answers the upgrade, so the
  // close falls in the middle of the connect. Only after `go` does the service finish the upgrade
  // and send a valid challenge, which the replaced attempt must not use.
  TestRelay relay([&](TestPeer& peer, int) {
    accepted.open();
    go.wait();
    peer.accept();
    peer.send_challenge(kNonce);
    peer.hold();
  });
  use_server(relay.server());
  RelayConnectOptions opts = options();
  // The connect is held up on purpose while the gates are worked. A long limit makes sure the
  // attempt ends as replaced and not as timed out.
  opts.connect_limit = std::chrono::seconds(30);
  auto promise = std::make_shared<std::promise<Reply>>();
  // socket_open is called directly because the test must act before the reply comes. The promise
  // is shared so that the callback can be copied and stays valid even if an ASSERT ends the test
  // early.
  socket_open("manager", shell_, *async_, runtime_, opts, [promise](Reply r) { promise->set_value(r); });
  accepted.wait();
  ASSERT_TRUE(socket_close("manager", *runtime_));
  go.open();
  auto reply = promise->get_future().get();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), kConnectionReplaced);
  EXPECT_FALSE(has_sender());
  EXPECT_TRUE(shell_.events().empty());
}

// The attempt checks the generation again just before it stores its sender: a close that
// comes after the login message was written must not leave this connection in the slot.
TEST_F(Login, ASocketCloseAfterTheLoginWasWrittenKeepsTheSlotEmpty) {
  TestRelay relay([&](TestPeer& peer, int) {
    serve_login(peer);
    // Sent right after the login, so it would show up in wire() if a socket task were started for
    // this connection in spite of the close.
    peer.send_text(R"({"type":"state"})");
    peer.hold();
  });
  use_server(relay.server());
  RelayConnectOptions opts = options();
  // The hook runs inside the attempt, after the login is written and before the sender is stored,
  // which places the close exactly in that gap without relying on timing.
  opts.after_login_written = [this] { ASSERT_TRUE(socket_close("manager", *runtime_)); };
  auto reply = open(opts);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), kConnectionReplaced);
  EXPECT_FALSE(has_sender());
  auto sent = socket_send("manager", *runtime_, {{"op", "ping"}});
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), kDisconnected);
  EXPECT_EQ(tasks_ended_.load(), 0);
  EXPECT_TRUE(wire().empty());
}

// The first connection logs in and the second has its upgrade refused. Opening retires the old
// connection before the outcome of the new one is known, so the failed attempt leaves no sender
// and socket_send reports kDisconnected. The retired task ends without a closed notice, because
// its connection was replaced and not lost.
TEST_F(Login, ANewOpenRetiresTheRunningConnectionEvenWhenItFails) {
  TestRelay relay([&](TestPeer& peer, int index) {
    if (index == 0) {
      serve_login(peer);
      // Ends once the client closes: the retired task still closes its websocket.
      while (peer.read().kind != TestPeer::Frame::Closed) {
      }
      return;
    }
    peer.refuse_upgrade();
  });
  use_server(relay.server());
  ASSERT_TRUE(open());
  auto second = open();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), kConnectFailed);
  auto sent = socket_send("manager", *runtime_, nlohmann::json::object());
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), kDisconnected);
  ASSERT_TRUE(eventually([&] { return tasks_ended_.load() == 1; }));
  EXPECT_EQ(transport_closed_count(), 0);
}

}  // namespace
}  // namespace nookling::testing

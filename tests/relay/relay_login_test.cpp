// The challenge and login over a real websocket.
#include <gtest/gtest.h>

#include "relay/core/random_ids.h"
#include "relay/core/text_rules.h"
#include "relay_fixture.h"
#include "src/access/device_key.h"
#include "src/access/hex.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using Login = testing::RelayServerFixture;
using testing::Device;

// The nonce has to be read first because the login message is built from it. After that the two
// receive calls take the frames as they arrive, so a state that overtook the result would fail the
// test.
TEST_F(Login, AGoodSignatureLogsInAndTheFirstStateFollows) {
  auto device = provision("qa-a");
  auto client = connect();
  auto nonce = client->challenge();
  ASSERT_TRUE(nonce) << nonce.error();
  EXPECT_TRUE(is_hex_digits(nonce.value(), 64));
  ASSERT_TRUE(client->send(auth_message(device.record, nonce.value(), false)));

  auto result = client->receive();
  ASSERT_TRUE(result) << result.error();
  // The whole object is compared, so a successful login may carry no further member, not even the
  // traceId that a refusal has.
  EXPECT_EQ(result.value(), (json{{"type", "result"}, {"rid", "auth"}, {"ok", true}}));
  auto state = client->receive();
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(state.value()["type"], "state");
  EXPECT_EQ(state.value()["dnd"], false);
  EXPECT_EQ(state.value()["receive"], false);  // as the login said
  EXPECT_EQ(state.value()["profile"]["nickname"], "小云朵");
  EXPECT_EQ(state.value()["days"], json::array());
  EXPECT_EQ(state.value()["peerOnline"], false);
  // An unpaired device gets no paired member at all, and the pairing tests wait for that member to
  // appear or vanish.
  EXPECT_FALSE(state.value().contains("paired"));
}

TEST_F(Login, EveryConnectionGetsItsOwnNonce) {
  auto a = connect();
  auto b = connect();
  EXPECT_NE(a->challenge().value(), b->challenge().value());
}

// One refused login. The message is a function because the device and the nonce exist only once
// the test runs, long after the cases are listed. PrintTo lets a failure show the case's name
// instead of its raw bytes.
struct BadLogin {
  const char* name;
  std::function<json(const Device&, const std::string& nonce)> message;
  const char* code;
  friend void PrintTo(const BadLogin& c, std::ostream* os) { *os << c.name; }
};

// A good login message with one member changed.
std::function<json(const Device&, const std::string&)> altered(const char* member, json value) {
  // Both arguments are captured by copy since the function outlives this call. Assignment replaces
  // a member that exists, such as protocol, and adds one that does not, such as admin. Passing
  // nullptr leaves token present with a null value.
  return [member, value](const Device& d, const std::string& n) {
    auto m = auth_message(d.record, n);
    m[member] = value;
    return m;
  };
}

// The hexadecimal key document of a key pair the service has never seen.
std::string fresh_key_document() {
  // EXPECT is used because ASSERT cannot return from a function that yields a string, and the
  // conditional keeps value() from being called on a failed result.
  auto key = access::generate_device_key();
  EXPECT_TRUE(key) << key.error();
  return key ? access::encode_hex(access::encode_device_key(key.value())) : std::string();
}

class LoginRefusal : public testing::RelayServerFixture, public ::testing::WithParamInterface<BadLogin> {};

// Runs once per BadLogin against its own server fixture, with a device that could have logged in,
// so the refusal comes from what the case changed. The answer is read before the closing is
// checked: the code must reach the client before the connection ends.
TEST_P(LoginRefusal, IsAnsweredWithACodeAndATraceAndTheConnectionEnds) {
  auto device = provision("qa-a");
  auto client = connect();
  auto nonce = client->challenge();
  ASSERT_TRUE(nonce);
  ASSERT_TRUE(client->send_text(GetParam().message(device, nonce.value()).dump()));
  auto result = client->receive();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value()["type"], "result");
  EXPECT_EQ(result.value()["rid"], "auth");
  EXPECT_EQ(result.value()["ok"], false);
  EXPECT_EQ(result.value()["error"], GetParam().code);
  EXPECT_TRUE(is_uuid(result.value().value("traceId", "")));
  EXPECT_TRUE(client->closed_by_server());
}

// A malformed signature gets its own code, while a well-formed one that does not match is
// UNAUTHORIZED. The last argument turns each name into part of the test's name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginRefusal,
    ::testing::Values(
        BadLogin{"signature_of_another_nonce",
                 [](const Device& d, const std::string&) { return auth_message(d.record, random_hex(32)); },
                 "UNAUTHORIZED"},
        BadLogin{"another_devices_key",
                 [](const Device& d, const std::string& n) {
                   // The token stays that of a known device and only the key differs; the next
                   // case does the reverse. Both get the same code, so the answer does not tell
                   // which half was wrong.
                   json stranger = d.record;
                   stranger["privateKey"] = fresh_key_document();
                   return auth_message(stranger, n);
                 },
                 "UNAUTHORIZED"},
        BadLogin{"unknown_device",
                 [](const Device& d, const std::string& n) {
                   json unknown = d.record;
                   unknown["token"] = random_hex(32);
                   return auth_message(unknown, n);
                 },
                 "UNAUTHORIZED"},
        BadLogin{"no_token",
                 altered("token", nullptr),
                 "UNAUTHORIZED"},
        BadLogin{"signature_not_hex",
                 altered("signature", std::string(128, 'z')),
                 "PROOF_INVALID"},
        BadLogin{"older_protocol",
                 altered("protocol", 6),
                 "UPDATE_REQUIRED"},
        BadLogin{"extra_member",
                 altered("admin", true),
                 "INVALID"},
        BadLogin{"request_before_login",
                 [](const Device&, const std::string&) { return json{{"op", "pair.create"}, {"rid", "r1"}}; },
                 "INVALID"}),
    [](const auto& info) { return std::string(info.param.name); });

// The request on the second connection shows that ending the old session did not take the new one,
// which belongs to the same device, down with it.
TEST_F(Login, ANewLoginOfTheSameDeviceEndsTheOldSession) {
  auto device = provision("qa-a");
  auto first = log_in(device);
  auto second = log_in(device);
  EXPECT_TRUE(first->closed_by_server());
  auto answer = second->request({{"op", "dnd.set"}, {"value", true}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer.value()["ok"], true);
}

TEST_F(Login, OnlyTheWebsocketPathIsServed) {
  boost::asio::io_context io;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws(io);
  // This connect throws on failure, so an error in ec below can come only from the handshake on
  // the wrong path.
  ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), server_->port()});
  boost::beast::error_code ec;
  ws.handshake("127.0.0.1", "/other", ec);
  EXPECT_TRUE(ec);
}

}  // namespace
}  // namespace nookling::relay

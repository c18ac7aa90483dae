// Pairing two devices, and the presence and status each partner sees of the other.
#include <gtest/gtest.h>

#include "relay_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using Pairing = testing::RelayServerFixture;

// Folds an answer into one string so that a single comparison covers every outcome: a transport
// failure, "ok", or the error code. A missing ok counts as a refusal, and a refusal without a code
// becomes "?". For example, {"ok": false, "error": "PAIRED"} gives "PAIRED".
std::string error_of(const Expected<json>& answer) {
  if (!answer) return "transport: " + answer.error();
  return answer.value().value("ok", false) ? "ok" : answer.value().value("error", "?");
}

// Walks the whole handshake: the owner asks for a code, the requester sends it, both get the
// pending request, and the owner confirms. Each step takes the code or id it needs from a frame
// the step before produced, so the order is fixed.
TEST_F(Pairing, CodeRequestAndConfirmationPairBothDevices) {
  auto a = provision("qa-a"), b = provision("qa-b");
  auto owner = log_in(a), requester = log_in(b);

  ASSERT_EQ(error_of(owner->request({{"op", "pair.create"}})), "ok");
  auto code = owner->expect("pair.code");
  ASSERT_TRUE(code);
  // The code stays a string because leading zeros belong to it.
  std::string digits = code.value()["code"];
  EXPECT_EQ(digits.size(), 8u);
  EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_GT(code.value()["expires"].get<std::int64_t>(), system_now());

  ASSERT_EQ(error_of(requester->request({{"op", "pair.request"}, {"code", digits}})), "ok");
  auto mine = owner->expect("pair.pending").value();
  auto theirs = requester->expect("pair.pending").value();
  EXPECT_EQ(mine["request"]["role"], "owner");
  EXPECT_NE(theirs["request"]["role"], "owner");
  // Both sides hold the same id, so the requester's confirmation below is refused for who sends it
  // and not for what it names. That refusal must also leave the request standing, since the owner
  // then confirms the same id.
  EXPECT_EQ(mine["request"]["id"], theirs["request"]["id"]);
  EXPECT_EQ(mine["request"]["phrase"], theirs["request"]["phrase"]);
  EXPECT_FALSE(owner->expect("pair.code").value().contains("code"));  // a code serves one request

  // Only the owner confirms.
  EXPECT_EQ(error_of(requester->request({{"op", "pair.confirm"}, {"requestId", theirs["request"]["id"]}})), "INVALID");
  ASSERT_EQ(error_of(owner->request({{"op", "pair.confirm"}, {"requestId", mine["request"]["id"]}})), "ok");
  // The end of a request is told by a pair.pending frame without a request member.
  EXPECT_FALSE(owner->expect("pair.pending").value().contains("request"));
  EXPECT_FALSE(requester->expect("pair.pending").value().contains("request"));
  // The predicate passes over states from before the pairing, such as the one that follows the
  // login, which have no paired member.
  auto owner_state = state_where(*owner, [](const json& s) { return s.contains("paired"); });
  auto requester_state = state_where(*requester, [](const json& s) { return s.contains("paired"); });
  EXPECT_EQ(owner_state["paired"]["id"], requester_state["paired"]["id"]);
  // The pairing's id is shared, while peerId is crossed: each side is given the other's device id.
  EXPECT_EQ(owner_state["paired"]["peerId"], b.id);
  EXPECT_EQ(requester_state["paired"]["peerId"], a.id);
  EXPECT_EQ(owner_state["peerOnline"], true);
  EXPECT_EQ(owner_state["peerAvailable"], true);
  EXPECT_EQ(owner_state["peerProfile"]["nickname"], "小云朵");

  // Paired devices cannot pair again.
  EXPECT_EQ(error_of(owner->request({{"op", "pair.create"}})), "PAIRED");
}

// The order matters: the first two attempts must be refused without using up the code, because the
// third succeeds with it.
TEST_F(Pairing, BadCodesAndBusyDevicesAreRefused) {
  auto a = provision("qa-a"), b = provision("qa-b"), c = provision("dev-a");
  auto owner = log_in(a), requester = log_in(b), third = log_in(c);
  ASSERT_EQ(error_of(owner->request({{"op", "pair.create"}})), "ok");
  std::string digits = owner->expect("pair.code").value()["code"];
  std::string wrong = digits == "00000000" ? "11111111" : "00000000";
  // A wrong code gets the same answer as one that has lapsed, so a guesser cannot tell the two
  // apart.
  EXPECT_EQ(error_of(requester->request({{"op", "pair.request"}, {"code", wrong}})), "CODE_EXPIRED");
  EXPECT_EQ(error_of(owner->request({{"op", "pair.request"}, {"code", digits}})), "INVALID");
  ASSERT_EQ(error_of(requester->request({{"op", "pair.request"}, {"code", digits}})), "ok");
  // While a request waits, neither side starts another.
  EXPECT_EQ(error_of(requester->request({{"op", "pair.create"}})), "WAITING");
  // The third device is there to supply a live code of someone else's. With it, the owner's
  // WAITING can only come from the request already pending.
  ASSERT_EQ(error_of(third->request({{"op", "pair.create"}})), "ok");
  std::string third_code = third->expect("pair.code").value()["code"];
  EXPECT_EQ(error_of(owner->request({{"op", "pair.request"}, {"code", third_code}})), "WAITING");
  // Nobody but the owner may reject.
  std::string request_id = owner->expect("pair.pending").value()["request"]["id"];
  // The id is the right one, so the refusal is due to the sender having no part in the request.
  EXPECT_EQ(error_of(third->request({{"op", "pair.reject"}, {"requestId", request_id}})), "INVALID");
  // A request that still waits for its answer is not yet a pairing to revoke.
  EXPECT_EQ(error_of(owner->request({{"op", "pair.revoke"}})), "NOT_PAIRED");
}

// A wrong code that is not the live one (the live one is returned for the last attempt).
std::string wrong_code(const std::string& live, int n) {
  // Pads n to eight digits, so 105 becomes "00000105". Should that be the live code, "99999999"
  // takes its place, which the small numbers used in this file never produce themselves. The
  // result is copied into a string before the buffer goes away.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08d", n);
  return digits == live ? "99999999" : digits;
}

TEST_F(Pairing, GuessingCodesIsLockedOutPerDeviceAndPerAddress) {
  // Counts and times come from the fixture's limits, so the loops below follow them when they
  // change.
  const RelayLimits& limits = limits_;
  auto owner_device = provision("qa-owner");
  auto owner = log_in(owner_device);
  ASSERT_EQ(error_of(owner->request({{"op", "pair.create"}})), "ok");
  std::string live = fresh_code(*owner);

  // One device runs out of attempts; reconnecting does not give it new ones, and once locked
  // even the right code is refused, so the lock tells nothing about the code.
  auto guesser_device = provision("qa-guesser");
  auto guesser = log_in(guesser_device);
  // Every attempt up to the limit is still answered as a wrong code, and the one after it is the
  // first to be locked out. With a limit of 5, attempts 0 to 4 give CODE_EXPIRED and the sixth
  // gives RATE_LIMIT.
  for (int i = 0; i < limits.pairing_failures_per_device; ++i)
    ASSERT_EQ(error_of(guesser->request({{"op", "pair.request"}, {"code", wrong_code(live, i)}})), "CODE_EXPIRED");
  EXPECT_EQ(error_of(guesser->request({{"op", "pair.request"}, {"code", live}})), "RATE_LIMIT");
  guesser = log_in(guesser_device);
  EXPECT_EQ(error_of(guesser->request({{"op", "pair.request"}, {"code", live}})), "RATE_LIMIT");

  // Other devices from the same address share the address's attempts.
  int spent = limits.pairing_failures_per_device;
  // The count starts with the guesser's failures, made from the same address. No helper goes past
  // its own limit, so each refusal stays CODE_EXPIRED until the address is used up. With limits of
  // 5 and 12, the first helper brings the count from 5 to 10 and the second stops at 12. The two
  // attempts refused with RATE_LIMIT are left out; if the relay counted them, the last helper
  // would be locked early.
  for (int d = 0; spent < limits.pairing_failures_per_address; ++d) {
    auto helper = log_in(provision("qa-helper-" + std::to_string(d)));
    for (int i = 0; i < limits.pairing_failures_per_device && spent < limits.pairing_failures_per_address; ++i, ++spent)
      ASSERT_EQ(error_of(helper->request({{"op", "pair.request"}, {"code", wrong_code(live, 100 + spent)}})),
                "CODE_EXPIRED");
  }
  // This device has no failures of its own, so only the address's lock can refuse it.
  auto fresh = log_in(provision("qa-fresh"));
  EXPECT_EQ(error_of(fresh->request({{"op", "pair.request"}, {"code", live}})), "RATE_LIMIT");

  // After the lock-out time a new code can be used again.
  shift_clock(limits.pairing_lockout_ms);
  ASSERT_EQ(error_of(owner->request({{"op", "pair.create"}})), "ok");
  live = fresh_code(*owner);
  // The guesser was locked both as a device and through its address, so success here shows that
  // both locks have ended.
  EXPECT_EQ(error_of(guesser->request({{"op", "pair.request"}, {"code", live}})), "ok");
}

TEST_F(Pairing, ACodeLapses) {
  auto a = provision("qa-a"), b = provision("qa-b");
  auto owner = log_in(a), requester = log_in(b);
  ASSERT_EQ(error_of(owner->request({{"op", "pair.create"}})), "ok");
  std::string digits = owner->expect("pair.code").value()["code"];
  // Eleven minutes, 660,000 ms. The code is right and its owner is still connected, which leaves
  // its age as the only ground for refusal.
  shift_clock(11 * 60 * 1000);
  EXPECT_EQ(error_of(requester->request({{"op", "pair.request"}, {"code", digits}})), "CODE_EXPIRED");
}

TEST_F(Pairing, RejectingAndCancellingTellBothSides) {
  auto a = provision("qa-a"), b = provision("qa-b");
  auto owner = log_in(a), requester = log_in(b);
  // Both endings run on the same two connections, so the second round also shows that a rejected
  // request leaves both devices free to pair again.
  for (const char* ending : {"reject", "cancel"}) {
    ASSERT_EQ(error_of(owner->request({{"op", "pair.create"}})), "ok");
    // In the second round a pair.code frame without a code, sent when the first code was used, may
    // still be unread, so the next such frame need not hold the new code.
    std::string digits = fresh_code(*owner);
    ASSERT_EQ(error_of(requester->request({{"op", "pair.request"}, {"code", digits}})), "ok");
    std::string id = owner->expect("pair.pending").value()["request"]["id"];
    // Takes the frame that announced the request, so that the next pair.pending is the one that
    // ends it.
    ASSERT_TRUE(requester->expect("pair.pending"));
    if (std::string(ending) == "reject") {
      ASSERT_EQ(error_of(owner->request({{"op", "pair.reject"}, {"requestId", id}})), "ok");
      EXPECT_EQ(requester->expect("pair.pending").value().value("reason", ""), "rejected");
    } else {
      // The refused cancel must leave the request in place, since the requester cancels it on the
      // next line.
      EXPECT_EQ(error_of(owner->request({{"op", "pair.cancel"}})), "INVALID");  // the owner did not ask
      ASSERT_EQ(error_of(requester->request({{"op", "pair.cancel"}})), "ok");
      EXPECT_FALSE(requester->expect("pair.pending").value().contains("request"));
    }
    EXPECT_FALSE(owner->expect("pair.pending").value().contains("request"));
  }
}

TEST_F(Pairing, ARequestLapsesAndBothSidesHear) {
  auto a = provision("qa-a"), b = provision("qa-b");
  auto owner = log_in(a), requester = log_in(b);
  ASSERT_EQ(error_of(owner->request({{"op", "pair.create"}})), "ok");
  std::string digits = owner->expect("pair.code").value()["code"];
  ASSERT_EQ(error_of(requester->request({{"op", "pair.request"}, {"code", digits}})), "ok");
  // Both announcements are read before the clock moves; otherwise they would be taken for the
  // expiry frames, which carry the reason. Neither side sends anything after the shift, so those
  // frames come from the relay unasked.
  ASSERT_TRUE(owner->expect("pair.pending"));
  ASSERT_TRUE(requester->expect("pair.pending"));
  shift_clock(6 * 60 * 1000);  // the sweep runs every second
  EXPECT_EQ(owner->expect("pair.pending").value().value("reason", ""), "expired");
  EXPECT_EQ(requester->expect("pair.pending").value().value("reason", ""), "expired");
}

TEST_F(Pairing, RevokingDissolvesThePairForBoth) {
  auto a = provision("qa-a"), b = provision("qa-b");
  auto first = log_in(a), second = log_in(b);
  pair(*first, *second);
  ASSERT_EQ(error_of(second->request({{"op", "pair.revoke"}})), "ok");
  // The side that revoked is told in the same way as its partner, so both go through the same
  // checks.
  for (RelayClient* side : {first.get(), second.get()}) {
    EXPECT_TRUE(side->expect("pair.revoked"));
    // The returned state is not needed; the call is there to wait for one without a pairing.
    state_where(*side, [](const json& s) { return !s.contains("paired"); });
  }
}

// Each change made by the second device is awaited on the first before the next is made. Without
// that, a predicate such as peerAvailable == true could match a state from before the change.
TEST_F(Pairing, PartnersSeeEachOthersPresenceAndStatus) {
  auto a = provision("qa-a"), b = provision("qa-b");
  auto first = log_in(a), second = log_in(b);
  pair(*first, *second);

  ASSERT_EQ(error_of(second->request({{"op", "dnd.set"}, {"value", true}})), "ok");
  // Do not disturb makes the partner unavailable but not offline; the two flags are separate.
  state_where(*first, [](const json& s) { return s["peerOnline"] == true && s["peerAvailable"] == false; });
  EXPECT_EQ(state_where(*second, [](const json& s) { return s["dnd"] == true; })["dnd"], true);
  ASSERT_EQ(error_of(second->request({{"op", "dnd.set"}, {"value", false}})), "ok");
  state_where(*first, [](const json& s) { return s["peerAvailable"] == true; });

  // The name has spaces around it and no avatar is given, so the state seen by the partner shows
  // the trimming and the default avatar.
  json profile = {{"nickname", "  阿树 "}, {"color", "sage"}, {"mood", "happy"}, {"activity", "focus"}};
  ASSERT_EQ(error_of(second->request({{"op", "profile.set"}, {"profile", profile}, {"duration", 30}})), "ok");
  auto seen = state_where(*first, [](const json& s) { return s["peerProfile"]["nickname"] == "阿树"; });
  EXPECT_EQ(seen["peerProfile"]["avatar"], "cloud");
  EXPECT_EQ(seen["peerProfile"]["mood"], "happy");
  // Comparing with the real time works only because the relay's clock has not been shifted yet in
  // this test.
  EXPECT_GT(seen["peerProfile"]["expires"].get<std::int64_t>(), system_now());

  // A busy partner takes no instant actions; the busy spell lapses after its hour.
  ASSERT_EQ(error_of(second->request({{"op", "profile.quick"}, {"activity", "meeting"}})), "ok");
  state_where(*first, [](const json& s) { return s["peerProfile"]["activity"] == "meeting" && s["peerAvailable"] == false; });
  // Sixty-one minutes, one past the hour. The new state arrives without a request. The activity
  // becomes free and does not return to the focus set before the meeting.
  shift_clock(61 * 60 * 1000);
  auto lapsed = state_where(*first, [](const json& s) { return s["peerAvailable"] == true; });
  EXPECT_EQ(lapsed["peerProfile"]["activity"], "free");
  EXPECT_EQ(lapsed["peerProfile"]["mood"], "normal");

  ASSERT_EQ(error_of(second->request({{"op", "receive.set"}, {"value", false}})), "ok");
  state_where(*first, [](const json& s) { return s["peerAvailable"] == false; });

  // Dropping the client ends its connection, but the pairing outlives it: the device logs in again
  // below and is seen online without pairing anew.
  second.reset();  // the partner goes away
  state_where(*first, [](const json& s) { return s["peerOnline"] == false; });
  // The client needs a name to stay connected to the end of the test; a temporary would be gone
  // before the partner's state is awaited.
  auto back = log_in(b);
  state_where(*first, [](const json& s) { return s["peerOnline"] == true; });
}

}  // namespace
}  // namespace nookling::relay

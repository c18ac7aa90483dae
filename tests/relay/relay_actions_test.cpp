// Instant actions and letters between partners, with their receipts.
#include <gtest/gtest.h>

#include "relay/actions/instant_actions.h"
#include "relay/core/random_ids.h"
#include "relay_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;

// Runs two paired clients against a relay server and follows actions from one to the other. A
// request goes out through send_action or the client itself, outcome reduces its answer to one
// word, and expect then picks up what the relay pushed to either side. Instant kinds such as hug,
// pat and poke are answered "accepted" and pushed live, while note, note_reply and drawing are
// answered "stored" and reach the partner through letters.sync. Derived fixtures lower a limit
// before the shared SetUp runs. One test leaves the server out and works on the InstantActions
// store directly.
class Actions : public testing::RelayServerFixture {
 protected:
  void SetUp() override {
    RelayServerFixture::SetUp();
    a_ = provision("qa-a");
    b_ = provision("qa-b");
    sender_ = log_in(a_);
    partner_ = log_in(b_);
    pair_id_ = pair(*sender_, *partner_);
  }
  testing::Device a_, b_;
  // Resetting one of these drops its connection, which is how a test takes a partner offline.
  std::unique_ptr<RelayClient> sender_, partner_;
  std::string pair_id_;
};

// Folds an answer into one comparable string. A transport failure keeps its error behind a prefix,
// a success gives its phase, or "ok" when it has none, and a refusal gives its code: {"ok": false,
// "error": "INVALID"} becomes "INVALID".
std::string outcome(const Expected<json>& answer) {
  if (!answer) return "transport: " + answer.error();
  return answer.value().value("ok", false) ? answer.value().value("phase", "ok") : answer.value().value("error", "?");
}

// Members of extra are merged last, so one named op, id or kind would replace the default. After a
// transport failure the object has neither phase nor error; looking one up yields null, so a
// comparison fails instead of throwing.
json send_action(RelayClient& client, const std::string& id, const std::string& kind, json extra = json::object()) {
  json request = {{"op", "action.send"}, {"id", id}, {"kind", kind}};
  request.update(extra);
  auto answer = client.request(request);
  return answer ? answer.value() : json{{"transport", answer.error()}};
}

TEST_F(Actions, AnInstantActionIsDeliveredLiveAndItsReceiptsTravelBack) {
  std::string id = random_uuid();
  json answer = send_action(*sender_, id, "hug");
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["phase"], "accepted");

  auto received = partner_->expect("action.received");
  ASSERT_TRUE(received) << received.error();
  const json& action = received.value()["action"];
  EXPECT_EQ(action["id"], id);
  EXPECT_EQ(action["pairId"], pair_id_);
  EXPECT_EQ(action["kind"], "hug");
  EXPECT_GT(action["expires"].get<std::int64_t>(), action["at"].get<std::int64_t>());
  // An action without a text leaves the member out instead of sending it empty.
  EXPECT_FALSE(action.contains("text"));

  // Each phase is acknowledged and awaited in turn, so a receipt is matched to the acknowledgement
  // that caused it. Comparing the whole object also shows that the receipt carries nothing besides
  // type, id and phase.
  for (const char* phase : {"received", "shown"}) {
    EXPECT_EQ(outcome(partner_->request({{"op", "action.ack"}, {"id", id}, {"phase", phase}})), "ok");
    auto ack = sender_->expect("action.ack");
    ASSERT_TRUE(ack) << ack.error();
    EXPECT_EQ(ack.value(), (json{{"type", "action.ack"}, {"id", id}, {"phase", phase}}));
  }
  // The sender cannot acknowledge its own action, and an id is used once.
  EXPECT_EQ(outcome(sender_->request({{"op", "action.ack"}, {"id", id}, {"phase", "shown"}})), "INVALID");
  // The kind differs from the first use, so uniqueness is judged by the id alone.
  EXPECT_EQ(send_action(*sender_, id, "pat")["error"], "INVALID");
}

TEST_F(Actions, AnInstantActionIsRefusedWhenThePartnerIsAwayOrNotReceiving) {
  // Do-not-disturb leaves the partner connected, hence UNAVAILABLE here and OFFLINE further down.
  ASSERT_EQ(outcome(partner_->request({{"op", "dnd.set"}, {"value", true}})), "ok");
  EXPECT_EQ(send_action(*sender_, random_uuid(), "poke")["error"], "UNAVAILABLE");
  ASSERT_EQ(outcome(partner_->request({{"op", "dnd.set"}, {"value", false}})), "ok");
  partner_.reset();
  // The relay learns of the dropped connection in its own time. Sending before the state says so
  // could still find the partner online.
  state_where(*sender_, [](const json& s) { return s["peerOnline"] == false; });
  EXPECT_EQ(send_action(*sender_, random_uuid(), "poke")["error"], "OFFLINE");
}

TEST_F(Actions, ALetterWaitsForAnOfflinePartnerAndIsDeliveredAtLogin) {
  partner_.reset();
  state_where(*sender_, [](const json& s) { return s["peerOnline"] == false; });
  std::string id = random_uuid();
  json answer = send_action(*sender_, id, "note", {{"text", "记得吃饭"}});
  EXPECT_EQ(answer["phase"], "stored");

  auto back = log_in(b_);
  auto sync = back->expect("letters.sync");
  ASSERT_TRUE(sync) << sync.error();
  ASSERT_EQ(sync.value()["actions"].size(), 1u);
  EXPECT_EQ(sync.value()["actions"][0]["id"], id);
  EXPECT_EQ(sync.value()["actions"][0]["text"], "记得吃饭");
  EXPECT_EQ(sync.value()["actions"][0]["pairId"], pair_id_);
  // Nothing has been acknowledged as shown yet, so no letter counts as read.
  EXPECT_EQ(sync.value()["reads"], json::array());

  EXPECT_EQ(outcome(back->request({{"op", "action.ack"}, {"id", id}, {"phase", "received"}})), "ok");
  // Receipts for a letter reach the sender just as those of an instant action do, however late the
  // delivery was.
  EXPECT_EQ(sender_->expect("action.ack").value()["phase"], "received");
  EXPECT_EQ(outcome(back->request({{"op", "action.ack"}, {"id", id}, {"phase", "shown"}})), "ok");
  EXPECT_EQ(sender_->expect("action.ack").value()["phase"], "shown");

  // The letter stays until deleted, now counted as read; a reply is remembered too.
  ASSERT_EQ(send_action(*back, random_uuid(), "note_reply", {{"text", "好"}, {"replyTo", id}})["phase"], "stored");
  back.reset();
  auto again = log_in(b_);
  auto resync = again->expect("letters.sync").value();
  // Still one: the reply is addressed to the other partner and does not appear among this one's
  // letters. The replied list names the letter that was answered, not the reply.
  EXPECT_EQ(resync["actions"].size(), 1u);
  EXPECT_EQ(resync["reads"], json::array({id}));
  EXPECT_EQ(resync["replied"], json::array({id}));
}

TEST_F(Actions, ALetterToAnOnlinePartnerArrivesAsASync) {
  // The extra brace level makes strokes an array with one stroke object. A pair such as {10, 20}
  // becomes an array because its first element is not a string; a pair led by a string would be
  // read as an object member.
  json drawing = {{"strokes", {{{"color", "#db867e"}, {"width", 3}, {"points", {{10, 20}, {30.5, 40}}}}}}};
  std::string id = random_uuid();
  ASSERT_EQ(send_action(*sender_, id, "drawing", {{"drawing", drawing}})["phase"], "stored");
  auto sync = partner_->expect("letters.sync");
  ASSERT_TRUE(sync);
  ASSERT_EQ(sync.value()["actions"].size(), 1u);
  EXPECT_EQ(sync.value()["actions"][0]["drawing"], drawing);
}

TEST_F(Actions, LettersExpireAfterSevenDays) {
  ASSERT_EQ(send_action(*sender_, random_uuid(), "note", {{"text", "hi"}})["phase"], "stored");
  // Shows that the letter was deliverable before the clock moved, so the empty list later is due
  // to its age.
  ASSERT_TRUE(partner_->expect("letters.sync"));
  partner_.reset();
  // Seven days are 604,800,000 ms. The added minute puts the clock clearly past the limit, so the
  // test does not depend on how the exact boundary is treated.
  shift_clock(7LL * 24 * 60 * 60 * 1000 + 60 * 1000);
  auto back = log_in(b_);
  EXPECT_EQ(back->expect("letters.sync").value()["actions"], json::array());
}

TEST_F(Actions, OnlyTheRecipientDeletesALetter) {
  std::string id = random_uuid();
  ASSERT_EQ(send_action(*sender_, id, "note", {{"text", "hi"}})["phase"], "stored");
  // Takes the sync that announces the letter off the queue, so that the next one awaited is the
  // one the deletion causes.
  ASSERT_TRUE(partner_->expect("letters.sync"));
  EXPECT_EQ(outcome(sender_->request({{"op", "letter.delete"}, {"id", id}})), "INVALID");
  EXPECT_EQ(outcome(partner_->request({{"op", "letter.delete"}, {"id", id}})), "ok");
  EXPECT_EQ(partner_->expect("letters.sync").value()["actions"], json::array());
  // Deleting is not repeatable: once gone, the id is as unknown as one that was never used.
  EXPECT_EQ(outcome(partner_->request({{"op", "letter.delete"}, {"id", id}})), "INVALID");
}

TEST_F(Actions, AnotherPairCannotTouchThisPairsActions) {
  auto c = provision("dev-a"), d = provision("dev-b");
  auto third = log_in(c), fourth = log_in(d);
  // The strangers are a pair themselves, so the refusals below come from whose letter it is and
  // not from lacking a partner.
  pair(*third, *fourth);
  std::string id = random_uuid();
  ASSERT_EQ(send_action(*sender_, id, "note", {{"text", "only for b"}})["phase"], "stored");
  for (RelayClient* stranger : {third.get(), fourth.get()}) {
    EXPECT_EQ(outcome(stranger->request({{"op", "action.ack"}, {"id", id}, {"phase", "shown"}})), "INVALID");
    EXPECT_EQ(outcome(stranger->request({{"op", "letter.delete"}, {"id", id}})), "INVALID");
    EXPECT_EQ(send_action(*stranger, id, "note", {{"text", "overwrite"}})["error"], "INVALID");
  }
  auto sync = partner_->expect("letters.sync").value();
  ASSERT_EQ(sync["actions"].size(), 1u);
  EXPECT_EQ(sync["actions"][0]["text"], "only for b");
}

TEST_F(Actions, DissolvingThePairDropsItsLettersAndActionsNeedAPair) {
  ASSERT_EQ(send_action(*sender_, random_uuid(), "note", {{"text", "old"}})["phase"], "stored");
  ASSERT_TRUE(partner_->expect("letters.sync"));
  ASSERT_EQ(outcome(sender_->request({{"op", "pair.revoke"}})), "ok");
  EXPECT_EQ(send_action(*sender_, random_uuid(), "hug")["error"], "NOT_PAIRED");
  // Drops messages put aside during the old pairing, so that pairing again does not pick up a
  // stale one.
  sender_->set_aside().clear();
  partner_->set_aside().clear();
  EXPECT_FALSE(pair(*sender_, *partner_).empty());
  partner_.reset();
  auto back = log_in(b_);
  // The same two people are paired again, yet the letter from their earlier pairing does not come
  // back.
  EXPECT_EQ(back->expect("letters.sync").value()["actions"], json::array());
}

class SmallMailbox : public Actions {
 protected:
  void SetUp() override {
    // Limits are set before Actions::SetUp, because by the time that returns the server is running
    // and both clients are logged in.
    limits_.mailbox_max = 3;
    limits_.mailbox_bytes = 600;  // room for three short notes
    Actions::SetUp();
  }
};

TEST_F(SmallMailbox, AFullMailboxRefusesFurtherLettersButNotInstantActions) {
  partner_.reset();
  state_where(*sender_, [](const json& s) { return s["peerOnline"] == false; });
  // By count: three short notes fill it.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(send_action(*sender_, random_uuid(), "note", {{"text", "hi"}})["phase"], "stored");
  EXPECT_EQ(send_action(*sender_, random_uuid(), "note", {{"text", "hi"}})["error"], "CAPACITY");
  auto back = log_in(b_);
  auto sync = back->expect("letters.sync").value();
  ASSERT_EQ(sync["actions"].size(), 3u);
  // Deleting one makes room again, but not for a letter larger than what is left in bytes.
  ASSERT_EQ(outcome(back->request({{"op", "letter.delete"}, {"id", sync["actions"][0]["id"]}})), "ok");
  // Two letters are left, so the count of three would allow another. The 480-character text is
  // refused because it does not fit into what remains of the 600 bytes.
  EXPECT_EQ(send_action(*sender_, random_uuid(), "note", {{"text", std::string(480, 'x')}})["error"], "CAPACITY");
  EXPECT_EQ(send_action(*sender_, random_uuid(), "note", {{"text", "hi"}})["phase"], "stored");
  EXPECT_EQ(send_action(*sender_, random_uuid(), "pat")["phase"], "accepted");
}

TEST_F(Actions, ALetterAnsweredStoredIsInTheFileAndAnInstantActionNeverIs) {
  std::string letter = random_uuid(), instant = random_uuid();
  ASSERT_EQ(send_action(*sender_, letter, "note", {{"text", "hi"}})["phase"], "stored");
  // Another connection to the file already finds it: the answer left after the commit.
  EXPECT_TRUE(admin_storage_->has_action(letter));
  ASSERT_EQ(send_action(*sender_, instant, "pat")["phase"], "accepted");
  EXPECT_FALSE(admin_storage_->has_action(instant));
  // Ids stay unique across both kinds.
  EXPECT_EQ(send_action(*sender_, letter, "pat")["error"], "INVALID");
  // The file has not held this id, so the check on a new letter has to cover the instant actions
  // in memory as well.
  EXPECT_EQ(send_action(*sender_, instant, "note", {{"text", "again"}})["error"], "INVALID");
}

TEST(InstantActionStore, KeepsTheLatestPerRecipientAndForgetsByPairAndTime) {
  InstantActions store;
  auto row = [](const std::string& id, const std::string& pair, const std::string& to, std::int64_t expires) {
    ActionRow r;
    r.id = id, r.pair = pair, r.recipient = to, r.expires = expires, r.phase = "accepted";
    r.record = {{"id", id}};
    return r;
  };
  store.add(row("1", "p", "b", 100), 2);
  store.add(row("2", "p", "b", 200), 2);
  store.add(row("3", "p", "b", 300), 2);  // b keeps two: the oldest goes
  // Another recipient has an allowance of its own, so this row does not push out one of b's.
  store.add(row("4", "q", "d", 100), 2);
  EXPECT_EQ(store.find("1"), nullptr);
  ASSERT_NE(store.find("2"), nullptr);
  EXPECT_TRUE(store.find("2")->record.is_null());  // the record went to the partner; it is not kept
  EXPECT_EQ(store.size(), 3u);

  // A row whose expiry equals the given time goes too: 2 (200) and 4 (100) are dropped, 3 (300)
  // stays.
  store.expire(200);
  EXPECT_EQ(store.find("2"), nullptr);
  EXPECT_EQ(store.find("4"), nullptr);
  EXPECT_NE(store.find("3"), nullptr);
  store.forget_pair("p");
  EXPECT_EQ(store.size(), 0u);
}

class FewInstantActions : public Actions {
 protected:
  void SetUp() override {
    limits_.instant_actions_kept = 2;
    Actions::SetUp();
  }
};

TEST_F(FewInstantActions, ReceiptsReachTheLatestInstantActionsOnly) {
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) {
    ids.push_back(random_uuid());
    ASSERT_EQ(send_action(*sender_, ids.back(), "poke")["phase"], "accepted");
  }
  // With two kept, the third poke pushed out the first. Its sending was accepted all the same;
  // what is lost is the chance to acknowledge it.
  EXPECT_EQ(outcome(partner_->request({{"op", "action.ack"}, {"id", ids[0]}, {"phase", "shown"}})), "INVALID");
  EXPECT_EQ(outcome(partner_->request({{"op", "action.ack"}, {"id", ids[2]}, {"phase", "shown"}})), "ok");
}

}  // namespace
}  // namespace nookling::relay

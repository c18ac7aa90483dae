// The rapport game between two partners: an invitation with three distinct questions from the
// shared bank, answered by the invited partner only; answers sealed until both have chosen, then
// revealed and counted; three rounds; cancelling; and the 24 hours the service keeps a game.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <tuple>
#include <set>

#include "relay/game/game_rules.h"
#include "relay/game/question_ids.h"
#include "relay/core/text_rules.h"
#include "room_fixture.h"

namespace nookling::relay {
namespace {

using nlohmann::json;
using testing::Person;
using Game = testing::RoomFixture;

// Plays the game over the wire between the fixture's two paired people, a_ and b_, and checks the
// state each of them is shown. Small builders make the requests, call() gives "ok" or an error
// code, and game_of() takes the game from a person's state. A test has to read the game's id from
// that state after game.create, since the later requests name the game by it. Two tests also count
// rows in the database, to see that a game which is gone leaves nothing behind.
json create() { return {{"op", "game.create"}}; }
json respond(const json& id, bool accept) { return {{"op", "game.respond"}, {"id", id}, {"accept", accept}}; }
json cancel(const json& id) { return {{"op", "game.cancel"}, {"id", id}}; }
// Rounds count from 0. The int parameters allow only whole numbers, so the tests of wrong types
// write their JSON by hand.
json answer(const json& id, int round, int choice) {
  return {{"op", "game.answer"}, {"id", id}, {"round", round}, {"choice", choice}};
}

// Gives null both when there is no state object and when the state holds no game, so callers can
// test for "no game" with is_null(). room() is called before state() is read, and its result is
// dropped.
json game_of(Person& who) {
  (void)who.room();
  return who.state().is_object() ? who.state().value("game", json()) : json();
}

// The bank's ids as the panel reads them, straight from the shared file.
std::vector<std::string> bank_ids() {
  std::ifstream file(NOOKLING_QUESTION_BANK);
  // With exceptions off, a missing or broken file parses to a discarded value, which is not an
  // array. The list then stays empty and the comparisons in the tests fail instead of the parse
  // throwing.
  json bank = json::parse(file, nullptr, false);
  std::vector<std::string> ids;
  if (bank.is_array())
    for (const auto& question : bank) ids.push_back(question.value("id", ""));
  return ids;
}

TEST(QuestionIds, TheRelaysTableHoldsTheSharedBanksIdsInOrder) {
  std::vector<std::string> generated(game::kQuestionIds.begin(), game::kQuestionIds.end());
  EXPECT_EQ(generated, bank_ids());
  // The equality above would also hold for two empty lists; the fixed count rules that out.
  EXPECT_EQ(generated.size(), 12u);
}

TEST(QuestionIds, AGameDrawsThreeDistinctQuestionsAndAllOfThemInTime) {
  const auto bank = bank_ids();
  std::set<std::string> seen;
  // With an even draw of 3 from 12, one question is missed by all 200 games with a chance of
  // 0.75^200, about 1e-25, so the check on seen below does not fail by bad luck.
  for (int i = 0; i < 200; ++i) {
    auto picked = game::pick_questions();
    std::set<std::string> distinct(picked.begin(), picked.end());
    EXPECT_EQ(distinct.size(), game::kRounds);
    for (const auto& id : picked) EXPECT_NE(std::find(bank.begin(), bank.end(), id), bank.end()) << id;
    seen.insert(picked.begin(), picked.end());
  }
  EXPECT_EQ(seen.size(), bank.size());  // no question is left out of the draw
}

TEST_F(Game, AnInvitationShowsToBothSidesWithTheSameThreeQuestions) {
  EXPECT_TRUE(game_of(*a_).is_null());
  ASSERT_EQ(a_->call(create()), "ok");
  json mine = game_of(*a_), theirs = game_of(*b_);
  EXPECT_TRUE(is_uuid(mine["id"].get<std::string>()));
  EXPECT_EQ(mine["phase"], "invited");
  EXPECT_EQ(mine["isCreator"], true);
  EXPECT_EQ(theirs["isCreator"], false);
  EXPECT_EQ(mine["round"], 0);
  EXPECT_EQ(mine["matches"], 0);
  EXPECT_EQ(mine["expires"].get<std::int64_t>() - mine["at"].get<std::int64_t>(), game::kKeepMs);
  ASSERT_EQ(mine["rounds"].size(), 3u);
  std::set<std::string> questions;
  for (const auto& round : mine["rounds"]) {
    questions.insert(round["question"].get<std::string>());
    // Comparing the whole object also proves what is absent: an ownChoice or revealed key before
    // anyone has answered would fail here.
    EXPECT_EQ(round, json({{"question", round["question"]}, {"peerAnswered", false}}));
  }
  EXPECT_EQ(questions.size(), 3u);
  theirs["isCreator"] = true;
  EXPECT_EQ(mine, theirs);  // the same game but for whose invitation it is
}

// An open game blocks game.create for both partners, while it is only an invitation as well as
// once it is being played. MINI_WAIT stands for that case, ROOM_INVALID for a step the game's
// phase or the caller's role does not allow.
TEST_F(Game, OnlyTheInvitedPartnerAcceptsAndOneGameRunsAtATime) {
  ASSERT_EQ(a_->call(create()), "ok");
  json id = game_of(*a_)["id"];
  EXPECT_EQ(a_->call(create()), "MINI_WAIT");
  EXPECT_EQ(b_->call(create()), "MINI_WAIT");
  EXPECT_EQ(a_->call(respond(id, true)), "ROOM_INVALID");  // the inviter
  EXPECT_EQ(b_->call(answer(id, 0, 1)), "ROOM_INVALID");   // not yet playing
  ASSERT_EQ(b_->call(respond(id, true)), "ok");
  EXPECT_EQ(game_of(*a_)["phase"], "playing");
  EXPECT_EQ(b_->call(respond(id, true)), "ROOM_INVALID");  // answered already
  EXPECT_EQ(b_->call(create()), "MINI_WAIT");
}

TEST_F(Game, AnAnswerStaysSealedUntilBothHaveChosen) {
  ASSERT_EQ(a_->call(create()), "ok");
  json id = game_of(*a_)["id"];
  ASSERT_EQ(b_->call(respond(id, true)), "ok");
  ASSERT_EQ(a_->call(answer(id, 0, 2)), "ok");
  json mine = game_of(*a_)["rounds"][0], theirs = game_of(*b_)["rounds"][0];
  EXPECT_EQ(mine["ownChoice"], 2);
  EXPECT_EQ(mine["peerAnswered"], false);
  EXPECT_FALSE(mine.contains("revealed"));
  // The partner learns that an answer is in, never which one.
  EXPECT_EQ(theirs, json({{"question", mine["question"]}, {"peerAnswered", true}}));
  EXPECT_EQ(b_->state()["game"]["round"], 0);

  EXPECT_EQ(a_->call(answer(id, 0, 3)), "ROOM_INVALID");  // locked
  EXPECT_EQ(a_->call(answer(id, 0, 2)), "ok");            // the same answer again changes nothing
  EXPECT_EQ(b_->call(answer(id, 1, 2)), "ROOM_INVALID");  // not the current round
  // This second answer completes round 0: both chose 2, so matches goes to 1, the choices are
  // revealed and the current round becomes 1.
  ASSERT_EQ(b_->call(answer(id, 0, 2)), "ok");
  json game = game_of(*b_);
  EXPECT_EQ(game["round"], 1);
  EXPECT_EQ(game["matches"], 1);
  EXPECT_EQ(game["rounds"][0]["revealed"], json({{"mine", 2}, {"peer", 2}, {"match", true}}));
  EXPECT_EQ(game["rounds"][1], json({{"question", game["rounds"][1]["question"]}, {"peerAnswered", false}}));
  EXPECT_EQ(a_->call(answer(id, 0, 2)), "ROOM_INVALID");  // that round is over
}

TEST_F(Game, ThreeRoundsAreRevealedCountedAndFinished) {
  ASSERT_EQ(b_->call(create()), "ok");
  json id = game_of(*a_)["id"];
  ASSERT_EQ(a_->call(respond(id, true)), "ok");
  // The pairs are 0/0, 3/2 and 1/1, so rounds 0 and 2 match and the final count is 2.
  const int a_choices[] = {0, 3, 1}, b_choices[] = {0, 2, 1};
  for (int round = 0; round < 3; ++round) {
    // b_ goes first, so it is a_'s answer that closes each round and moves the game on to the
    // next.
    ASSERT_EQ(b_->call(answer(id, round, b_choices[round])), "ok");
    ASSERT_EQ(a_->call(answer(id, round, a_choices[round])), "ok");
  }
  json mine = game_of(*a_), theirs = game_of(*b_);
  EXPECT_EQ(mine["phase"], "finished");
  EXPECT_EQ(mine["matches"], 2);
  // The round stays at the last index when the game finishes; it does not move on to 3.
  EXPECT_EQ(mine["round"], 2);
  EXPECT_EQ(mine["isCreator"], false);
  for (int round = 0; round < 3; ++round) {
    bool match = a_choices[round] == b_choices[round];
    EXPECT_EQ(mine["rounds"][round]["revealed"], json({{"mine", a_choices[round]}, {"peer", b_choices[round]}, {"match", match}}));
    // The same reveal seen from the other side: mine and peer swap, match does not.
    EXPECT_EQ(theirs["rounds"][round]["revealed"], json({{"mine", b_choices[round]}, {"peer", a_choices[round]}, {"match", match}}));
    EXPECT_EQ(mine["rounds"][round]["ownChoice"], a_choices[round]);
    EXPECT_EQ(mine["rounds"][round]["peerAnswered"], true);
  }
  EXPECT_EQ(a_->call(answer(id, 2, 1)), "ROOM_INVALID");
  EXPECT_EQ(a_->call(cancel(id)), "ROOM_INVALID");
  // Another round of play replaces the finished game.
  ASSERT_EQ(a_->call(create()), "ok");
  json next = game_of(*b_);
  EXPECT_NE(next["id"], id);
  EXPECT_EQ(next["phase"], "invited");
  EXPECT_EQ(next["matches"], 0);
  EXPECT_EQ(a_->call(respond(id, true)), "ROOM_INVALID");  // the old id is gone
}

TEST_F(Game, DecliningAndCancellingEndTheGame) {
  struct Ending {
    const char* name;
    // Takes the id as an argument because each case creates its own game after this table is
    // built.
    std::function<std::string(const json&)> act;  // after a's invitation
    bool play_first;
    const char* phase;
  };
  const std::vector<Ending> endings = {
      {"invited partner declines", [this](const json& id) { return b_->call(respond(id, false)); }, false, "declined"},
      {"inviter withdraws", [this](const json& id) { return a_->call(cancel(id)); }, false, "cancelled"},
      {"inviter ends the play", [this](const json& id) { return a_->call(cancel(id)); }, true, "cancelled"},
      {"partner ends the play", [this](const json& id) { return b_->call(cancel(id)); }, true, "cancelled"},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    // The endings run one after another in the same pairing, so from the second case on this also
    // shows that a declined or cancelled game does not block a new one.
    ASSERT_EQ(a_->call(create()), "ok");
    json id = game_of(*a_)["id"];
    if (ending.play_first) {
      ASSERT_EQ(b_->call(respond(id, true)), "ok");
      ASSERT_EQ(a_->call(answer(id, 0, 1)), "ok");
    } else {
      // Before play starts only the inviter may cancel. The refused call must leave the invitation
      // open, as the ending below still has to work on it.
      EXPECT_EQ(b_->call(cancel(id)), "ROOM_INVALID");  // the invited partner declines instead
    }
    ASSERT_EQ(ending.act(id), "ok");
    EXPECT_EQ(game_of(*a_)["phase"], ending.phase);
    EXPECT_EQ(game_of(*b_)["phase"], ending.phase);
    EXPECT_EQ(b_->call(respond(id, true)), "ROOM_INVALID");
    EXPECT_EQ(b_->call(answer(id, 0, 1)), "ROOM_INVALID");
  }
}

// With 24 hours kept, the accept comes at 23:59 and moves the end to 47:59. The answer comes at
// 47:58, and the last shift reaches 48:00. Had accepting not renewed the time, the answer would be
// refused; had the answer renewed it, the game would still be there at the end.
TEST_F(Game, AGameIsDroppedTwentyFourHoursAfterItsLastChange) {
  ASSERT_EQ(a_->call(create()), "ok");
  json id = game_of(*a_)["id"];
  shift_clock(game::kKeepMs - 60 * 1000);
  ASSERT_EQ(b_->call(respond(id, true)), "ok");  // accepting starts another 24 hours
  shift_clock(game::kKeepMs - 60 * 1000);
  ASSERT_EQ(a_->call(answer(id, 0, 1)), "ok");  // answers do not
  EXPECT_EQ(game_of(*b_)["phase"], "playing");
  shift_clock(2 * 60 * 1000);
  // The sweep tells both partners without a request.
  json state = state_where(b_->client(), [](const json& s) { return !s.contains("game"); });
  EXPECT_FALSE(state.contains("game"));
  EXPECT_TRUE(game_of(*a_).is_null());
  EXPECT_EQ(b_->call(answer(id, 0, 1)), "ROOM_INVALID");
  ASSERT_EQ(b_->call(create()), "ok");
  // The state only shows that the game is hidden, so the table is read directly to see that a_'s
  // answer is gone too.
  auto rows = admin_storage_->database().prepare("SELECT COUNT(*) FROM game_answers WHERE game = ?");
  rows.bind(1, id.get<std::string>());
  ASSERT_TRUE(rows.step());
  EXPECT_EQ(rows.integer(0), 0);
}

TEST_F(Game, MalformedGameRequestsAreInvalidAndOtherGamesAreNotOurs) {
  ASSERT_EQ(a_->call(create()), "ok");
  json id = game_of(*a_)["id"];
  ASSERT_EQ(b_->call(respond(id, true)), "ok");
  // INVALID is for requests that are wrong in themselves, whatever game exists. Rounds run from 0
  // to 2 and choices from 0 to 3, so 3, -1 and 4 fall just outside. Wrong types, missing fields
  // and extra fields such as peer are refused as well.
  const std::vector<json> requests = {
      answer(id, 3, 0),
      answer(id, 0, 4),
      answer(id, -1, 0),
      {{"op", "game.answer"}, {"id", id}, {"round", 0}, {"choice", 1.5}},
      {{"op", "game.answer"}, {"id", id}, {"round", "0"}, {"choice", 1}},
      {{"op", "game.answer"}, {"id", id}, {"round", 0}},
      {{"op", "game.answer"}, {"id", id}, {"round", 0}, {"choice", 1}, {"peer", 1}},
      answer("not-a-uuid", 0, 0),
      {{"op", "game.create"}, {"id", id}},
      {{"op", "game.respond"}, {"id", id}},
      {{"op", "game.respond"}, {"id", id}, {"accept", 1}},
      {{"op", "game.cancel"}},
  };
  for (const auto& request : requests) EXPECT_EQ(a_->call(request), "INVALID") << request.dump();
  // None of the refused requests may have left a choice behind; otherwise the valid answer below
  // could meet a locked round.
  EXPECT_FALSE(game_of(*a_)["rounds"][0].contains("ownChoice"));
  // The check is on the value, not on how the number is written: 1.0 passes where 1.5 above did
  // not.
  ASSERT_EQ(a_->call({{"op", "game.answer"}, {"id", id}, {"round", 0.0}, {"choice", 1.0}}), "ok");  // whole numbers

  const json unknown = random_uuid();
  for (const json& request : {respond(unknown, true), cancel(unknown), answer(unknown, 0, 1)})
    EXPECT_EQ(b_->call(request), "ROOM_INVALID") << request.dump();
  auto c = provision("dev-a"), d = provision("dev-b");
  auto third = log_in(c), fourth = log_in(d);
  // The outsider gets a pairing of its own, so the refusals below are about the game belonging to
  // others and not NOT_PAIRED. Pairing has to come before third is moved into the Person.
  pair(*third, *fourth);
  Person stranger(std::move(third));
  for (const json& request : {respond(id, false), cancel(id), answer(id, 0, 1)})
    EXPECT_EQ(stranger.call(request), "ROOM_INVALID") << request.dump();
  stranger.refresh();
  EXPECT_TRUE(game_of(stranger).is_null());
  // The stranger's decline and cancel had the right id, so this shows they were refused without
  // touching the game.
  EXPECT_EQ(game_of(*a_)["phase"], "playing");
}

TEST_F(Game, EveryGameRequestNeedsAPairing) {
  Person loner(log_in(provision("dev-a")));
  // A well-formed id, so the requests are not turned away as INVALID before the pairing matters.
  const json id = random_uuid();
  for (const json& request : {create(), respond(id, true), cancel(id), answer(id, 0, 0)})
    EXPECT_EQ(loner.call(request), "NOT_PAIRED") << request.dump();
  loner.refresh();
  ASSERT_TRUE(loner.room().is_null());  // a fresh state, without a pairing
  ASSERT_TRUE(loner.state().is_object());
  EXPECT_FALSE(loner.state().contains("game"));
}

TEST_F(Game, RevokingThePairingRemovesTheGameAndItsAnswers) {
  ASSERT_EQ(a_->call(create()), "ok");
  json id = game_of(*a_)["id"];
  ASSERT_EQ(b_->call(respond(id, true)), "ok");
  ASSERT_EQ(a_->call(answer(id, 0, 1)), "ok");
  ASSERT_EQ(a_->call({{"op", "pair.revoke"}}), "ok");
  // The two tables are looked up by different keys: games by the pairing, game_answers by the
  // game's id. The id was read before the revoke, while the state still showed the game.
  for (const auto& [table, column, key] : {std::tuple{"games", "pair", pair_id_}, std::tuple{"game_answers", "game", id.get<std::string>()}}) {
    // Table and column names cannot be bound as SQL parameters, so they are joined in from the
    // literals above; only the key is bound.
    auto rows = admin_storage_->database().prepare(std::string("SELECT COUNT(*) FROM ") + table + " WHERE " + column + " = ?");
    rows.bind(1, key);
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.integer(0), 0) << table;
  }
}

}  // namespace
}  // namespace nookling::relay

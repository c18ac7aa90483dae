/*
 * Builds the JSON view of a pair's game for one of its two partners. The game and its answers come
 * from the store, the answers are split by user id into the viewer's and the other's, and each
 * question then becomes one entry of `rounds`.
 */
#include <map>

#include "relay/game/game_ops.h"
#include "relay/game/game_store.h"

namespace nookling::relay {

using nlohmann::json;

std::optional<json> game_record(Relay& relay, const std::string& viewer, const PairLink& link) {
  GameStore store(relay.storage.database());
  auto game = store.game(link.pair, relay.now());
  if (!game) return std::nullopt;
  std::map<std::int64_t, std::int64_t> own, peer;  // round to choice
  for (const auto& answer : store.answers(game->id)) (answer.user == viewer ? own : peer)[answer.round] = answer.choice;
  json rounds = json::array();
  // The entries follow the questions, not the answers, so a round nobody has answered is listed
  // too.
  for (std::size_t i = 0; i < game->questions.size(); ++i) {
    auto r = static_cast<std::int64_t>(i);
    json round = {{"question", game->questions[i]}, {"peerAnswered", peer.count(r) > 0}};
    // Tested with count first: own[r] on a missing round would insert a 0, and the test below
    // would then take the round as answered.
    if (own.count(r)) round["ownChoice"] = own[r];
    // The partner's choice leaves the service only once both have chosen.
    if (own.count(r) && peer.count(r))
      round["revealed"] = {{"mine", own[r]}, {"peer", peer[r]}, {"match", own[r] == peer[r]}};
    rounds.push_back(std::move(round));
  }
  return json{{"id", game->id},       {"phase", game->phase},     {"isCreator", game->creator == viewer},
              {"at", game->at},       {"expires", game->expires}, {"round", game->round},
              {"matches", game->matches}, {"rounds", rounds}};
}

}  // namespace nookling::relay

#include "relay/game/game_ops.h"

#include "relay/core/error_codes.h"
#include "relay/game/game_rules.h"
#include "relay/game/game_store.h"
#include "relay/core/random_ids.h"
#include "relay/room/room_common.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

struct GameCall {
  PairLink link;
  GameStore store;
  GameRow game;
};

bool is_open(const GameRow& game) { return game.phase == game::kInvited || game.phase == game::kPlaying; }

// The caller's live game named by the request's `id`: NOT_PAIRED, or ROOM_INVALID when the pair
// has no such game (another one, an expired one, or another pair's).
Expected<GameCall> open_game(Relay& relay, const std::string& device, const json& request) {
  auto link = relay.storage.pair_of(device);
  if (!link) return fail(std::string(codes::kNotPaired));
  GameStore store(relay.storage.database());
  auto game = store.game(link->pair, relay.now());
  if (!game || game->id != request["id"].get<std::string>()) return fail(std::string(codes::kRoomInvalid));
  return GameCall{*link, store, std::move(*game)};
}

}  // namespace

Answer game_create(Relay& relay, const std::string& device, const json&) {
  auto link = relay.storage.pair_of(device);
  if (!link) return refuse(codes::kNotPaired);
  GameStore store(relay.storage.database());
  std::int64_t now = relay.now();
  // One game at a time: a new one once the last has ended.
  if (auto current = store.game(link->pair, now); current && is_open(*current)) return refuse(codes::kMiniWait);
  auto questions = game::pick_questions();
  GameRow row{random_uuid(), device, std::string(game::kInvited), {questions.begin(), questions.end()},
              0,             0,      now,                         now + game::kKeepMs};
  return room_changed(relay, device, store.create(link->pair, row));
}

Answer game_respond(Relay& relay, const std::string& device, const json& request) {
  auto call = open_game(relay, device, request);
  if (!call) return refuse(call.error());
  auto& [link, store, game] = call.value();
  // Only the invited partner answers an invitation.
  if (game.phase != game::kInvited || game.creator == device) return refuse(codes::kRoomInvalid);
  auto phase = request["accept"].get<bool>() ? game::kPlaying : game::kDeclined;
  return room_changed(relay, device, store.set_phase(game.id, phase, relay.now() + game::kKeepMs));
}

Answer game_cancel(Relay& relay, const std::string& device, const json& request) {
  auto call = open_game(relay, device, request);
  if (!call) return refuse(call.error());
  auto& [link, store, game] = call.value();
  // The inviter withdraws an invitation; either ends a game in play.
  if (!is_open(game) || (game.phase == game::kInvited && game.creator != device)) return refuse(codes::kRoomInvalid);
  return room_changed(relay, device, store.set_phase(game.id, game::kCancelled, relay.now() + game::kKeepMs));
}

Answer game_answer(Relay& relay, const std::string& device, const json& request) {
  auto call = open_game(relay, device, request);
  if (!call) return refuse(call.error());
  auto& [link, store, game] = call.value();
  const auto round = static_cast<std::int64_t>(request["round"].get<double>());
  const auto choice = static_cast<std::int64_t>(request["choice"].get<double>());
  if (game.phase != game::kPlaying || round != game.round) return refuse(codes::kRoomInvalid);
  std::optional<std::int64_t> peer_choice;
  for (const auto& answer : store.answers(game.id)) {
    if (answer.round != round) continue;
    if (answer.user != device) {
      peer_choice = answer.choice;
    } else {
      // An answer is locked once given; the same answer sent again (a retry) changes nothing.
      if (answer.choice != choice) return refuse(codes::kRoomInvalid);
      return room_changed(relay, device, Status{});
    }
  }
  GameRow after = game;
  if (peer_choice) {  // both have answered: the round is revealed
    if (*peer_choice == choice) ++after.matches;
    if (round + 1 < static_cast<std::int64_t>(game::kRounds)) {
      after.round = round + 1;
    } else {
      after.phase = game::kFinished;
      after.expires = relay.now() + game::kKeepMs;
    }
  }
  return room_changed(relay, device, store.answer(after, {round, device, choice}));
}

}  // namespace nookling::relay

// The rapport game: three questions from the shared bank, answered by both partners.
#include "relay/core/feature.h"
#include "relay/core/request_rules.h"
#include "relay/game/game_ops.h"
#include "relay/game/game_rules.h"
#include "relay/game/game_store.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

void add_game(Relay& relay, json& state, const std::string& device, const PairLink& link) {
  // Without a game the member is left out, not set to null. The device is passed along with the
  // link, so the record can be built for the partner who reads it.
  if (auto game = game_record(relay, device, link)) state["game"] = std::move(*game);
}

}  // namespace

const Feature& game_feature() {
  // Designated initialisers must follow the order in which Feature declares its members. There is
  // no hook for the device's own state, so `game` is added only through add_game, which needs a
  // pairing.
  static const Feature feature{
      .name = "game",
      .ops = {{"game.create", no_members(), game_create},
              {"game.respond", texts_rule({}, true, "accept"), game_respond},
              {"game.cancel", one_uuid("id"), game_cancel},
              {"game.answer", game::answer_rule, game_answer}},
      .migrate = migrate_games,
      .sweep = expire_games,
      .add_to_state = add_game,
  };
  return feature;
}

}  // namespace nookling::relay

/*
 * Answers the requests about the shared pet. Each handler opens the caller's pairing and pet,
 * checks what its own step needs, and hands the store's result to room_changed, which makes the
 * answer. Request members are read without testing their presence or type, so the handlers depend
 * on the rules listed beside them in pet_feature.cpp.
 */
#include "relay/pet/pet_ops.h"

#include "relay/core/error_codes.h"
#include "relay/pet/pet_rules.h"
#include "relay/pet/pet_store.h"
#include "relay/status/status_state.h"
#include "relay/core/random_ids.h"
#include "relay/room/room_common.h"
#include "relay/core/session_state.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// The pet is a copy read when the call was opened; writes through the store do not change it.
struct PetCall {
  PairLink link;
  PetStore store;
  std::optional<PetRow> pet;
};

// The caller's pairing and its pet, or NOT_PAIRED.
Expected<PetCall> open_pet(Relay& relay, const std::string& device) {
  auto link = relay.storage.pair_of(device);
  if (!link) return fail(std::string(codes::kNotPaired));
  PetStore store(relay.storage.database());
  // Having no pet is no error at this point, because pet_adopt needs exactly that case.
  auto pet = store.pet(link->pair);
  return PetCall{*link, store, std::move(pet)};
}

// Care, decorations and photos are for a pet both partners adopted.
Expected<PetCall> open_adopted_pet(Relay& relay, const std::string& device) {
  auto call = open_pet(relay, device);
  // A kNotPaired from open_pet passes through unchanged; a missing pet and one still only proposed
  // both become kRoomInvalid.
  if (call && (!call.value().pet || !call.value().pet->accepted)) return fail(std::string(codes::kRoomInvalid));
  return call;
}

}  // namespace

Answer pet_adopt(Relay& relay, const std::string& device, const json& request) {
  auto call = open_pet(relay, device);
  if (!call) return refuse(call.error());
  // These names refer into `call`, which has to outlive them.
  auto& [link, store, pet] = call.value();
  const std::string kind = request["kind"].get<std::string>(), name = trimmed_member(request, "name");
  if (pet) {
    if (pet->accepted) return refuse(codes::kRoomInvalid);  // the pair has its pet
    // Proposing the same pet again (a retry) is the same proposal.
    if (pet->creator == device && pet->kind == kind && pet->name == name) return room_changed(relay, device, Status{});
    // The partner's own proposal, or a different one from the creator, must wait until the
    // standing one is answered or withdrawn through pet_respond.
    return refuse(codes::kWaiting);
  }
  PetRow row;
  row.kind = kind;
  row.name = name;
  row.creator = device;
  row.at = relay.now();
  row.day = room_day(row.at);
  return room_changed(relay, device, store.adopt(link.pair, row));
}

Answer pet_respond(Relay& relay, const std::string& device, const json& request) {
  auto call = open_pet(relay, device);
  if (!call) return refuse(call.error());
  auto& [link, store, pet] = call.value();
  if (!pet || pet->accepted) return refuse(codes::kRoomInvalid);
  // This comes before the creator test, which would otherwise keep the proposer from withdrawing.
  if (!request["accept"].get<bool>()) return room_changed(relay, device, store.remove(link.pair));  // declined or withdrawn
  if (pet->creator == device) return refuse(codes::kRoomInvalid);  // only the partner agrees
  return room_changed(relay, device, store.accept(link.pair));
}

Answer pet_care(Relay& relay, const std::string& device, const json& request) {
  auto call = open_adopted_pet(relay, device);
  if (!call) return refuse(call.error());
  auto& [link, store, pet] = call.value();
  const std::string kind = request["kind"].get<std::string>();
  std::int64_t now = relay.now();
  // Day and time come from one reading of the clock, so a care at the turn of the day cannot be
  // filed under one day with a time from the other.
  const std::string today = room_day(now);
  // The limit is per partner and kind: the other partner may still give the same care today.
  if (store.cared(link.pair, device, today, kind)) return refuse(codes::kPetAlreadyCared);
  return room_changed(relay, device, store.add_care(link.pair, device, today, kind, now, pet::kCareGrowth));
}

Answer pet_decorate(Relay& relay, const std::string& device, const json& request) {
  auto call = open_adopted_pet(relay, device);
  if (!call) return refuse(call.error());
  auto& [link, store, pet] = call.value();
  const std::string decoration = request["decoration"].get<std::string>();
  // Growth is a threshold and not a price: a pet with exactly the needed growth passes, and its
  // experience stays as it was.
  if (pet->experience < pet::decoration_growth(decoration).value_or(0)) return refuse(codes::kRoomInvalid);  // locked
  return room_changed(relay, device, store.decorate(link.pair, decoration));
}

Answer pet_photo(Relay& relay, const std::string& device, const json&) {
  auto call = open_adopted_pet(relay, device);
  if (!call) return refuse(call.error());
  auto& [link, store, pet] = call.value();
  if (pet->experience < pet::kPhotoGrowth) return refuse(codes::kRoomInvalid);
  std::int64_t now = relay.now();
  auto album = store.photos(link.pair);
  // The album is ordered oldest first, so the last photo is the newest. Room days are compared,
  // not elapsed time, so two photos minutes apart are allowed when the day turns between them.
  if (!album.empty() && room_day(album.back().at) == room_day(now)) return refuse(codes::kRateLimit);  // one a day
  // Kind, name, decoration and both profiles are copied into the photo, so later changes to them
  // leave it as it was taken.
  PetPhotoRow photo{random_uuid(), now, pet->kind, pet->name, pet->decoration, json::object()};
  photo.profiles[device] = shared_profile(relay, device);
  photo.profiles[link.peer] = shared_profile(relay, link.peer);
  return room_changed(relay, device, store.add_photo(link.pair, photo, pet::kPhotosMax));
}

}  // namespace nookling::relay

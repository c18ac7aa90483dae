/*
 * Builds the pet's record for one viewer from its stored row, today's care and the photo album,
 * without writing anything. Care is keyed by device, while a photo's profiles are a plain array
 * whose order depends on the viewer, so the record must be built separately for each partner.
 */
#include "relay/core/bounded_list.h"
#include "relay/pet/pet_ops.h"
#include "relay/pet/pet_rules.h"
#include "relay/pet/pet_store.h"
#include "relay/room/room_common.h"
#include "relay/status/profile_rules.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

constexpr std::string_view kPhotoProfiles = "a pet photo's profiles";

// The two partners as they were, the viewer first: the house draws the viewer on the left.
json photo_record(const PetPhotoRow& photo, const std::string& viewer, const std::string& peer) {
  json record = {{"id", photo.id},     {"at", photo.at}, {"kind", photo.kind},
                 {"name", photo.name}, {"decoration", photo.decoration}};
  // Both profiles or neither: with one missing the array's positions would mislead. The object
  // test comes first because the stored profiles may have been unreadable; the photo is still
  // listed without them.
  if (photo.profiles.is_object() && photo.profiles.contains(viewer) && photo.profiles.contains(peer))
    record["profiles"] = json::array({typed_profile(photo.profiles[viewer], kPhotoProfiles),
                                      typed_profile(photo.profiles[peer], kPhotoProfiles)});
  return record;
}

}  // namespace

std::optional<json> pet_record(Relay& relay, const std::string& viewer, const PairLink& link) {
  PetStore store(relay.storage.database());
  auto pet = store.pet(link.pair);
  if (!pet) return std::nullopt;
  // The day is today's even before the sweep turns the pet to it, so yesterday's care never shows.
  const std::string today = room_day(relay.now());
  auto done = store.care(link.pair, today);
  json care = json::object();
  // The store lists only members who cared today, so the other is given an empty list and both
  // keys are present.
  for (const auto& member : {viewer, link.peer}) care[member] = done.count(member) ? done[member] : std::vector<std::string>{};
  json record = {{"kind", pet->kind},
                 {"name", pet->name},
                 {"experience", pet->experience},
                 {"accepted", pet->accepted},
                 {"creator", pet->creator},
                 {"care", care},
                 {"decoration", pet->decoration},
                 {"day", today}};
  // The kind stays empty until the first care, so a new pet has no `last`.
  if (!pet->last_kind.empty()) record["last"] = {{"kind", pet->last_kind}, {"at", pet->last_at}};
  auto album = store.photos(link.pair);
  // An empty album leaves `photos` out instead of sending an empty list.
  if (!album.empty())
    record["photos"] = newest_within(album, pet::kPhotoListBytesMax,
                                     [&](const PetPhotoRow& photo) { return photo_record(photo, viewer, link.peer); });
  return record;
}

}  // namespace nookling::relay

/*
 * Takes a person's choice of place, keeps it in the store, and puts both partners' places with
 * their weather into the state messages. place_set writes or deletes a row and pushes; add_places
 * reads the rows back and turns each into a record. Weather reaches clients the same way:
 * weather_arrived pushes new state to the people concerned, while keep_weather_fresh looks up the
 * shared cities during the sweep.
 */
#include "relay/places/place_ops.h"

#include <set>

#include "relay/core/error_codes.h"
#include "relay/core/relay_log.h"
#include "relay/core/session_state.h"
#include "relay/core/storage_failure.h"
#include "relay/cities/city_table.h"
#include "relay/places/place_rule.h"
#include "relay/places/place_store.h"
#include "relay/weather/weather_limits.h"
#include "relay/weather/weather_service.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// `weatherStatus` values: a fresh reading, a first call under way, or nothing to show.
constexpr const char* kWeatherReady = "ready";
constexpr const char* kWeatherPending = "pending";
constexpr const char* kWeatherUnavailable = "unavailable";

// Never a made-up value: a reading the provider gave, observed within the freshness limit.
void add_weather(Relay& relay, json& record, const std::string& city_id) {
  const City* city = find_city(city_id);
  if (!city || !relay.weather || !relay.weather->ready()) {
    record["weatherStatus"] = kWeatherUnavailable;
    return;
  }
  CityWeather known = relay.weather->look(*city);
  // Age counts from when the weather was observed, not from when it was fetched; a reading exactly
  // kFreshMs old still counts as fresh.
  if (known.reading && relay.now() - known.reading->at <= weather::kFreshMs) {
    record["weatherStatus"] = kWeatherReady;
    record["weatherData"] = {{"temperature", known.reading->temperature},
                             {"code", known.reading->code},
                             {"at", known.reading->at},
                             {"fetched", known.reading->fetched}};
    return;
  }
  // A stale reading is held back too, so pending also covers a renewal under way, not just the
  // very first call.
  record["weatherStatus"] = known.fetching ? kWeatherPending : kWeatherUnavailable;
}

// Without shared weather the record has no weatherStatus at all; distance is fixed at false.
json place_record(Relay& relay, const PlaceRow& row) {
  json record = {{"cityId", row.city}, {"weather", row.weather}, {"distance", false}};
  if (row.weather) add_weather(relay, record, row.city);
  return record;
}

}  // namespace

Answer place_set(Relay& relay, const std::string& device, const json& request) {
  auto link = relay.storage.pair_of(device);
  if (!link) return refuse(codes::kNotPaired);
  auto choice = checked_place(request["place"]);  // the catalogue has checked it
  if (!choice) return refuse(codes::kInvalid);
  // Places are shared by hand-picked city alone; no distance is ever worked out or shown.
  if (choice->distance) return refuse(codes::kFeatureRetired);
  PlaceStore store(relay.storage.database());
  // A null city means stop sharing, so the row is deleted rather than stored empty.
  Status saved = choice->city ? store.set(link->pair, {device, *choice->city, choice->weather}, relay.now())
                              : store.clear(device);
  if (!saved) return storage_failure(saved);
  // Must follow the write, because add_places reads the places from the store.
  push_pair_state(relay, device);
  return json::object();
}

Answer place_refresh(Relay& relay, const std::string& device, const json&) {
  if (!relay.storage.pair_of(device)) return refuse(codes::kNotPaired);
  // Weather is renewed on its own schedule; asking again only sends what is known now.
  push_state(relay, device);
  return json::object();
}

void add_places(Relay& relay, json& state, const std::string& device, const PairLink& link) {
  PlaceStore store(relay.storage.database());
  if (auto mine = store.place(link.pair, device)) state["place"] = place_record(relay, *mine);
  if (auto theirs = store.place(link.pair, link.peer)) state["peerPlace"] = place_record(relay, *theirs);
}

void weather_arrived(Relay& relay, const std::string& city) {
  // When two partners both share this city there are two rows, each naming both of them; the set
  // turns those four mentions into two pushes.
  std::set<std::string> told;
  for (const auto& shared : PlaceStore(relay.storage.database()).sharing_weather()) {
    if (shared.place.city != city) continue;
    for (const std::string* who : {&shared.place.device, &shared.peer})
      if (told.insert(*who).second) push_state(relay, *who);
  }
}

void keep_weather_fresh(Relay& relay) {
  if (!relay.weather || !relay.weather->ready() || !relay.weather->sweep_due()) return;
  for (const auto& shared : PlaceStore(relay.storage.database()).sharing_weather()) {
    if (!relay.sessions.online(shared.place.device) && !relay.sessions.online(shared.peer)) continue;
    // The reading is ignored here; the lookup is made so that the service can renew it.
    if (const City* city = find_city(shared.place.city)) (void)relay.weather->look(*city);
  }
}

}  // namespace nookling::relay

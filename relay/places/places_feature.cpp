// Places partners share and the weather they carry.
#include "relay/core/feature.h"
#include "relay/core/request_rules.h"
#include "relay/places/place_ops.h"
#include "relay/places/place_rule.h"
#include "relay/places/place_store.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// Tests for the member before indexing it, because operator[] on a const json must not be given a
// missing key. place_set parses the place again to get the choice.
bool place_set_rule(const json& m) {
  return has_only(m, {"op", "rid", "place"}) && m.contains("place") && checked_place(m["place"]).has_value();
}

}  // namespace

const Feature& places_feature() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const Feature feature{
      .name = "places",
      .ops = {{"place.set", place_set_rule, place_set}, {"place.refresh", no_members(), place_refresh}},
      .migrate = migrate_places,
      .sweep = keep_weather_fresh,
      .add_to_state = add_places,
  };
  return feature;
}

}  // namespace nookling::relay

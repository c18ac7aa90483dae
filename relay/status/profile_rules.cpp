/*
 * Turns a stored status into one with well-typed members and applies its expiry. effective_profile
 * and busy_at both start from typed_profile and repeat the same lapse test, so a change to that
 * rule must be made in both.
 */
#include "relay/status/profile_rules.h"

#include "relay/storage/stored_json.h"

namespace nookling::relay {

// These values also fix each member's stored type: a string means text, anything else an integer.
nlohmann::json default_profile() {
  return {{"avatar", "cloud"}, {"nickname", "小云朵"}, {"color", "peach"}, {"mood", "normal"},
          {"activity", "free"}, {"expires", 0},        {"updated", 0}};
}

nlohmann::json typed_profile(const nlohmann::json& stored, std::string_view what) {
  // Each member is of the type the default profile gives it, and reads as the default's when not.
  static const StoredMembers members = [] {
    StoredMembers list;
    // Needs a name: items() refers to the object, and a temporary would be gone before the loop
    // ran.
    const nlohmann::json defaults = default_profile();
    for (const auto& [name, value] : defaults.items())
      list.push_back({name, value.is_string() ? StoredType::kText : StoredType::kInteger, value});
    return list;
  }();
  nlohmann::json profile = typed_record(stored, members, what);
  return profile.is_object() ? profile : default_profile();
}

nlohmann::json effective_profile(const nlohmann::json& stored, std::int64_t now) {
  nlohmann::json profile = typed_profile(stored);
  std::int64_t expires = profile["expires"].get<std::int64_t>();
  // Zero means no expiry. With expires at 1000 the mood still stands at 999 and lapses at 1000.
  if (expires != 0 && expires <= now) {
    profile["mood"] = "normal";
    profile["activity"] = "free";
    profile["expires"] = 0;
  }
  return profile;
}

bool busy_at(const nlohmann::json& stored, std::int64_t now) {
  if (!stored.is_object()) return false;  // the default profile is free
  nlohmann::json profile = typed_profile(stored);
  std::int64_t expires = profile["expires"].get<std::int64_t>();
  if (expires != 0 && expires <= now) return false;  // a lapsed activity reads "free"
  return is_busy(profile);
}

// Ignores expiry, so callers must deal with a lapsed activity first.
bool is_busy(const nlohmann::json& profile) {
  if (!profile.is_object()) return false;
  auto activity = profile.find("activity");
  return activity != profile.end() && activity->is_string() &&
         one_of(protocol::kBusyActivities, activity->get_ref<const std::string&>());
}

}  // namespace nookling::relay

#include "relay/status/profile_rules.h"

namespace nookling::relay {

nlohmann::json default_profile() {
  return {{"avatar", "cloud"}, {"nickname", "小云朵"}, {"color", "peach"}, {"mood", "normal"},
          {"activity", "free"}, {"expires", 0},        {"updated", 0}};
}

nlohmann::json effective_profile(const nlohmann::json& stored, std::int64_t now) {
  nlohmann::json profile = stored.is_object() ? stored : default_profile();
  std::int64_t expires = profile.value("expires", std::int64_t{0});
  if (expires != 0 && expires <= now) {
    profile["mood"] = "normal";
    profile["activity"] = "free";
    profile["expires"] = 0;
  }
  return profile;
}

bool busy_at(const nlohmann::json& stored, std::int64_t now) {
  if (!stored.is_object()) return false;  // the default profile is free
  std::int64_t expires = stored.value("expires", std::int64_t{0});
  if (expires != 0 && expires <= now) return false;  // a lapsed activity reads "free"
  return is_busy(stored);
}

bool is_busy(const nlohmann::json& profile) {
  if (!profile.is_object()) return false;
  return one_of(protocol::kBusyActivities, profile.value("activity", std::string()));
}

}  // namespace nookling::relay

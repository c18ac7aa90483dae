/*
 * Turns the manifest text into an UpdateManifest, or into an error that names the first thing
 * wrong. The text is parsed with a watch for repeated keys, then each field is checked for its
 * type and form before it is copied. One bad field refuses the whole manifest, so callers never
 * see a partly read one. A second function builds JSON back from the struct, so it holds only
 * fields that passed.
 */
#include "src/update/update_manifest.h"

#include <set>
#include <vector>

#include "base/json_text.h"

namespace nookling::update {
namespace {

using Json = nlohmann::json;

// Parses with a watch on every object's keys: a duplicate key (which the parser would settle
// by keeping the last) makes the text unreadable.
Expected<Json> parse_without_duplicates(std::string_view text) {
  if (!is_admissible_json_text(text)) return fail("the manifest is not JSON");
  // One set of keys for each object now open, innermost last, so the same key in sibling or nested
  // objects is no repeat. {"a":{"v":1},"b":{"v":2}} passes, while {"v":1,"v":2} sets the flag at
  // the second "v".
  std::vector<std::set<std::string>> open_objects;
  bool duplicate = false;
  auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) open_objects.emplace_back();
    if (event == Json::parse_event_t::object_end && !open_objects.empty()) open_objects.pop_back();
    if (event == Json::parse_event_t::key && !open_objects.empty() &&
        !open_objects.back().insert(parsed.get<std::string>()).second) {
      duplicate = true;
    }
    // Returning false would drop the element from the result; the repeat is reported after parsing
    // instead.
    return true;
  };
  Json value = Json::parse(text, watch, /*allow_exceptions=*/false);
  if (value.is_discarded()) return fail("the manifest is not JSON");
  if (duplicate) return fail("the manifest repeats a key");
  return value;
}

// Absent and null both give an empty optional, which is a success; only a value of another type is
// an error.
Expected<std::optional<std::string>> optional_text(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) return fail(std::string("the manifest's ") + key + " is not text");
  return std::optional<std::string>(found->get<std::string>());
}

// Reads exactly `count` digits from `at`. Text that is too short fails before any character is
// read.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// `month` must be 1 to 12, as it indexes the table. February has 29 days in 2024 and 2000, but 28
// in 1900, which divides by 100 and not by 400.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool is_rfc3339_date_time(std::string_view text) {
  int year, month, day, hour, minute, second;
  // The length test stands before the first direct index, so positions up to 18 exist when they
  // are read.
  if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2, month) ||
      text[7] != '-' || !digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') ||
      !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
      !digits(text, 17, 2, second)) {
    return false;
  }
  // The month range is tested first, because days_in_month() relies on it. Second 60 is let
  // through for leap seconds.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      second > 60) {
    return false;
  }
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    // A dot needs at least one digit after it: in "12:00:00.5Z" the scan stops at "Z", while
    // "12:00:00.Z" is refused.
    const std::size_t start = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == start) return false;
  }
  const std::string_view zone = text.substr(at);
  if (zone == "Z" || zone == "z") return true;
  int zone_hour, zone_minute;
  // The size test guards the indexes and also refuses trailing text: "+08:00" has exactly six
  // characters.
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(zone, 1, 2, zone_hour) && zone[3] == ':' &&
         digits(zone, 4, 2, zone_minute) && zone_hour <= 23 && zone_minute <= 59;
}

Expected<UpdateManifest> parse_update_manifest(std::string_view text) {
  auto parsed = parse_without_duplicates(text);
  if (!parsed) return Error{parsed.error()};
  const Json& root = parsed.value();
  if (!root.is_object()) return fail("the manifest is not a JSON object");

  UpdateManifest manifest;
  const auto version = root.find("version");
  if (version == root.end() || !version->is_string()) return fail("the manifest has no version");
  manifest.version_text = version->get<std::string>();
  auto semantic = config::parse_semantic_version(manifest.version_text);
  if (!semantic) return Error{semantic.error()};
  manifest.version = semantic.value();

  auto notes = optional_text(root, "notes");
  if (!notes) return Error{notes.error()};
  manifest.notes = notes.value();
  auto date = optional_text(root, "pub_date");
  if (!date) return Error{date.error()};
  if (date.value() && !is_rfc3339_date_time(*date.value())) return fail("the manifest's pub_date is not a date");
  manifest.pub_date = date.value();
  // Their values are dropped, but a wrong type still refuses the manifest.
  for (const char* unused : {"url", "signature"}) {
    if (auto top = optional_text(root, unused); !top) return Error{top.error()};
  }

  const auto platforms = root.find("platforms");
  if (platforms != root.end() && !platforms->is_null()) {
    if (!platforms->is_object()) return fail("the manifest's platforms is not an object");
    // Entries for other platforms are checked too, so one malformed package refuses the manifest
    // for everybody.
    for (const auto& [key, entry] : platforms->items()) {
      const auto url = entry.is_object() ? entry.find("url") : entry.end();
      const auto signature = entry.is_object() ? entry.find("signature") : entry.end();
      if (!entry.is_object() || url == entry.end() || !url->is_string() || signature == entry.end() ||
          !signature->is_string()) {
        return fail("the manifest's package for " + key + " needs a text url and signature");
      }
      manifest.platforms[key] = PlatformPackage{url->get<std::string>(), signature->get<std::string>()};
    }
  }
  return manifest;
}

Json manifest_json(const UpdateManifest& manifest) {
  Json platforms = Json::object();
  for (const auto& [key, package] : manifest.platforms) {
    platforms[key] = Json{{"url", package.url}, {"signature", package.signature}};
  }
  Json out{{"version", manifest.version_text}, {"platforms", platforms}};
  // Missing notes or date are left out here, not written as null.
  if (manifest.notes) out["notes"] = *manifest.notes;
  if (manifest.pub_date) out["pub_date"] = *manifest.pub_date;
  return out;
}

}  // namespace nookling::update

#include "src/diagnostics/diagnostics_log.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

#include <nlohmann/json.hpp>

#include "config/app_context.h"
#include "base/architecture.h"
#include "base/json_text.h"
#include "base/whole_file.h"

namespace nookling {
namespace {

// Entries are kept as read, member order included, so an export shows them exactly as stored.
using Json = nlohmann::ordered_json;

constexpr std::array<std::string_view, 8> kAllowedCodes = {
    diagnostics::kAppStartCode, "TIMEOUT",       "AUTH_ERROR",      "CLIENT_ERROR",
    "SERVER_ERROR",             "NETWORK_ERROR", "TRANSPORT_ERROR", "UNHANDLED_REJECTION",
};

// The one lock of the log file: held for a whole read-change-write, so records and exports
// never interleave.
std::mutex& log_mutex() {
  static std::mutex mutex;
  return mutex;
}

// The log's entries; anything but one JSON array (whitespace around it allowed) is an empty list.
Json::array_t read_log(const std::filesystem::path& directory) {
  auto bytes = read_whole_file(directory / diagnostics::kLogFileName, diagnostics::kMaxLogFileBytes);
  if (!bytes) return {};
  Json parsed = parse_json_text<Json>(*bytes);
  if (!parsed.is_array()) return {};
  return std::move(parsed.get_ref<Json::array_t&>());
}

bool is_allowed_code(std::string_view code) {
  return std::find(kAllowedCodes.begin(), kAllowedCodes.end(), code) != kAllowedCodes.end();
}

// Kept only when it is exactly 36 bytes of hexadecimal digits and hyphens.
Json trace_value(const std::optional<std::string>& trace) {
  if (!trace || trace->size() != 36) return nullptr;
  for (unsigned char c : *trace)
    if (!std::isxdigit(c) && c != '-') return nullptr;
  return *trace;
}

// Kept while at <= now < at + retention. A stamp in the future is no record of this clock's
// (a clock set back, or a file from elsewhere): kept, it would never age out.
bool is_current(const Json& entry, std::uint64_t now_ms) {
  if (!entry.is_object()) return false;
  auto at = entry.find("at");
  if (at == entry.end() || !at->is_number_unsigned()) return false;
  std::uint64_t stamp = at->get<std::uint64_t>();
  return stamp <= now_ms && now_ms - stamp < diagnostics::kRetentionMs;
}

std::string dump(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

namespace {

// One record, under the log lock: read, prune by age, append, cap, write.
Status append_entry(const std::filesystem::path& directory, std::string_view code,
                    const std::optional<std::string>& trace, std::uint64_t now_ms) {
  Json::array_t entries = read_log(directory);
  std::erase_if(entries, [&](const Json& entry) { return !is_current(entry, now_ms); });
  Json entry = Json::object();
  entry["at"] = now_ms;
  entry["code"] = code;
  entry["platform"] = diagnostics::platform();
  entry["traceId"] = trace_value(trace);
  entry["version"] = diagnostics::version();
  entries.push_back(std::move(entry));
  if (entries.size() > diagnostics::kMaxEntries)
    entries.erase(entries.begin(), entries.end() - diagnostics::kMaxEntries);
  return write_diagnostics_file(directory / diagnostics::kLogFileName, dump(Json(std::move(entries)), -1));
}

}  // namespace

namespace diagnostics {

std::string_view platform() { return processor_architecture(); }

std::string_view version() { return config::package_identity().version; }

std::uint64_t unix_millis(std::chrono::system_clock::time_point now) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::uint64_t unix_seconds(std::chrono::system_clock::time_point now) {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

std::string export_file_name(std::uint64_t unix_secs) {
  return "桌宠诊断-" + std::to_string(unix_secs) + ".json";
}

}  // namespace diagnostics

Status record_diagnostic(const std::filesystem::path& directory, std::string_view code,
                         const std::optional<std::string>& trace) {
  if (!is_allowed_code(code)) return fail(diagnostics::kInvalidCode);
  std::lock_guard lock(log_mutex());
  return append_entry(directory, code, trace, diagnostics::unix_millis(std::chrono::system_clock::now()));
}

Status record_diagnostic_at(const std::filesystem::path& directory, std::string_view code,
                            const std::optional<std::string>& trace, std::uint64_t now_ms) {
  if (!is_allowed_code(code)) return fail(diagnostics::kInvalidCode);
  std::lock_guard lock(log_mutex());
  return append_entry(directory, code, trace, now_ms);
}

Status export_diagnostics(const std::filesystem::path& directory, const std::filesystem::path& export_path) {
  std::lock_guard lock(log_mutex());
  Json report = Json::object();
  report["logs"] = read_log(directory);
  report["platform"] = diagnostics::platform();
  report["version"] = diagnostics::version();
  return write_diagnostics_file(export_path, dump(report, 2));
}

Status write_diagnostics_file(const std::filesystem::path& path, std::string_view bytes) {
  if (!replace_whole_file(path, bytes)) return fail(diagnostics::kSaveFailed);
  return {};
}

}  // namespace nookling

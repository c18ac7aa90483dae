#pragma once
// The local diagnostics log: coded events in diagnostics.json of the profile's data folder,
// kept for 14 days and capped at 200 entries, and its export as one indented JSON file.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"

namespace nookling {

namespace diagnostics {
inline constexpr std::string_view kLogFileName = "diagnostics.json";
inline constexpr std::uint64_t kRetentionMs = 14ull * 24 * 60 * 60 * 1000;  // 1,209,600,000
inline constexpr std::size_t kMaxEntries = 200;
// A larger log is not one the program wrote (200 entries take about 30 KB): it is read as an
// unreadable one, without reading it, and the next record starts a fresh log.
inline constexpr std::size_t kMaxLogFileBytes = 1024 * 1024;
// What setup records at every start.
inline constexpr std::string_view kAppStartCode = "APP_START";
inline constexpr const char* kInvalidCode = "无效诊断类型";
inline constexpr const char* kSaveFailed = "诊断文件保存失败";
inline constexpr const char* kNoDesktop = "无法打开桌面";

// The processor architecture the program was built for, as entries and exports name it.
std::string_view platform();
// The program version the entries and exports carry.
std::string_view version();

// Whole milliseconds / seconds since the Unix epoch; 0 when the clock is before 1970.
std::uint64_t unix_millis(std::chrono::system_clock::time_point now);
std::uint64_t unix_seconds(std::chrono::system_clock::time_point now);

// "桌宠诊断-<secs>.json"
std::string export_file_name(std::uint64_t unix_secs);
}  // namespace diagnostics

// Appends one entry for `code` to `directory`/diagnostics.json, pruning old entries first.
// Errors: "无效诊断类型" (code not allowed; nothing read or written), "诊断文件保存失败".
Status record_diagnostic(const std::filesystem::path& directory, std::string_view code,
                         const std::optional<std::string>& trace);
// The same at a given clock reading (milliseconds since the Unix epoch).
Status record_diagnostic_at(const std::filesystem::path& directory, std::string_view code,
                            const std::optional<std::string>& trace, std::uint64_t now_ms);

// Writes the log of `directory`, unpruned, with platform and version to `export_path`,
// indented by two spaces. Error: "诊断文件保存失败".
Status export_diagnostics(const std::filesystem::path& directory, const std::filesystem::path& export_path);

// Replaces the file with `bytes` as a whole. Error: "诊断文件保存失败".
Status write_diagnostics_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace nookling

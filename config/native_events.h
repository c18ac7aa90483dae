#pragma once
// The events the native side emits to the pages. The session window trusts them (a `wire`
// frame is the relay service speaking, a `control` request a window asking), so pages may
// listen to them but never emit them.
#include <array>
#include <string_view>

namespace nookling::config::events {

inline constexpr std::string_view kSnapshot = "snapshot";        // to the panel and the pet
inline constexpr std::string_view kWire = "wire";                // to the session window
inline constexpr std::string_view kControl = "control";          // to the session window
inline constexpr std::string_view kNavigate = "navigate";        // to the panel
inline constexpr std::string_view kInteraction = "interaction";  // to every window
inline constexpr std::string_view kOpacity = "opacity";          // to every window
// {"paused": bool}: whether the window's figures should stand still because nobody can see
// them (window fully covered, screen locked, user away); to the pet and the panel, each on a
// change of its own state.
inline constexpr std::string_view kMotion = "motion";
// An update package's download: started (with its length), each chunk, finished; to the
// window that asked for the download (the panel).
inline constexpr std::string_view kUpdaterDownload = "updater-download";

inline constexpr std::array<std::string_view, 8> kNativeOnly = {kSnapshot,    kWire,     kControl, kNavigate,
                                                                kInteraction, kOpacity, kMotion,  kUpdaterDownload};

}  // namespace nookling::config::events

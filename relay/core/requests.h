#pragma once
// One request in, one `result` out: the catalogue check, the op's handler, and a trace id on
// every refusal so that a problem report can point at the server's log line.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "relay/core/feature.h"
#include "relay/core/relay_core.h"

namespace nookling::relay {

// How deep a request frame may nest: far below the JSON reader's own bound, since no request
// of the catalogue needs more than a few levels.
inline constexpr std::size_t kFrameNestingMax = 16;

// Parses one frame's text; nullopt when it is not exactly one JSON value or nests too deeply.
std::optional<nlohmann::json> parse_frame(std::string_view text);

// The text of a frame for a client, the one way every answer and push is written. Texts the
// relay keeps may hold bytes that are not UTF-8 (a damaged or hand-edited file): each such run
// leaves as U+FFFD instead of failing the frame.
std::string frame_text(const nlohmann::json& message);

nlohmann::json result_message(const std::string& rid, nlohmann::json answer);
// Refusal with a fresh trace id, which is also logged with the op, code and device.
nlohmann::json refusal_message(const std::string& rid, std::string_view code, std::string_view op,
                               std::string_view device);

nlohmann::json handle_request(Relay& relay, const Caller& caller, const nlohmann::json& message);

}  // namespace nookling::relay

#pragma once
// Standard base64 (RFC 4648 alphabet with "+" and "/"), as key documents and signatures carry it.
#include <optional>
#include <string>
#include <string_view>

namespace nookling {

// The decoded bytes; trailing "=" padding may be left out. nullopt for any other character or
// a length no encoding gives.
std::optional<std::string> decode_base64(std::string_view text);

std::string encode_base64(std::string_view bytes);

}  // namespace nookling

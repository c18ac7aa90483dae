#pragma once
// Hexadecimal text: two digits per byte, the high half first.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"

namespace nookling::access {

// Two lowercase digits per byte; empty for no bytes.
std::string encode_hex(std::span<const std::uint8_t> bytes);

// Accepts 0-9, A-F and a-f. An odd length or any other character gives "KEYCHAIN_ERROR".
Expected<std::vector<std::uint8_t>> decode_hex(std::string_view text);

// The byte spelt by the two characters at text[2 * pair], case-insensitively.
// "KEYCHAIN_ERROR" when either is not a hexadecimal digit or lies beyond the text.
Expected<std::uint8_t> parse_hex_pair(std::string_view text, std::size_t pair);

// True when every character is a hexadecimal digit of either case.
bool is_hex_text(std::string_view text);

}  // namespace nookling::access

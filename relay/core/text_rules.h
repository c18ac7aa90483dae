#pragma once
// How the protocol measures and checks texts: lengths in UTF-16 code units, trimming of
// Unicode white space, UUID texts.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nookling::relay {

// Length in UTF-16 code units of a UTF-8 text; nullopt when the bytes are not valid UTF-8.
std::optional<std::size_t> utf16_length(std::string_view utf8);

// The longest start of a UTF-8 text that has at most `max_bytes` bytes and ends on a
// character boundary.
std::string_view utf8_prefix(std::string_view utf8, std::size_t max_bytes);

// The text without leading and trailing white space (the JavaScript trim set).
std::string trim_white_space(std::string_view utf8);

// 8-4-4-4-12 hexadecimal digits, version 1 to 8 and variant 8, 9, a or b (either case);
// the nil and the all-f UUID pass too.
bool is_uuid(std::string_view text);

bool is_hex_digits(std::string_view text, std::size_t count);

}  // namespace nookling::relay

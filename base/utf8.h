#pragma once
// UTF-8 text: the strict validity check (RFC 3629: no overlong forms, no surrogates, nothing
// above U+10FFFF) and the repair decoders make of bytes that fail it.
#include <string>
#include <string_view>

namespace nookling {

bool is_utf8(std::string_view text);

// Every maximal part of the bytes that is not well-formed UTF-8 (a stray continuation byte,
// a byte that never starts a character, the broken start of an overlong form, a surrogate,
// a value above U+10FFFF or a cut-off character) becomes one U+FFFD; the rest is kept.
// This is the replacement decoders use (the Encoding Standard's UTF-8 decode).
std::string to_valid_utf8(std::string_view bytes);

}  // namespace nookling

#pragma once
// Turning arbitrary bytes into well-formed UTF-8, as a decoder with replacement would.
#include <string>
#include <string_view>

namespace nookling::url {

// Every byte sequence that is not well-formed UTF-8 (stray continuation bytes, overlong forms,
// surrogates, values above U+10FFFF, cut-off sequences) becomes U+FFFD; the rest is kept.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace nookling::url

#pragma once
// Percent-encoding and -decoding of URL components, byte by byte over UTF-8 text.
// Every set below contains all bytes >= 0x80, so encoding a UTF-8 sequence byte by byte
// is the same as encoding its code point.
#include <string>
#include <string_view>

namespace nookling {

enum class EncodeSet {
  c0_control,     // C0 controls and everything above '~'
  fragment,       // c0_control + space " < > `
  query,          // c0_control + space " # < >
  special_query,  // query + '
  path,           // query + ? ` { }
  userinfo,       // path + / : ; = @ [ \ ] ^ |
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `byte` to `out`, as %XX (upper-case hex) when it is in `set`.
void percent_encode_byte(unsigned char byte, EncodeSet set, std::string& out);
std::string percent_encode(std::string_view text, EncodeSet set);

// Replaces every %XX (two hex digits) by its byte; any other '%' stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace nookling

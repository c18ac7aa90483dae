/*
 * Encodes and decodes URL text one byte at a time. Encoding asks the chosen set about each byte
 * and writes it either plain or as three characters; decoding is a single pass that never looks
 * again at what it has produced. No set holds '%', so a %XX already in the text passes through
 * encoding unchanged.
 */
#include "base/percent_encoding.h"

#include "base/ascii_chars.h"

namespace nookling {

bool in_encode_set(unsigned char byte, EncodeSet set) {
  if (byte < 0x20 || byte > 0x7E) return true;
  const char c = static_cast<char>(byte);
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::special_query:
      // The larger sets fall through to the smaller ones by recursion: userinfo asks path, which
      // asks query.
      return c == '\'' || in_encode_set(byte, EncodeSet::query);
    case EncodeSet::path:
      return c == '?' || c == '`' || c == '{' || c == '}' || in_encode_set(byte, EncodeSet::query);
    case EncodeSet::userinfo:
      return c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
             c == '|' || in_encode_set(byte, EncodeSet::path);
  }
  // Reached only for a value outside the enum; the byte is then encoded.
  return true;
}

void percent_encode_byte(unsigned char byte, EncodeSet set, std::string& out) {
  if (!in_encode_set(byte, set)) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0x0F]);
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) percent_encode_byte(static_cast<unsigned char>(c), set, out);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The last two digits may end the text: in "%4a", i + 2 is 2 and the size is 3, giving 4 * 16
    // + 10 = 74, 'J'.
    if (text[i] == '%' && i + 2 < text.size()) {
      if (is_ascii_hex_digit(text[i + 1]) && is_ascii_hex_digit(text[i + 2])) {
        out.push_back(static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2])));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace nookling

/*
 * Walks UTF-8 one code point at a time through a strict decoder that both the length count and the
 * trimming use, while the UUID and digit checks rest on a shared hexadecimal test. Malformed bytes
 * are treated differently by each: utf16_length returns nullopt, trim_white_space hands the text
 * back unchanged, and utf8_prefix does not validate at all. A caller that needs valid text
 * therefore has to ask for its length.
 */
#include "relay/core/text_rules.h"

#include <vector>

#include "src/access/hex.h"

namespace nookling::relay {
namespace {

// Decodes one code point at `at`; returns its byte length, 0 on malformed input.
std::size_t decode(std::string_view s, std::size_t at, char32_t& cp) {
  // The cast matters where char is signed: 0xC3 would otherwise be negative and pass the test for
  // a one-byte character. The caller must keep `at` below the text's size.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(at);
  std::size_t length;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if ((lead & 0xe0) == 0xc0) {
    length = 2;
    cp = lead & 0x1f;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3;
    cp = lead & 0x0f;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: for C3 A9 the lead gives 0x03, and (0x03 << 6) | 0x29
    // makes 0xE9.
    cp = (cp << 6) | (byte(at + i) & 0x3f);
  }
  // The smallest code point that needs each length, indexed by that length. It refuses overlong
  // forms: C0 AF decodes to 0x2F, which is below 0x80. Surrogate values and anything above
  // 0x10FFFF are refused as well.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return length;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) ||
         c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000 || c == 0xfeff;
}

}  // namespace

std::optional<std::size_t> utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t cp;
    std::size_t n = decode(utf8, at, cp);
    if (n == 0) return std::nullopt;
    // From 0x10000 on, UTF-16 needs a surrogate pair: U+1F600 counts as 2, U+00E9 as 1.
    units += cp >= 0x10000 ? 2 : 1;
    at += n;
  }
  return units;
}

std::string trim_white_space(std::string_view utf8) {
  // Collect code point boundaries, then cut white space at both ends.
  std::vector<std::pair<std::size_t, bool>> points;  // start offset, is white space
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t cp;
    std::size_t n = decode(utf8, at, cp);
    if (n == 0) return std::string(utf8);  // not text; the length check refuses it
    points.emplace_back(at, is_white_space(cp));
    at += n;
  }
  std::size_t first = 0, last = points.size();
  while (first < last && points[first].second) ++first;
  while (last > first && points[last - 1].second) --last;
  if (first == last) return {};
  std::size_t begin = points[first].first;
  // Only start offsets are stored, so the kept part ends where the first trimmed point begins. For
  // " ab " first is 1 and last is 3, which gives bytes 1 to 3, "ab".
  std::size_t end = last < points.size() ? points[last].first : utf8.size();
  return std::string(utf8.substr(begin, end - begin));
}

bool is_hex_digits(std::string_view text, std::size_t count) {
  return text.size() == count && access::is_hex_text(text);
}

bool is_uuid(std::string_view t) {
  if (t.size() != 36) return false;
  // Five groups of hexadecimal digits, each but the last followed by a dash.
  constexpr std::size_t kGroupEnds[] = {8, 13, 18, 23, 36};
  std::size_t group_start = 0;
  for (std::size_t end : kGroupEnds) {
    // The last group ends at 36, the text's size, so the bounds test keeps t[36] from being read.
    if (end < t.size() && t[end] != '-') return false;
    if (!access::is_hex_text(t.substr(group_start, end - group_start))) return false;
    group_start = end + 1;
  }
  if (t == "00000000-0000-0000-0000-000000000000") return true;
  bool all_f = true;
  for (char c : t)
    if (c != '-' && c != 'f' && c != 'F') all_f = false;
  if (all_f) return true;
  char version = t[14];
  // Setting bit 0x20 turns A and B into lower case and leaves the digits 8 and 9 as they are.
  // Offsets 14 and 19 are the first digits of the third and fourth groups.
  char variant = static_cast<char>(t[19] | 0x20);
  return version >= '1' && version <= '8' &&
         (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

std::string_view utf8_prefix(std::string_view utf8, std::size_t max_bytes) {
  if (utf8.size() <= max_bytes) return utf8;
  // This index is inside the text because the size is larger than max_bytes. With C3 A9 and a
  // limit of 1, byte 1 is a continuation byte, so the cut moves to 0 and the result is empty.
  std::size_t cut = max_bytes;
  // Step back over continuation bytes (10xxxxxx) to the start of the character that is cut.
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return utf8.substr(0, cut);
}

}  // namespace nookling::relay

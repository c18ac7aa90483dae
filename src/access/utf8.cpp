/*
 * Walks the text one encoded character at a time: the lead byte sets how many continuation bytes
 * must follow and may narrow the range of the first. Empty text is valid.
 */
#include "src/access/utf8.h"

namespace nookling::access {

bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    unsigned char low = 0x80, high = 0xbf;  // allowed range of the first continuation byte
    if (lead < 0x80) {
      extra = 0;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
      extra = 1;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      extra = 2;
      if (lead == 0xe0) low = 0xa0;
      // ED A0 80 would spell the surrogate U+D800, so the second byte stops at 9F.
      if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      extra = 3;
      if (lead == 0xf0) low = 0x90;
      if (lead == 0xf4) high = 0x8f;
    } else {
      return false;
    }
    // Must precede the loop, which reads up to text[i + extra]: a three-byte lead with two bytes
    // left gives 2 <= 2 and is refused.
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      const unsigned char min = k == 1 ? low : 0x80, max = k == 1 ? high : 0xbf;
      if (byte < min || byte > max) return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace nookling::access

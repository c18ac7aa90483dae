#include "base/utf8.h"

namespace nookling {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The well-formed sequence starting at `i` is `length` bytes long; when it is cut short by a
// byte that cannot continue it, `length` is 0 and `taken` counts the bytes of the broken start
// (a maximal subpart), which all become one replacement character.
struct Sequence {
  std::size_t length = 0;
  std::size_t taken = 1;
};

Sequence read_sequence(std::string_view bytes, std::size_t i) {
  const unsigned char lead = static_cast<unsigned char>(bytes[i]);
  if (lead < 0x80) return {1, 1};
  std::size_t continuation = 0;
  // The first continuation byte's range depends on the lead byte: no overlong forms, no
  // surrogates, nothing above U+10FFFF. Later ones are always 80..BF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 1};
  }
  std::size_t end = i + 1;
  for (std::size_t taken = 0; taken < continuation; ++taken, ++end) {
    if (end >= bytes.size()) return {0, end - i};
    const auto byte = static_cast<unsigned char>(bytes[end]);
    if (byte < low || byte > high) return {0, end - i};
    low = 0x80, high = 0xBF;
  }
  return {end - i, end - i};
}

}  // namespace

bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Sequence sequence = read_sequence(text, i);
    if (sequence.length == 0) return false;
    i += sequence.length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Sequence sequence = read_sequence(bytes, i);
    if (sequence.length == 0) {
      out += kReplacement;
    } else {
      out.append(bytes.substr(i, sequence.length));
    }
    i += sequence.taken;
  }
  return out;
}

}  // namespace nookling

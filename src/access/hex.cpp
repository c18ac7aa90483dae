/*
 * Converts bytes to lowercase hexadecimal text and back. Decoding checks the length and then the
 * characters of the whole text before it reserves memory, and only then reads it pair by pair.
 * Failures share one error text, so a caller cannot tell a bad length from a bad digit.
 */
#include "src/access/hex.h"

#include "src/access/access_errors.h"

namespace nookling::access {
namespace {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string encode_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

bool is_hex_text(std::string_view text) {
  for (char c : text)
    if (hex_digit_value(c) < 0) return false;
  return true;
}

Expected<std::uint8_t> parse_hex_pair(std::string_view text, std::size_t pair) {
  // Halving the size, rather than doubling `pair`, keeps a huge index from wrapping round past
  // this check. With three characters only pair 0 passes.
  if (pair >= text.size() / 2) return fail(std::string(kKeychainError));
  const int high = hex_digit_value(text[2 * pair]);
  const int low = hex_digit_value(text[2 * pair + 1]);
  if (high < 0 || low < 0) return fail(std::string(kKeychainError));
  // Each half is at most 15, so the sum fits a byte: "a7" gives 10 * 16 + 7 = 167.
  return static_cast<std::uint8_t>(high * 16 + low);
}

Expected<std::vector<std::uint8_t>> decode_hex(std::string_view text) {
  if (text.size() % 2 != 0) return fail(std::string(kKeychainError));
  if (!is_hex_text(text)) return fail(std::string(kKeychainError));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t pair = 0; pair < text.size() / 2; ++pair) {
    auto byte = parse_hex_pair(text, pair);
    if (!byte) return Error{byte.error()};
    bytes.push_back(byte.value());
  }
  return bytes;
}

}  // namespace nookling::access

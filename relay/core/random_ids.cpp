/*
 * Draws bytes from OpenSSL's generator and shapes them into hex, UUIDs and decimal digits. Each
 * shape starts from random_bytes(), which throws on failure, so no caller goes on with weak
 * values. sha256_hex() stands apart: it is deterministic.
 */
#include "relay/core/random_ids.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "src/access/hex.h"

namespace nookling::relay {

std::vector<unsigned char> random_bytes(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  // A server without randomness must not hand out guessable nonces or tokens.
  if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
    throw std::runtime_error("the system random generator failed");
  return bytes;
}

std::string random_hex(std::size_t bytes) { return access::encode_hex(random_bytes(bytes)); }

std::string random_uuid() {
  auto b = random_bytes(16);
  // The high four bits of byte 6 carry version 4 and the top two of byte 8 the variant, which
  // leaves 122 random bits.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  std::string hex = access::encode_hex(b);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

std::string random_digits(std::size_t count) {
  std::string out;
  while (out.size() < count) {
    for (unsigned char byte : random_bytes(count)) {
      // 256 is no multiple of 10: bytes 250 to 255 would make the digits 0 to 5 likelier. A batch
      // that comes up short is followed by another.
      if (byte >= 250) continue;  // keep the digits uniform
      out.push_back(static_cast<char>('0' + byte % 10));
      if (out.size() == count) break;
    }
  }
  return out;
}

std::string sha256_hex(std::string_view text) {
  std::array<unsigned char, 32> digest{};
  EVP_Digest(text.data(), text.size(), digest.data(), nullptr, EVP_sha256(), nullptr);
  return access::encode_hex(digest);
}

}  // namespace nookling::relay

#pragma once
// Minisign signatures, as the release packages of the update channel carry them: a key id and
// an Ed25519 signature over the file ("Ed") or over its BLAKE2b-512 digest ("ED", prehashed),
// then a global signature over that signature and the trusted comment.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/expected.h"

namespace nookling::update {

struct MinisignPublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

// `document_base64`: the base64 of the public key document ("untrusted comment: ..." line, then
// the base64 key line), as the build setting holds it.
Expected<MinisignPublicKey> parse_minisign_public_key(std::string_view document_base64);

// Verifies `file` against the signature file text `signature` (the four lines of a .minisig)
// and returns the trusted comment. Errors say what did not hold (key id, signature, comment).
Expected<std::string> verify_minisign(const MinisignPublicKey& key, std::string_view signature,
                                      const std::filesystem::path& file);

// The fields a trusted comment states, as the release script writes them:
// "timestamp:<seconds> file:<name> version:<X.Y.Z>". Each reads its one whitespace-separated
// field; an error when there is none, more than one, or an empty one.
Expected<std::string> signed_version(std::string_view trusted_comment);  // "version:"
Expected<std::string> signed_file(std::string_view trusted_comment);     // "file:", the package's file name

}  // namespace nookling::update

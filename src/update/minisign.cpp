/*
 * Reads a minisign public key and checks a package file against the text of its signature.
 * verify_minisign works from cheap to costly: the shape of the four lines, the key id, the
 * signature over the file or its digest, and last the global signature over that signature and the
 * trusted comment. It returns the comment only after both signatures hold, so signed_version and
 * signed_file should be given that returned text and not a comment taken from elsewhere. No state
 * is kept between calls, and failures come back as short reasons.
 */
#include "src/update/minisign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "base/base64.h"

namespace nookling::update {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
constexpr std::size_t kSignatureBytes = 64;
constexpr std::size_t kReadChunk = 1 << 16;

Error rejected(std::string_view why) { return fail(std::string(why)); }

// Splits into lines; a final line break and carriage returns before line breaks are dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, so it must outlive them. "a\r\nb\n" gives "a" and "b", but a
  // further blank line counts as a line, which matters to callers that want an exact number.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would take nothing away.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdContextPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

bool ed25519_verify(const MinisignPublicKey& key, std::string_view message, std::string_view signature) {
  PkeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()), EVP_PKEY_free);
  MdContextPtr context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!pkey || !context || signature.size() != kSignatureBytes) return false;
  // Ed25519 hashes the message itself, so no digest type is named, and OpenSSL verifies it in one
  // call with the whole message in memory.
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

// The signed message for the file: the file itself ("Ed") or its BLAKE2b-512 digest ("ED").
Expected<std::string> signed_message(const std::filesystem::path& file, bool prehashed) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot read the package");
  std::string message;
  MdContextPtr digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (prehashed && (!digest || EVP_DigestInit_ex(digest.get(), EVP_blake2b512(), nullptr) != 1)) {
    return fail("BLAKE2b-512 is not available");
  }
  std::vector<char> buffer(kReadChunk);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and sets the fail bit, but its bytes are still counted
    // here and used before the loop ends.
    const auto got = static_cast<std::size_t>(in.gcount());
    if (prehashed) {
      EVP_DigestUpdate(digest.get(), buffer.data(), got);
    } else {
      message.append(buffer.data(), got);
    }
  }
  // The end of the file sets the fail bit too, so only the bad bit tells a read error.
  if (in.bad()) return fail("cannot read the package");
  if (!prehashed) return message;
  // Room for the largest digest OpenSSL has; the text is then cut to the real length, 64 bytes for
  // BLAKE2b-512.
  message.resize(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  EVP_DigestFinal_ex(digest.get(), reinterpret_cast<unsigned char*>(message.data()), &length);
  message.resize(length);
  return message;
}

}  // namespace

Expected<MinisignPublicKey> parse_minisign_public_key(std::string_view document_base64) {
  const auto document = decode_base64(document_base64);
  if (!document) return rejected("the public key is not base64");
  const auto lines = lines_of(*document);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) return rejected("not a minisign public key document");
  const auto raw = decode_base64(lines[1]);
  // The 42 bytes are "Ed", then the key id at 2 to 9, then the key at 10 to 41.
  if (!raw || raw->size() != 2 + 8 + 32 || !raw->starts_with("Ed")) return rejected("not an Ed25519 minisign key");
  MinisignPublicKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.key.begin());
  return key;
}

Expected<std::string> verify_minisign(const MinisignPublicKey& key, std::string_view signature,
                                      const std::filesystem::path& file) {
  const auto lines = lines_of(signature);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return rejected("not a minisign signature");
  }
  const auto raw = decode_base64(lines[1]);
  const auto global = decode_base64(lines[3]);
  if (!raw || raw->size() != 2 + 8 + kSignatureBytes || !global || global->size() != kSignatureBytes) {
    return rejected("not a minisign signature");
  }
  const std::string_view algorithm = std::string_view(*raw).substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") return rejected("unknown signature algorithm");
  // The key id only gives a clearer error when the wrong key is in use; the proof comes from the
  // signature checks below.
  if (std::memcmp(key.key_id.data(), raw->data() + 2, key.key_id.size()) != 0) {
    return rejected("signed with another key (key id differs)");
  }
  const std::string_view file_signature = std::string_view(*raw).substr(10);
  auto message = signed_message(file, algorithm == "ED");
  if (!message) return Error{message.error()};
  if (!ed25519_verify(key, message.value(), file_signature)) return rejected("the package signature does not verify");
  const std::string_view comment = lines[2].substr(kTrusted.size());
  // The global signature covers the 64 raw signature bytes and then the comment without its
  // "trusted comment: " prefix. This ties the comment to this file signature, so one from another
  // release cannot be paired with it.
  if (!ed25519_verify(key, std::string(file_signature) + std::string(comment), *global)) {
    return rejected("the trusted comment signature does not verify");
  }
  return std::string(comment);
}

namespace {

// The one whitespace-separated "<key>:<value>" field of a trusted comment; `what` names it in errors.
Expected<std::string> signed_field(std::string_view trusted_comment, std::string_view key, std::string_view what) {
  constexpr std::string_view kSpace = " \t";
  std::optional<std::string_view> value;
  std::string_view rest = trusted_comment;
  while (true) {
    const auto start = rest.find_first_not_of(kSpace);
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const auto end = rest.find_first_of(kSpace);
    const std::string_view field = rest.substr(0, end);
    if (field.starts_with(key)) {
      // An empty first field counts as well: "version: version:1.2.3" is refused here instead of
      // yielding 1.2.3.
      if (value) return rejected("the signature names more than one " + std::string(what));
      value = field.substr(key.size());
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
  if (!value || value->empty()) return rejected("the signature names no " + std::string(what));
  return std::string(*value);
}

}  // namespace

Expected<std::string> signed_version(std::string_view trusted_comment) {
  return signed_field(trusted_comment, "version:", "version");
}

Expected<std::string> signed_file(std::string_view trusted_comment) {
  return signed_field(trusted_comment, "file:", "file");
}

}  // namespace nookling::update

/*
 * Makes releases in memory: minisign keys and signatures, and gzip-compressed tar archives. Both
 * public signing methods end in signature_text(), which signs the data or its digest and then
 * signs that signature together with the trusted comment. make_tar_gz() sends each entry through
 * one GzipWriter in the order a tar reader needs: long-name records, header, content, zeros and
 * padding. make_release_package() is a fixed list of entries given to it.
 */
#include "tests/update/test_release.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "base/base64.h"

namespace nookling::testing {
namespace {

// Ed25519 hashes internally, so no digest is named and the whole message goes through the one-shot
// call. Its signatures are always 64 bytes.
std::string ed25519_sign(EVP_PKEY* key, const std::string& message) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  std::string signature(64, '\0');
  std::size_t length = signature.size();
  EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
  EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                 reinterpret_cast<const unsigned char*>(message.data()), message.size());
  EVP_MD_CTX_free(context);
  return signature;
}

std::string blake2b512(const std::string& data) {
  std::string digest(64, '\0');
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_blake2b512(),
             nullptr);
  return digest;
}

// Writes size - 1 octal digits and a NUL: mode 0755 in an 8-byte field becomes "0000755". A
// 12-byte size field therefore holds 11 digits, enough for entries below 8 GiB.
void put_octal(char* header, std::size_t at, std::size_t size, unsigned long long value) {
  std::snprintf(header + at, size, "%0*llo", static_cast<int>(size - 1), value);
}

std::string tar_header(const std::string& name, char type, std::uint64_t size, const std::string& link, unsigned mode) {
  std::string header(512, '\0');
  // A longer name is cut to the field's 100 bytes; the full one then has to come from a pax or GNU
  // record written before this header.
  std::memcpy(header.data(), name.data(), std::min<std::size_t>(name.size(), 100));
  put_octal(header.data(), 100, 8, mode);
  put_octal(header.data(), 108, 8, 0);
  put_octal(header.data(), 116, 8, 0);
  put_octal(header.data(), 124, 12, size);
  put_octal(header.data(), 136, 12, 0);
  header[156] = type;
  std::memcpy(header.data() + 157, link.data(), std::min<std::size_t>(link.size(), 100));
  // The literal is split so that the NUL and the two zeros are not read as the single octal escape
  // \000.
  std::memcpy(header.data() + 257, "ustar\0" "00", 8);
  // The checksum is summed with its own field as eight spaces and covers all other fields, so it
  // comes last. Six digits and a NUL then overwrite seven of the spaces.
  std::memset(header.data() + 148, ' ', 8);
  unsigned sum = 0;
  for (const char c : header) sum += static_cast<unsigned char>(c);
  std::snprintf(header.data() + 148, 8, "%06o", sum);
  return header;
}

// The outer modulo keeps a full block from gaining another: 10 bytes need 502 more, 1024 need 0.
std::size_t padding_for(std::uint64_t size) { return static_cast<std::size_t>((512 - size % 512) % 512); }

// A gzip stream written piece by piece, so that large zero-filled entries never sit in memory.
class GzipWriter {
 public:
  // Window bits 15 plus 16 make zlib write a gzip header and trailer instead of its own.
  GzipWriter() { deflateInit2(&stream_, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY); }
  ~GzipWriter() { deflateEnd(&stream_); }
  // A copy would share zlib's internal state, and both destructors would end it.
  GzipWriter(const GzipWriter&) = delete;
  GzipWriter& operator=(const GzipWriter&) = delete;

  void add(const std::string& data) { feed(data.data(), data.size(), Z_NO_FLUSH); }
  void add_zeros(std::uint64_t count) {
    const std::string block(1 << 20, '\0');
    for (; count > 0; count -= std::min<std::uint64_t>(count, block.size())) {
      feed(block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(count, block.size())), Z_NO_FLUSH);
    }
  }
  // Ends the stream and moves the output away, so nothing may be added afterwards.
  std::string finish() {
    feed(nullptr, 0, Z_FINISH);
    return std::move(out_);
  }

 private:
  // A completely filled chunk may mean that zlib holds more output, so the loop runs until a call
  // leaves room. By then the input is used up too, and the caller's buffer is no longer needed.
  void feed(const char* data, std::size_t size, int flush) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream_.avail_in = static_cast<uInt>(size);
    char chunk[1 << 16];
    do {
      stream_.next_out = reinterpret_cast<Bytef*>(chunk);
      stream_.avail_out = sizeof chunk;
      deflate(&stream_, flush);
      out_.append(chunk, sizeof chunk - stream_.avail_out);
    } while (stream_.avail_out == 0);
  }

  z_stream stream_{};
  std::string out_;
};

void add_pax_header(GzipWriter& out, const TarEntry& entry) {
  std::string records;
  for (const auto& [key, value] : {std::pair{"path", entry.name}, std::pair{"linkpath", entry.link}}) {
    if (value.empty()) continue;
    std::string body = std::string(" ") + key + "=" + value + "\n";
    // A pax record's length counts its own digits. With a body of 98 bytes the search starts at 99
    // and settles at 101, as three digits and 98 bytes make 101.
    std::size_t length = body.size() + 1;
    while (std::to_string(length).size() + body.size() != length) ++length;
    records += std::to_string(length) + body;
  }
  out.add(tar_header("PaxHeader", 'x', records.size(), "", 0644) + records + std::string(padding_for(records.size()), '\0'));
}

void add_gnu_long_names(GzipWriter& out, const TarEntry& entry) {
  for (const auto& [type, value] : {std::pair{'L', entry.name}, std::pair{'K', entry.link}}) {
    if (value.empty()) continue;
    // GNU long names end in a NUL that counts towards the size.
    const std::string data = value + '\0';
    out.add(tar_header("././@LongLink", type, data.size(), "", 0644) + data + std::string(padding_for(data.size()), '\0'));
  }
}

}  // namespace

TestSigningKey::TestSigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {
  RAND_bytes(key_id_.data(), static_cast<int>(key_id_.size()));
}

TestSigningKey::~TestSigningKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }

// The inner line encodes 42 bytes: "Ed", the 8-byte key id and the 32-byte raw key. The two-line
// document around it is then encoded again as a whole.
std::string TestSigningKey::public_key_setting() const {
  std::string raw(32, '\0');
  std::size_t length = raw.size();
  EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(key_), reinterpret_cast<unsigned char*>(raw.data()), &length);
  const std::string key_line = encode_base64("Ed" + std::string(key_id_.begin(), key_id_.end()) + raw);
  return encode_base64("untrusted comment: minisign public key for the update tests\n" + key_line + "\n");
}

std::string TestSigningKey::sign(const std::string& data, const std::string& trusted_comment, bool prehashed) const {
  return signature_text(data, trusted_comment, prehashed, key_id_);
}

std::string TestSigningKey::sign_with_key_id(const std::string& data, const std::string& trusted_comment,
                                             const std::array<unsigned char, 8>& key_id) const {
  // Still signed with this object's key, so the claimed id is all that differs from sign().
  return signature_text(data, trusted_comment, true, key_id);
}

std::string TestSigningKey::signature_text(const std::string& data, const std::string& comment, bool prehashed,
                                           const std::array<unsigned char, 8>& key_id) const {
  auto* key = static_cast<EVP_PKEY*>(key_);
  const std::string signature = ed25519_sign(key, prehashed ? blake2b512(data) : data);
  // The second signature covers the first and the trusted comment, so neither can be changed or
  // swapped alone.
  const std::string global = ed25519_sign(key, signature + comment);
  return "untrusted comment: signature from the update tests\n" +
         encode_base64(std::string(prehashed ? "ED" : "Ed") + std::string(key_id.begin(), key_id.end()) + signature) +
         "\ntrusted comment: " + comment + "\n" + encode_base64(global) + "\n";
}

std::string make_tar_gz(const std::vector<TarEntry>& entries) {
  GzipWriter out;
  for (const auto& entry : entries) {
    const bool too_long = entry.name.size() > 100 || entry.link.size() > 100;
    if (entry.long_names == LongNames::Pax || (entry.long_names == LongNames::WhenTooLong && too_long)) {
      add_pax_header(out, entry);
    } else if (entry.long_names == LongNames::Gnu) {
      add_gnu_long_names(out, entry);
    }
    // The header announces content and zeros together, and the padding follows from that sum; a
    // reader would lose its place at the next header if they disagreed.
    const std::uint64_t size = entry.content.size() + entry.zeros;
    out.add(tar_header(entry.name, entry.type, size, entry.link, entry.mode) + entry.content);
    out.add_zeros(entry.zeros + padding_for(size));
  }
  // Two empty 512-byte blocks mark the end of a tar archive.
  out.add(std::string(1024, '\0'));
  return out.finish();
}

std::string make_release_package(const std::string& version) {
  const std::string top = "nookling-" + version;
  return make_tar_gz({
      {top + "/", '5', "", "", 0755},
      {top + "/bin/", '5', "", "", 0755},
      {top + "/bin/nookling", '0', "#!/bin/sh\necho " + version + "\n", "", 0755},
      {top + "/share/nookling/README", '0', "Nookling " + version + "\n", "", 0644},
  });
}

}  // namespace nookling::testing

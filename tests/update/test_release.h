#pragma once
// What a release is made of, made at test time: a minisign key pair (generated with OpenSSL,
// never stored), signatures in minisign's file format, and .tar.gz packages written entry by
// entry (so that tests can also write entries no honest packer would).
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nookling::testing {

class TestSigningKey {
 public:
  TestSigningKey();
  ~TestSigningKey();
  TestSigningKey(const TestSigningKey&) = delete;
  TestSigningKey& operator=(const TestSigningKey&) = delete;

  // The base64 of the public key document, as the build setting holds it.
  std::string public_key_setting() const;
  // The text of a .minisig for `data`: "Ed" signs the data, "ED" its BLAKE2b-512 digest.
  std::string sign(const std::string& data, const std::string& trusted_comment, bool prehashed = true) const;
  // The same, claiming another key id (a signature made by some other key).
  std::string sign_with_key_id(const std::string& data, const std::string& trusted_comment,
                               const std::array<unsigned char, 8>& key_id) const;

 private:
  std::string signature_text(const std::string& data, const std::string& comment, bool prehashed,
                             const std::array<unsigned char, 8>& key_id) const;
  void* key_;  // EVP_PKEY
  std::array<unsigned char, 8> key_id_{};
};

// How an entry's name and link are written beside its ustar header.
enum class LongNames {
  WhenTooLong,  // a pax header only for a name or link longer than 100 bytes
  Pax,          // always a pax header ("path", "linkpath")
  Gnu,          // always GNU long-name ('L') and long-link ('K') entries
};

struct TarEntry {
  std::string name;
  char type = '0';  // '0' file, '5' folder, '2' symbolic link, '1' hard link, '3' device, ...
  std::string content;
  std::string link;
  unsigned mode = 0644;
  LongNames long_names = LongNames::WhenTooLong;
  std::uint64_t zeros = 0;  // that many zero bytes after `content`, never held in memory
};

// A gzip-compressed tar archive of the entries.
std::string make_tar_gz(const std::vector<TarEntry>& entries);

// A release package of `version`: nookling-<version>/bin/nookling (a script printing its
// version) and a share file.
std::string make_release_package(const std::string& version);

}  // namespace nookling::testing

// The updater's signature reading: the input's first line is taken as the public key setting
// (base64 of a minisign public key document; the built-in key when it does not read), the rest
// as the .minisig text of a fixed package file; the trusted comment's version is read as well.
#include <fstream>

#include "config/app_context.h"
#include "fuzz/fuzz_support.h"
#include "src/update/minisign.h"

namespace {

using namespace nookling;

// The bytes the seed signatures were made over (fuzz/make_seeds.py signs the same text).
constexpr std::string_view kPackage = "nookling fuzz package\n";

const std::filesystem::path& package_file() {
  static const fuzz::ScratchPath file("package.tar.gz");
  static const bool written = [] {
    std::ofstream(file.path(), std::ios::binary) << kPackage;
    return true;
  }();
  (void)written;
  return file.path();
}

const update::MinisignPublicKey& built_in_key() {
  static const update::MinisignPublicKey key = [] {
    auto context = config::create_app_context();
    fuzz::require(context.ok(), "the built-in configuration reads");
    auto parsed = update::parse_minisign_public_key(config::updater(*context.value()).pubkey);
    fuzz::require(parsed.ok(), "the built-in key reads");
    return parsed.value();
  }();
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const auto line_end = text.find('\n');
  const std::string_view key_line = text.substr(0, line_end);
  const std::string_view signature = line_end == std::string_view::npos ? std::string_view() : text.substr(line_end + 1);

  auto key = update::parse_minisign_public_key(key_line);
  auto comment = update::verify_minisign(key ? key.value() : built_in_key(), signature, package_file());
  if (comment) {
    (void)update::signed_version(comment.value());
    (void)update::signed_file(comment.value());
  }
  (void)update::signed_version(text);
  (void)update::signed_file(text);
  return 0;
}

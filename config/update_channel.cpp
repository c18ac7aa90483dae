/*
 * Turns an update host and a public key into updater settings, and returns an error instead of
 * partly filled settings when either fails its check. The host is judged first, so its error wins
 * when both are bad.
 */
#include "config/update_channel.h"

#include <optional>
#include <string>

#include "config/dev_url.h"
#include "base/base64.h"

namespace nookling::config {
namespace {

constexpr std::size_t kMinisignKeyBytes = 2 + 8 + 32;  // algorithm "Ed", key id, Ed25519 key

// The key document: an "untrusted comment:" line, then the base64 key line.
Status check_minisign_public_key(std::string_view public_key) {
  const auto invalid = [](std::string_view why) { return fail("invalid updater public key: " + std::string(why)); };
  // Base64 is nested: the outer layer wraps the whole document, and its second line is base64
  // again.
  const auto document = decode_base64(public_key);
  if (!document) return invalid("not base64");
  std::string_view text = *document;
  const auto newline = text.find('\n');
  if (newline == std::string_view::npos || !text.starts_with("untrusted comment: ")) {
    return invalid("not a minisign public key document");
  }
  std::string_view key_line = text.substr(newline + 1);
  // The line feed must go before the carriage return, or a "\r\n" ending would leave its "\r" in
  // the key line.
  if (key_line.ends_with('\n')) key_line.remove_suffix(1);
  if (key_line.ends_with('\r')) key_line.remove_suffix(1);
  const auto key = decode_base64(key_line);
  if (!key || key->size() != kMinisignKeyBytes || !key->starts_with("Ed")) {
    return invalid("the key line is not an Ed25519 minisign key");
  }
  return {};
}

}  // namespace

Expected<UpdaterSettings> updater_settings(std::string_view host, std::string_view public_key) {
  // These characters would change how the joined URL splits: with "a@b" the host would be "b", and
  // a "/" would start the path early.
  const bool host_is_plain = !host.empty() && host.find_first_of("/?#@[]") == std::string_view::npos;
  const std::string endpoint = "https://" + std::string(host) + std::string(kUpdateManifestPath);
  if (!host_is_plain || !check_http_url(endpoint)) return fail("invalid update host \"" + std::string(host) + "\"");
  if (auto status = check_minisign_public_key(public_key); !status) return Error{status.error()};

  UpdaterSettings settings;
  settings.host = host;
  settings.endpoint = endpoint;
  // The key is handed on in its outer base64 form, not as the decoded key bytes.
  settings.pubkey = public_key;
  settings.require_signed_version = true;
  settings.install_mode = "passive";
  return settings;
}

}  // namespace nookling::config

#include "src/access/device_record.h"

#include <openssl/crypto.h>

#include <string>

#include "src/access/access_errors.h"
#include "base/json_text.h"
#include "base/utf8.h"

namespace nookling::access {
Expected<nlohmann::json> parse_device_record(std::string_view secret) {
  if (!is_utf8(secret)) return fail(std::string(kKeychainError));
  // JSON white space around one value, nothing else: no byte-order mark, nothing after it.
  auto value = parse_json_text(secret);
  if (value.is_discarded()) return fail(std::string(kKeychainError));
  return value;
}

Expected<nlohmann::json> load_device_record(CredentialStore& store, std::string_view server,
                                            std::string_view profile) {
  const CredentialEntry entry = device_credential_entry(server, profile);
  auto secret = store.read(entry);
  if (!secret) return fail(std::string(kKeychainError));
  if (!secret.value()) return nlohmann::json::object();
  auto record = parse_device_record(*secret.value());
  std::string& text = *secret.value();
  OPENSSL_cleanse(text.data(), text.size());  // the stored secret, key included
  return record;
}

}  // namespace nookling::access

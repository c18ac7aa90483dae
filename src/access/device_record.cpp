#include "src/access/device_record.h"

#include <string>

#include "src/access/access_errors.h"
#include "src/base/utf8.h"

namespace nookling::access {
Expected<nlohmann::json> parse_device_record(std::string_view secret) {
  if (!is_utf8(secret)) return fail(std::string(kKeychainError));
  // nlohmann's parser skips the JSON white space around one value and refuses anything after it.
  auto value = nlohmann::json::parse(secret, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return fail(std::string(kKeychainError));
  return value;
}

Expected<nlohmann::json> load_device_record(CredentialStore& store, std::string_view server,
                                            std::string_view profile) {
  const CredentialEntry entry = device_credential_entry(server, profile);
  auto secret = store.read(entry);
  if (!secret) return fail(std::string(kKeychainError));
  if (!secret.value()) return nlohmann::json::object();
  return parse_device_record(*secret.value());
}

}  // namespace nookling::access

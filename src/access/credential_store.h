#pragma once
// The platform's credential store, reduced to what the device credential needs: one secret per
// entry (service text and user name). Here the Secret Service (libsecret); tests use a map.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"

namespace nookling::access {

struct CredentialEntry {
  std::string service;  // "com.nookling." + profile + "." + sha256_hex(server)
  std::string user;     // "device"
  // The name the entry is known by: user + "." + service.
  std::string target() const { return user + "." + service; }
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // nullopt when no secret is stored under the entry; an error for any other failure.
  virtual Expected<std::optional<std::string>> read(const CredentialEntry& entry) = 0;
  virtual Status write(const CredentialEntry& entry, std::string_view secret) = 0;
  virtual Status remove(const CredentialEntry& entry) = 0;
};

// The Secret Service store of the user's session bus.
std::unique_ptr<CredentialStore> make_secret_service_store();

// Ends every Secret Service call under way, and makes later ones fail at once. For quitting:
// libsecret's calls may block without end (an unlock prompt left open), and the workers that
// make them are joined before the process ends.
void cancel_secret_service_calls();

// The entry of the device credential for one relay service address and profile.
CredentialEntry device_credential_entry(std::string_view server, std::string_view profile);

}  // namespace nookling::access
